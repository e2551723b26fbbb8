#pragma once

#include "logic/iapplogview.h"
#include "pages/logdataprovider.h"
#include "ui/listcolumn.h"
#include "ui/logctrl.h"
#include "ui/searchimpl.h"

#include <wx/dialog.h>

class CGUILogic;
class CSearchPanel;
class wxButton;

// The "Application Log" window: the monitoring logic's application log as a searchable
// list (Time, Source, Event) sorted by a click on a column header and updated while it is
// open. Modeless and without parent; closing destroys it and the logic forgets it.
class CLogViewer : public wxDialog, public CLogDataProvider, public CSearchImpl<CLogViewer>, public IAppLogView
{
public:
    enum
    {
        ID_LIST = 8000
    };

    // Registers itself as the logic's viewer.
    explicit CLogViewer(CGUILogic* logic);
    ~CLogViewer() override;
    // The logic forgets the window at once; it is deleted when the events are done.
    bool Destroy() override;

    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override;
    int GetFilterSetId() const override { return 0; }
    void ApplyFilter() override {}
    bool HasFilter() const override { return false; }

    // IAppLogView
    void OnAppLogChanged() override;
    void OnAppLogGone() override;

    CLogCtrl<CLogViewer>* GetList() const { return m_list; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    int GetSortColumn() const { return m_sortColumn; }

    static const CListColumn kColumns[3];

private:
    // The logic no longer tells this window of new entries.
    void Detach();
    void OnColumnClick(wxListEvent& event);
    void OnListSize(wxSizeEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    CGUILogic* m_logic;
    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CLogViewer>* m_list = nullptr;
    wxButton* m_close = nullptr;
    int m_sortColumn = 0;

    wxDECLARE_EVENT_TABLE();
};
