#pragma once

#include "core/connectiontable.h"
#include "core/connectiontips.h"
#include "core/ipresolver.h"
#include "core/ipresolverobserver.h"
#include "core/protocolcounts.h"
#include "logic/iguibind.h"
#include "session/natparams.h"
#include "ui/flagimagelist.h"
#include "ui/iguisupport.h"
#include "ui/iloggable.h"
#include "ui/itabedpageui.h"
#include "ui/listcolumn.h"
#include "ui/logctrl.h"
#include "ui/searchimpl.h"

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <memory>

class CConfigData;
class CIP2CountryDB;
class CLevelGraph;
class CPropertyStorage;
class CSearchPanel;
class wxButton;
class wxCheckBox;
class wxHtmlLinkEvent;
class wxHtmlWindow;

// The "Connections" page: the router's NAT connection table as a filterable, sortable
// list with the peers' countries and, on request, host names; connections per protocol
// in a graph; tips on NAT settings with links that fix them.
class CConnectionsTab : public wxPanel,
                        public IGUIBind,
                        public CSearchImpl<CConnectionsTab>,
                        public IGUISupport,
                        public ILoggable,
                        public ITabedPageUI,
                        public CIPResolverObserver
{
public:
    enum
    {
        ID_LIST = 8000,
        ID_TIPS = 8001,
        ID_DETAILS = 8002,
        ID_RESOLVE = 8003
    };

    // What the page uses of the program; every hook may be left empty.
    struct Services
    {
        wxString imagesDir;  // ends in '/'
        wxString countryDir; // the country table's folder
        CPropertyStorage* storage = nullptr;
        CConfigData* config = nullptr; // keeps the "Resolve IP" choice
        std::function<unsigned()> natTableMax;
        std::function<CNatParams()> natParams;
        // The number of connections listed, for the router's leak check.
        std::function<void(uint32_t)> listedConnections;
        std::function<void()> applyOptimizations;
        std::function<void()> refreshNow;
        std::function<bool(const wxString& address)> open;
        // A number dialog: -1 when cancelled.
        std::function<long(const wxString& message, const wxString& prompt, const wxString& caption, long value,
                           long min, long max)>
            askNumber;
        // The resolver's name service (the system's when empty).
        CIPResolver::NameService nameService;
    };

    CConnectionsTab(wxWindow* parent, const Services& services);
    ~CConnectionsTab() override;

    // IGUIBind
    void OnResult(const CCommandResult& result) override;
    void OnReset() override;
    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override;
    int GetFilterSetId() const override { return 1; }
    void ApplyFilter() override { Refresh(); }
    bool HasFilter() const override { return true; }
    // IGUISupport
    bool CanSave() override { return m_table.Rows().GetVisibleCount() != 0; }
    wxString GetText() override;
    // ILoggable
    wxString GetStatusReport() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 1; }
    bool HasTimeRange() override { return true; }
    int64_t GetTimeRange() override { return m_timeRange; }
    void SetTimeRange(int32_t seconds) override;
    // CIPResolverObserver (GUI thread)
    void OnIPResolved(uint32_t address, const wxString& name, int cookie) override;

    // CLogCtrl<CConnectionsTab>
    wxString GetItemText(long row, long column) const;
    virtual int GetItemImage(long row, int listId) const;
    int GetItemColumnImage(long row, long column) const;
    size_t GetVisibleRowCount() const { return m_table.Rows().GetVisibleCount(); }

    // Filters, sorts and shows the rows; the tips and the graph follow.
    void Refresh();
    // A click on a column header: the direction flips, the column becomes the sort key.
    void SortByColumn(int column);
    // A tip's link.
    void OpenTipLink(const wxString& href);
    // Switches the host names on or off (as the check box does).
    void SetResolve(bool on);
    // The details page of the first selected row's peer; empty without a selection.
    wxString GetDetailsAddress() const;
    // The address-lookup page of an address.
    static wxString DetailsLink(const wxString& address);

    // Tests look at the parts.
    const CConnectionTable& GetTable() const { return m_table; }
    CLogCtrl<CConnectionsTab>* GetList() const { return m_list; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    CLevelGraph* GetGraph() const { return m_graph; }
    wxHtmlWindow* GetTips() const { return m_tipsWindow; }
    const wxString& GetTipsPage() const { return m_tipsPage; }
    int GetTipRows() const { return m_tipRows; }
    const CProtocolCounts& GetCounts() const { return m_counts; }
    CIPResolver* GetResolver() const { return m_resolver.get(); }
    int GetSortColumn() const { return m_sortColumn; }
    static bool IsDescending() { return s_descending; }
    bool GetResolve() const { return m_resolve; }
    CIP2CountryDB* GetCountries() const { return m_countries.get(); }

    static const CListColumn kColumns[CConnectionTable::COLUMNS];

private:
    // Column 4 or 6 as shown: the host name when known and wanted, else the address
    // (a lookup started for it when wanted).
    wxString GetAddressText(const CConnectionEntry& entry, size_t index, bool source) const;
    void UpdateTips();
    void UpdateGraph();
    void FixNatTimeout(const wxString& key, long value);
    long AskNumber(const wxString& message, const wxString& prompt, const wxString& caption, long value);

    void OnColumnClick(wxListEvent& event);
    void OnTipLink(wxHtmlLinkEvent& event);
    void OnUpdateDetails(wxUpdateUIEvent& event);
    void OnDetails(wxCommandEvent& event);
    void OnResolveIP(wxCommandEvent& event);

    Services m_services;
    // (host names are stored as the list asks for its cells)
    mutable CConnectionTable m_table;
    CConnectionTips m_tips;
    CProtocolCounts m_counts;
    CFlagImageList m_flags;
    std::unique_ptr<CIP2CountryDB> m_countries;
    std::unique_ptr<CIPResolver> m_resolver;
    int m_sortColumn = 0;
    static bool s_descending;
    int64_t m_timeRange = 300;
    bool m_resolve = false;
    wxString m_tipsPage;
    int m_tipRows = 0;

    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CConnectionsTab>* m_list = nullptr;
    wxCheckBox* m_resolveBox = nullptr;
    wxButton* m_details = nullptr;
    CLevelGraph* m_graph = nullptr;
    wxHtmlWindow* m_tipsWindow = nullptr;

    wxDECLARE_EVENT_TABLE();
};
