#pragma once

#include "logic/iguibind.h"
#include "pages/lanclients.h"
#include "pages/maclistpair.h"
#include "ui/iloggable.h"
#include "ui/logctrl.h"
#include "ui/searchimpl.h"

#include <wx/panel.h>

class CGUILogic;
class CPersistenList;
class CPropertyStorage;
class CSearchPanel;
class wxBoxSizer;
class wxListEvent;

// The "Access" page: the router's LAN clients from its ARP table and the wireless
// stations, with their type, online state, last sighting and how the MAC lists treat
// them; clients that come and go are logged.
class CUsersTab : public wxPanel, public IGUIBind, public CSearchImpl<CUsersTab>, public ILoggable
{
public:
    enum { ID_LIST = 8100 };

    // The logic gives the time and takes the log entries; the settings hold the MAC
    // lists; the pictures are read from imagesDir.
    CUsersTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, const wxString& imagesDir);

    // IGUIBind
    void OnResult(const CCommandResult& result) override;
    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override;
    int GetFilterSetId() const override { return 3; }
    void ApplyFilter() override { RefreshList(); }
    bool HasFilter() const override { return true; }
    // ILoggable
    wxString GetStatusReport() override;

    // CLogCtrl<CUsersTab>
    wxString GetItemText(long row, long column) const;
    virtual int GetItemImage(long row, int listId) const;
    int GetItemColumnImage(long row, long column) const;
    size_t GetVisibleRowCount() const { return m_clients.GetVisibleCount(); }
    bool OnTextDropped(const wxString&) { return false; }

    // Filter, sort and show the clients again.
    void RefreshList();

    const CLanClients& GetClients() const { return m_clients; }
    CLogCtrl<CUsersTab>* GetList() const { return m_list; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    // The White List and the Black List, and their panels.
    CMACListPair& GetMacLists() { return m_macLists; }
    CPersistenList* GetMacPanel(int kind) const { return m_macPanels[kind == CMACListPair::BLACK ? 1 : 0]; }
    int GetSortColumn() const { return m_sortColumn; }
    bool GetSortDirection() const { return m_sortDirection; }

private:
    void ApplyMacLists(int64_t now);
    // The router cannot filter by MAC: the list panels are emptied on screen and
    // disabled (the stored lists stay).
    void DisableMacLists();
    void OnColumnClick(wxListEvent& event);

    CGUILogic& m_logic;
    CPropertyStorage& m_storage;
    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CUsersTab>* m_list = nullptr;
    // The row below the list where the White List and Black List panels stand.
    wxBoxSizer* m_macListsRow = nullptr;
    CMACListPair m_macLists;
    CPersistenList* m_macPanels[2] = {nullptr, nullptr};
    CLanClients m_clients;
    int m_sortColumn = 0;
    bool m_sortDirection = true;
};
