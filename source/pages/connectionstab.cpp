/*
 * Shows the router's connection table with search, sorting, flags, a protocol graph and tips on
 * NAT timeouts. A result is loaded into the table, then Refresh filters, sorts, updates the list
 * and rebuilds tips and graph; the list asks for its cell texts by row. Host names are looked up
 * only for addresses whose text is asked for, and later answers come back through OnIPResolved.
 * Graph, counts and tips use all connections, while the list and GetText use the filtered ones.
 * Optional services are tested before use.
 */
#include "pages/connectionstab.h"

#include "core/configdata.h"
#include "core/ip2countrydb.h"
#include "core/propertystorage.h"
#include "core/scopetimer.h"
#include "platform/settingsfile.h"
#include "session/commandresult.h"
#include "ui/levelgraph.h"
#include "ui/searchpanel.h"
#include "ui/weblinks.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/numdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <ctime>

// Static, so the direction is shared by all instances and outlives them, while the sort column
// belongs to each page.
bool CConnectionsTab::s_descending = true;

const CListColumn CConnectionsTab::kColumns[CConnectionTable::COLUMNS] = {
    {0, 0, wxS("Protocol")},    {1, 1, wxS("TTL(sec)")}, {0, 2, wxS("State")},
    {0, 3, wxS("Src Country")}, {0, 4, wxS("Source")},   {1, 5, wxS("Src Port")},
    {1, 7, wxS("Dst Country")}, {0, 6, wxS("Destination")}, {1, 8, wxS("Dst Port")}};

namespace
{
// The titles for the catalog.
[[maybe_unused]] const char* const kColumnTitles[] = {
    wxTRANSLATE("Protocol"),    wxTRANSLATE("TTL(sec)"), wxTRANSLATE("State"),
    wxTRANSLATE("Src Country"), wxTRANSLATE("Source"),   wxTRANSLATE("Src Port"),
    wxTRANSLATE("Dst Country"), wxTRANSLATE("Destination"), wxTRANSLATE("Dst Port")};

// (the country columns wide enough for a flag and a name)
const int kColumnWidths[CConnectionTable::COLUMNS] = {80, 70, -1, 130, 120, 80, 120, 130, 80};

// The protocol graph's series in the order of the counts; the legend shows these names.
std::array<wxString, 5> SeriesNames()
{
    // The names are the keys of the graph's series, and the colours in the constructor and the
    // counts in UpdateGraph follow this order; change all three together.
    return {_("Total"), wxS("TCP"), wxS("UDP"), wxS("ICMP"), _("Other")};
}

int64_t Now()
{
    return static_cast<int64_t>(time(nullptr));
}

// A peer that has a country: public, not on the LAN.
bool IsPublic(const wxString& address)
{
    return CIP2CountryDB::IsPublicAddress(address);
}
} // namespace

wxBEGIN_EVENT_TABLE(CConnectionsTab, wxPanel)
    EVT_LIST_COL_CLICK(CConnectionsTab::ID_LIST, CConnectionsTab::OnColumnClick)
    EVT_HTML_LINK_CLICKED(CConnectionsTab::ID_TIPS, CConnectionsTab::OnTipLink)
    EVT_UPDATE_UI(CConnectionsTab::ID_DETAILS, CConnectionsTab::OnUpdateDetails)
    EVT_BUTTON(CConnectionsTab::ID_DETAILS, CConnectionsTab::OnDetails)
    EVT_CHECKBOX(CConnectionsTab::ID_RESOLVE, CConnectionsTab::OnResolveIP)
wxEND_EVENT_TABLE()

CConnectionsTab::CConnectionsTab(wxWindow* parent, const Services& services)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")),
      CSearchImpl<CConnectionsTab>(this), m_services(services)
{
    m_resolve = m_services.config && m_services.config->GetEnableIPResolve();
    m_countries = std::make_unique<CIP2CountryDB>(m_services.countryDir, m_flags);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_searchPanel = new CSearchPanel(this, this, m_services.storage);
    top->Add(m_searchPanel, 0, wxEXPAND);

    m_list = new CLogCtrl<CConnectionsTab>(this, ID_LIST, wxDefaultSize);
    SetList(m_list, ID_LIST);
    m_list->m_alternateColouring = false;
    // Dst Country is listed before Destination but ends up after it: asked for at 7 with six
    // columns present it is appended, then Destination goes in at 6 and pushes it on.
    for (const CListColumn& c : kColumns)
        m_list->InsertColumn(c.m_position, wxGetTranslation(c.m_title));
    for (int c = 0; c < CConnectionTable::COLUMNS; ++c)
        if (kColumnWidths[c] > 0)
            m_list->SetColumnWidth(c, kColumnWidths[c]);
    m_list->SetImageList(m_flags.GetImageList(), wxIMAGE_LIST_SMALL);
    m_list->SetImageList(m_flags.GetImageList(), wxIMAGE_LIST_STATE);
    top->Add(m_list, 3, wxEXPAND);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    m_resolveBox = new wxCheckBox(this, ID_RESOLVE, _("Resolve IP"));
    m_resolveBox->SetValue(m_resolve);
    row->Add(m_resolveBox, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    m_details = new wxButton(this, ID_DETAILS, _("Click to request IP address details (will open browser window)"),
                             wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    row->Add(m_details, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(row, 0, wxEXPAND);

    wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Protocols graph"));
    m_graph = new CLevelGraph(box->GetStaticBox(), CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_RIGHT);
    box->Add(m_graph, 1, wxEXPAND | wxALL, 8);
    top->Add(box, 2, wxEXPAND);
    const std::array<wxString, 5> names = SeriesNames();
    const wxColour colours[] = {wxColour(0, 0, 205), wxColour(255, 99, 71), wxColour(220, 20, 60),
                                wxColour(142, 56, 142), wxColour(0, 0, 0)};
    for (size_t i = 0; i < names.size(); ++i)
        m_graph->SetSeriesColour(names[i], colours[i]);

    m_tipsWindow = new wxHtmlWindow(this, ID_TIPS, wxDefaultPosition, wxSize(200, 100), wxHW_DEFAULT_STYLE,
                                    wxS("htmlWindow"));
    top->Add(m_tipsWindow, 0, wxEXPAND);
    SetSizer(top);

    // These run only now because OnReset goes through Refresh, which uses the search panel, list,
    // graph and tips window.
    UpdateTips();
    OnReset();
    SetTimeRange(300);

    // Without a worker the page shows addresses only.
    m_resolver = std::make_unique<CIPResolver>(this, m_services.nameService);
    // If the worker does not start, m_resolver becomes null, which GetAddressText and SetResolve
    // test for.
    if (!m_resolver->Start())
        m_resolver.reset();
}

CConnectionsTab::~CConnectionsTab()
{
    // the worker goes before the list it reports to
    if (m_resolver)
        m_resolver->Stop();
    m_resolver.reset();
}

void CConnectionsTab::GetColumns(const CListColumn*& columns, int& count) const
{
    columns = kColumns;
    count = CConnectionTable::COLUMNS;
}

void CConnectionsTab::OnResult(const CCommandResult& result)
{
    // A result that Load does not take ends here, without a new graph sample.
    if (!m_table.Load(result.m_xml, m_countries.get()))
        return;
    if (m_services.listedConnections)
        m_services.listedConnections(static_cast<uint32_t>(m_table.Rows().GetAll().size()));
    Refresh();
}

void CConnectionsTab::OnReset()
{
    m_counts = CProtocolCounts();
    const int64_t now = Now();
    for (const wxString& s : SeriesNames())
        m_graph->AddValue(s, 0, now);
    m_table.Clear();
    Refresh();
}

// Filtering comes before sorting, and the list is told after both, when the rows are final. Each
// call also adds a graph sample, which SortByColumn avoids by not going through here.
void CConnectionsTab::Refresh()
{
    // Row numbers change below, so a remembered search hit would point at another row.
    ClearHit();
    m_searchPanel->SetLastHit(-1);
    {
        CScopeTimer timer("CConnectionsTab::DoFilter");
        m_table.Filter(m_searchPanel->GetFilter(), m_resolve);
    }
    {
        CScopeTimer timer("CConnectionsTab::DoSort");
        m_table.Sort(m_sortColumn, s_descending);
    }
    m_list->UpdateItemCount();
    UpdateTips();
    UpdateGraph();
}

// The direction flips on every click, also on a different column: from the initial state a click
// on Source sorts ascending, then one on State sorts descending.
void CConnectionsTab::SortByColumn(int column)
{
    s_descending = !s_descending;
    m_sortColumn = column;
    ClearHit();
    m_table.Sort(m_sortColumn, s_descending);
    m_list->UpdateItemCount();
}

void CConnectionsTab::OnColumnClick(wxListEvent& event)
{
    SortByColumn(event.GetColumn());
}

// Takes the first that applies: the plain address while resolving is off, the stored host name,
// the resolver's answer, else the address again. The index is a position in the full table, not a
// visible row, because it also serves as the cookie for OnIPResolved.
wxString CConnectionsTab::GetAddressText(const CConnectionEntry& entry, size_t index, bool source) const
{
    const wxString& address = source ? entry.m_src : entry.m_dst;
    if (!m_resolve)
        return address;
    const wxString& host = source ? entry.m_srcHost : entry.m_dstHost;
    if (!host.empty())
        return host;
    const uint64_t value = source ? entry.m_srcValue : entry.m_dstValue;
    if (!m_resolver || value > UINT32_MAX)
        return address;
    wxString name;
    // The table holds host byte order and the resolver wants network order. When Lookup has no
    // name yet, the address is drawn and OnIPResolved fills the name in later.
    if (m_resolver->Lookup(htonl(static_cast<uint32_t>(value)), static_cast<int>(index), name))
    {
        // The name is kept in the entry so the next draw needs no lookup. The entry is fetched
        // again by index because the one passed in is const.
        CConnectionEntry& stored = m_table.Rows().GetAll()[index];
        (source ? stored.m_srcHost : stored.m_dstHost) = name;
        return name;
    }
    return address;
}

wxString CConnectionsTab::GetItemText(long row, long column) const
{
    const CConnectionEntry* e = m_table.Rows().GetVisible(row);
    if (!e)
        return wxString();
    // Only Source (4) and Destination (6) depend on name resolving; the other cells come straight
    // from the entry.
    if (column == 4 || column == 6)
        return GetAddressText(*e, m_table.Rows().GetAllIndex(static_cast<size_t>(row)), column == 4);
    return CConnectionTable::GetCell(*e, static_cast<int>(column));
}

int CConnectionsTab::GetItemImage(long, int) const
{
    return -1;
}

int CConnectionsTab::GetItemColumnImage(long row, long column) const
{
    const CConnectionEntry* e = m_table.Rows().GetVisible(row);
    if (!e)
        return -1;
    if (column == 3)
        return e->m_srcFlag;
    if (column == 7)
        return e->m_dstFlag;
    return -1;
}

// The table may have been reloaded since the request, so the cookie can be out of range or name
// another connection. The bounds test covers the first case, the address comparison the second.
void CConnectionsTab::OnIPResolved(uint32_t address, const wxString& name, int cookie)
{
    if (!m_list || !m_resolve || cookie < 0)
        return;
    std::vector<CConnectionEntry>& all = m_table.Rows().GetAll();
    if (static_cast<size_t>(cookie) >= all.size())
        return;
    CConnectionEntry& e = all[static_cast<size_t>(cookie)];
    // Undoes the htonl of GetAddressText. Both ends are compared, since the address may be the
    // source, the destination or both.
    const uint64_t value = ntohl(address);
    if (e.m_srcValue == value)
        e.m_srcHost = name;
    if (e.m_dstValue == value)
        e.m_dstHost = name;
    m_list->Refresh(false);
}

void CConnectionsTab::SetResolve(bool on)
{
    m_resolve = on;
    // SetValue raises no event, so this does not come back through OnResolveIP.
    m_resolveBox->SetValue(on);
    if (m_services.config && m_services.config->GetConfig())
        m_services.config->GetConfig()->Write(wxS("velmora/enableipresolve"), on ? 1L : 0L);
    m_list->UpdateItemCount();
    // Waiting requests are dropped, but names already stored stay in the entries and show again
    // when resolving is turned on.
    if (!on && m_resolver)
        m_resolver->ClearRequests();
}

void CConnectionsTab::OnResolveIP(wxCommandEvent& event)
{
    SetResolve(event.IsChecked());
}

void CConnectionsTab::SetTimeRange(int32_t seconds)
{
    m_timeRange = seconds;
    m_graph->SetTimeRange(seconds);
}

void CConnectionsTab::UpdateGraph()
{
    const unsigned max = m_services.natTableMax ? m_services.natTableMax() : 1;
    const double m = max;
    std::vector<CLevelBand> bands;
    // The bands mark how full the NAT table is, listed from the top down. With a maximum of 4096
    // they start at 3686, 3276, 2048 and 0; the top one reaches to 100 times the maximum, so
    // larger counts still fall in it.
    bands.push_back({static_cast<int>(0.9 * m), static_cast<int>(100 * m), wxColour(255, 236, 233)});
    bands.push_back({static_cast<int>(0.8 * m), static_cast<int>(0.9 * m), wxColour(255, 254, 222)});
    bands.push_back({static_cast<int>(0.5 * m), static_cast<int>(0.8 * m), wxColour(242, 254, 233)});
    bands.push_back({0, static_cast<int>(0.5 * m), wxColour(220, 246, 206)});
    m_graph->SetBands(bands);
    // Counted over all rows, so a filter changes neither the graph nor the status report, which
    // reads m_counts.
    m_counts = CProtocolCounts::Count(m_table.Rows().GetAll());
    const int64_t now = Now();
    const std::array<wxString, 5> names = SeriesNames();
    const uint32_t counts[] = {m_counts.m_total, m_counts.m_tcp, m_counts.m_udp, m_counts.m_icmp, m_counts.m_other};
    for (size_t i = 0; i < names.size(); ++i)
        m_graph->AddValue(names[i], counts[i], now);
}

void CConnectionsTab::UpdateTips()
{
    if (m_services.natParams)
        m_tips.SetCurrent(m_services.natParams());
    const bool www = m_services.storage && m_services.storage->GetWWWOpt();
    const unsigned max = m_services.natTableMax ? m_services.natTableMax() : 1;
    m_tipsPage = m_tips.Build(m_table.Rows().GetAll(), max, www, m_services.imagesDir, m_tipRows);
    m_tipsWindow->SetPage(m_tipsPage);
    m_tipsWindow->Show(m_tipRows > 0);
    // tall enough for its rows, up to a third of the page
    if (m_tipRows > 0 && m_tipsWindow->GetInternalRepresentation())
    {
        // With a page 900 high the limit is 300, so a wanted height of 350 becomes 300 and one of
        // 60 becomes 100. On a small page the limit itself is no less than 100.
        const int wanted = m_tipsWindow->GetInternalRepresentation()->GetHeight() + 4;
        const int limit = std::max(100, GetClientSize().y / 3);
        m_tipsWindow->SetMinSize(wxSize(200, std::min(std::max(wanted, 100), limit)));
    }
    Layout();
}

// wxGetNumberFromUser returns -1 on cancel, which lies outside 1 to 86400 and so cannot be
// mistaken for an answer; askNumber has to follow the same convention.
long CConnectionsTab::AskNumber(const wxString& message, const wxString& prompt, const wxString& caption, long value)
{
    if (m_services.askNumber)
        return m_services.askNumber(message, prompt, caption, value, 1, 86400);
    return wxGetNumberFromUser(message, prompt, caption, value, 1, 86400, this);
}

void CConnectionsTab::OpenTipLink(const wxString& href)
{
    if (href == CConnectionTips::kUdpLink)
    {
        const long value = AskNumber(
            _("Input NAT UDP timeout value in seconds, recommended value 60.\nYou can change it late on using "
              "Tools\\Otions\\General\\Advanced button."),
            _("UDT Timeout[ip_conntrack_udp_timeout]:"), _("Input NAT UDP timeout value"), 60);
        if (value != -1)
            FixNatTimeout(CConnectionTips::kUdpKey, value);
        return;
    }
    const CConnectionTips::Timeout* t = m_tips.FindTimeout(href);
    if (!t)
        return;
    const long value = AskNumber(
        wxString::Format(_("Input NAT %s TCP timeout value in seconds.\nYou can change it late on using "
                           "Tools\\Otions\\General\\Advanced button."),
                         wxString(t->m_name)),
        _("Timeout:"), _("Input timeout value"), static_cast<long>(t->m_recommended));
    if (value != -1)
        FixNatTimeout(t->m_key, value);
}

void CConnectionsTab::OnTipLink(wxHtmlLinkEvent& event)
{
    OpenTipLink(event.GetLinkInfo().GetHref());
}

// Puts the new timeout in force: four other options are switched off, the advanced one is switched
// on, and the lot is saved before the callbacks run. Without a store nothing happens.
void CConnectionsTab::FixNatTimeout(const wxString& key, long value)
{
    CPropertyStorage* store = m_services.storage;
    if (!store)
        return;
    for (const char* option : {"e_nat_opt", "e_tcp_opt", "e_p2p_opt", "e_icmp_opt"})
        store->SetBool(option, false);
    // FixValues runs once, on the advanced options as they were before this loop changes them.
    for (const auto& kv : m_tips.FixValues(key, value, store->GetAdvancedOpt()))
        store->SetAdvancedValue(kv.first, kv.second);
    store->SetBool("e_advanced_opt", true);
    store->Save();
    if (m_services.applyOptimizations)
        m_services.applyOptimizations();
    if (m_services.refreshNow)
        m_services.refreshNow();
}

wxString CConnectionsTab::DetailsLink(const wxString& address)
{
    // every byte of the UTF-8 text but the unreserved characters as %XX
    wxString encoded;
    const wxScopedCharBuffer utf8 = address.utf8_str();
    for (size_t i = 0; i < utf8.length(); ++i)
    {
        // With a signed char a byte above 7F would be negative and print as more than two digits;
        // é, two bytes in UTF-8, becomes %C3%A9, and a colon becomes %3A.
        const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += static_cast<wxChar>(c);
        else
            encoded += wxString::Format(wxS("%%%02X"), c);
    }
    return weblinks::MakerSite() + wxS("/index.php?option=com_jumi&fileid=3&src=") + encoded;
}

wxString CConnectionsTab::GetDetailsAddress() const
{
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || !m_table.Rows().GetVisible(row))
        return wxString();
    // The row's source is wanted if it is public, otherwise the destination, whether that is
    // public or not. The test uses the stored address because the shown text may be a host name.
    wxString address = GetItemText(row, 4);
    const CConnectionEntry* e = m_table.Rows().GetVisible(row);
    if (!IsPublic(e->m_src))
        address = GetItemText(row, 6);
    return address;
}

void CConnectionsTab::OnUpdateDetails(wxUpdateUIEvent& event)
{
    event.Enable(m_list->GetSelectedItemCount() == 1);
}

void CConnectionsTab::OnDetails(wxCommandEvent&)
{
    const wxString address = GetDetailsAddress();
    if (address.empty())
        return;
    const wxString link = DetailsLink(address);
    if (m_services.open)
        m_services.open(link);
    else
        wxLaunchDefaultBrowser(link);
}

wxString CConnectionsTab::GetText()
{
    wxString out;
    const CListRows<CConnectionEntry>& rows = m_table.Rows();
    for (size_t r = 0; r < rows.GetVisibleCount(); ++r)
    {
        const CConnectionEntry& e = *rows.GetVisible(static_cast<long>(r));
        // An entry's own text wins; otherwise the line is built from the fields, with host names
        // as the list would show them, which can also start lookups.
        if (!e.m_text.empty())
            out << e.m_text;
        else
            out << wxString::Format(wxS("%s: %s\t%s: %s\t%s: %s\t%s: %s\t%s: %s\t%s: %s\t%s: %s\t%s: %s"),
                                    _("Protocol"), e.m_protocol, _("TTL"), e.m_ttl, _("Src"),
                                    GetAddressText(e, rows.GetAllIndex(r), true), _("Src Port"), e.m_srcPort,
                                    _("Src Country"), *e.m_srcCountry, _("Dst"),
                                    GetAddressText(e, rows.GetAllIndex(r), false), _("Dst Port"), e.m_dstPort,
                                    _("Dst Country"), *e.m_dstCountry);
        out << wxS("\r\n");
    }
    return out;
}

wxString CConnectionsTab::GetStatusReport()
{
    // Off by default. The counts are those of the last UpdateGraph, so they cover the whole table.
    if (!m_services.storage || !m_services.storage->GetBool("applog_conn_enbl", false))
        return wxString();
    return wxString::Format(wxS("%s %u, %s %u, %s %u, %s %u, %s %u"), _("Connections Total:"), m_counts.m_total,
                            _("TCP/IP:"), m_counts.m_tcp, _("UDP:"), m_counts.m_udp, _("ICMP:"), m_counts.m_icmp,
                            _("Other:"), m_counts.m_other);
}
