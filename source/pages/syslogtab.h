#pragma once

#include "logic/iguibind.h"
#include "pages/syslogrows.h"
#include "ui/iguisupport.h"
#include "ui/itabedpageui.h"
#include "ui/listcolumn.h"
#include "ui/searchimpl.h"

#include <wx/imaglist.h>
#include <wx/panel.h>

class CPropertyStorage;
class CSearchPanel;
class wxListEvent;
template <class T>
class CLogCtrl;

// The "Syslog" page: every received syslog message with its severity picture, names,
// times, sender, tag and text; searchable, filterable, sortable, saved and cleared.
// Messages arriving in one pass of the window are shown with one update of the list.
class CSysLogTab : public wxPanel,
                   public CSearchImpl<CSysLogTab>,
                   public IGUIBind,
                   public IGUISupport,
                   public ITabedPageUI
{
public:
    enum { ID_LIST = 8001 };

    // imagesDir: the folder of the severity pictures, ending with a separator.
    CSysLogTab(wxWindow* parent, CPropertyStorage* storage, const wxString& imagesDir,
               size_t limit = CSysLogRows::DEFAULT_LIMIT);

    // CLogCtrl<CSysLogTab>
    wxString GetItemText(long row, long column) const;
    virtual int GetItemImage(long, int) const { return -1; }
    int GetItemColumnImage(long row, long column) const;
    size_t GetVisibleRowCount() const { return m_rows.GetVisibleCount(); }

    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override;
    int GetFilterSetId() const override { return 2; }
    void ApplyFilter() override;
    bool HasFilter() const override { return true; }

    // IGUIBind
    void OnResult(const CCommandResult& result) override;

    // IGUISupport
    bool CanSave() override { return m_rows.GetVisibleCount() > 0; }
    bool CanClear() override { return m_rows.GetVisibleCount() > 0; }
    wxString GetText() override;
    void Clear() override;

    // ITabedPageUI
    int GetHelpTopic() override { return 2; }

    // Shows what arrived since the last update (runs by itself after a pass of the window).
    void ShowNewMessages();
    // Sorts by the column as a header click does.
    void SortByColumn(int column);

    const CSysLogRows& GetRows() const { return m_rows; }
    CLogCtrl<CSysLogTab>* GetList() const { return m_list; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    int GetImageCount() const { return m_images.GetImageCount(); }
    // How many times the list was updated.
    int GetUpdateCount() const { return m_updates; }

private:
    void OnColumnClick(wxListEvent& event);

    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CSysLogTab>* m_list = nullptr;
    CSysLogRows m_rows;
    wxImageList m_images;
    bool m_refreshPending = false;
    int m_updates = 0;
};
