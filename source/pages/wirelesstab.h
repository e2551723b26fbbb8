#pragma once

#include "logic/iguibind.h"
#include "pages/wirelessstations.h"
#include "pages/wirelesstips.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"
#include "ui/logctrl.h"
#include "ui/searchimpl.h"

#include <wx/panel.h>

class CGUILogic;
class CPropertyStorage;
class CSearchPanel;
class wxHtmlWindow;
class wxListEvent;

// The "Wireless" page: the stations associated with the router's access point with a
// signal picture, and security tips below when the access point is down or weakly
// secured. Every listed station is marked as a wireless client on the Access page.
class CWirelessTab : public wxPanel,
                     public IGUIBind,
                     public CSearchImpl<CWirelessTab>,
                     public ILoggable,
                     public ITabedPageUI
{
public:
    enum { ID_LIST = 8120, ID_TIPS = 8122 };

    // The logic finds the Access page's task; the settings hold the report option; the
    // pictures are read from imagesDir (ending in '/').
    CWirelessTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, const wxString& imagesDir);

    // IGUIBind
    void OnResult(const CCommandResult& result) override;
    void OnReset() override;
    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override;
    int GetFilterSetId() const override { return 5; }
    void ApplyFilter() override { RefreshList(); }
    bool HasFilter() const override { return true; }
    // ILoggable
    wxString GetStatusReport() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 8; }

    // CLogCtrl<CWirelessTab>
    wxString GetItemText(long row, long column) const;
    virtual int GetItemImage(long row, int listId) const;
    int GetItemColumnImage(long row, long column) const;
    size_t GetVisibleRowCount() const { return m_stations.GetVisibleCount(); }
    bool OnTextDropped(const wxString&) { return false; }

    void RefreshList();

    const CWirelessStations& GetStations() const { return m_stations; }
    const CWirelessTips& GetTips() const { return m_tips; }
    CLogCtrl<CWirelessTab>* GetList() const { return m_list; }
    wxHtmlWindow* GetTipsView() const { return m_tipsView; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    int GetSortColumn() const { return m_sortColumn; }
    // The direction all Wireless pages share (true: ascending).
    static bool GetSortAscending() { return s_ascending; }

private:
    void BuildTips(const std::string& xml);
    void OnColumnClick(wxListEvent& event);

    CGUILogic& m_logic;
    CPropertyStorage& m_storage;
    wxString m_imagesDir;
    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CWirelessTab>* m_list = nullptr;
    wxHtmlWindow* m_tipsView = nullptr;
    CWirelessStations m_stations;
    CWirelessTips m_tips;
    // The picture of each signal class; -1 for one whose file did not load.
    int m_signalImages[5] = {-1, -1, -1, -1, -1};
    int m_sortColumn = 1;
    static bool s_ascending;
};
