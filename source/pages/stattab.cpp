/*
 * Shows live bandwidth and ping figures fed by command results. OnResult routes each result by its
 * code: interface counters go through m_interfaces into the traffic graph, ping output through
 * CPingSummary into the level graph. The labels and the status report take their rate and total
 * texts from the traffic graph, so samples must be added before UpdateLabels runs. One clock
 * stamps the samples and is handed to both graphs. The storage may be null; then default colours
 * apply and nothing is saved.
 */
#include "pages/stattab.h"

#include "core/propertystorage.h"
#include "core/rgbcolour.h"
#include "pages/bandwidthreport.h"
#include "pages/pingsummary.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "ui/levelband.h"
#include "ui/levelgraph.h"
#include "ui/traficcolorselector.h"
#include "ui/traficgraph.h"

#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <utility>

namespace
{
wxColour ToColour(const CRGBColour& c)
{
    return wxColour(c.m_red, c.m_green, c.m_blue);
}

CRGBColour FromColour(const wxColour& c)
{
    return CRGBColour(c.Red(), c.Green(), c.Blue());
}

const wxString kBlankValue(wxS("          "));
} // namespace

wxBEGIN_EVENT_TABLE(CStatTab, wxPanel)
    EVT_COMBOBOX(CStatTab::ID_INTERFACE, CStatTab::OnInterfaceSelected)
wxEND_EVENT_TABLE()

wxString CStatTab::RttSeries()
{
    // The translated text is also the key under which the graph gets the colour and the values, so
    // both must use this function.
    return _("RTT");
}

wxString CStatTab::JitterSeries()
{
    return _("Jitter");
}

// The clock parameter is moved into m_clock, so the body must use the member. It is called during
// construction and therefore has to be callable already.
CStatTab::CStatTab(wxWindow* parent, CPropertyStorage* storage, GraphClock clock)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")), m_storage(storage),
      m_clock(std::move(clock))
{
    // Both selectors send the same event type; the ids tell them apart.
    Bind(wxEVT_TRAFFIC_COLOUR_CHANGED, &CStatTab::OnRecvColour, this, ID_RECV_COLOUR);
    Bind(wxEVT_TRAFFIC_COLOUR_CHANGED, &CStatTab::OnTransmColour, this, ID_TRANSM_COLOUR);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* interfaceRow = new wxBoxSizer(wxHORIZONTAL);
    interfaceRow->Add(new wxStaticText(this, wxID_ANY, _("Interface:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_interface = new wxComboBox(this, ID_INTERFACE, wxString(), wxDefaultPosition, wxSize(160, -1), 0, nullptr,
                                 wxCB_DROPDOWN | wxCB_READONLY);
    interfaceRow->Add(m_interface, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(interfaceRow, 0, wxALL, 8);

    // Rates and totals in two rows of caption, value, caption, value, swatch.
    const CRGBColour recv = m_storage ? m_storage->GetRecvColour() : CRGBColour(0, 128, 255);
    const CRGBColour transm = m_storage ? m_storage->GetTransmColour() : CRGBColour(255, 128, 128);
    m_recvColour = new CTraficColorSelector(this, true, ID_RECV_COLOUR);
    m_recvColour->SetColour(ToColour(recv));
    m_transmColour = new CTraficColorSelector(this, false, ID_TRANSM_COLOUR);
    m_transmColour->SetColour(ToColour(transm));
    // Wide enough for a long rate text plus 8 pixels. With wxST_NO_AUTORESIZE the label keeps this
    // width, so changing figures do not shift the layout.
    const wxSize valueSize(GetTextExtent(wxS("0000.0 Mbit/s")).x + 8, -1);
    wxFlexGridSizer* figures = new wxFlexGridSizer(5, 2, 16);
    const wxString captions[4] = {_("Receiving:"), _("Total Received:"), _("Sending:"), _("Total Sent:")};
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 2; ++column)
        {
            // UpdateLabels fills the labels by the same index: row 1, column 0 gives 2, the send
            // rate under "Sending:".
            const int i = row * 2 + column;
            figures->Add(new wxStaticText(this, wxID_ANY, captions[i]), 0, wxALIGN_CENTER_VERTICAL);
            m_values[i] = new wxStaticText(this, wxID_ANY, kBlankValue, wxDefaultPosition, valueSize,
                                           wxST_NO_AUTORESIZE);
            figures->Add(m_values[i], 0, wxALIGN_CENTER_VERTICAL);
        }
        figures->Add(row == 0 ? m_recvColour : m_transmColour, 0, wxALIGN_CENTER_VERTICAL);
    }
    top->Add(figures, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    m_graph = new CTraficGraph(this);
    m_graph->SetClock(m_clock);
    m_graph->SetRecvColour(ToColour(recv));
    m_graph->SetTransmColour(ToColour(transm));
    top->Add(m_graph, 3, wxEXPAND | wxLEFT | wxRIGHT, 8);

    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 8);
    top->Add(new wxStaticText(this, wxID_ANY, _("Round Trip Time and Jitter Graph")), 0, wxLEFT | wxRIGHT, 8);

    m_rttGraph = new CLevelGraph(this, CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_BELOW);
    m_rttGraph->SetClock(m_clock);
    // its plot lines up with the traffic graph's
    m_rttGraph->m_marginProvider = m_graph;
    m_rttGraph->m_unit = _("ms");
    m_rttGraph->SetSeriesColour(RttSeries(), wxColour(0, 0, 255));
    m_rttGraph->SetSeriesColour(JitterSeries(), wxColour(255, 0, 0));
    // The bands adjoin without gaps from 0 to 100000 ms; a round trip of 150 ms lies in the one
    // from 100 to 200.
    m_rttGraph->SetBands({{400, 100000, wxColour(255, 236, 233)},
                          {200, 400, wxColour(255, 254, 222)},
                          {100, 200, wxColour(242, 254, 233)},
                          {0, 100, wxColour(220, 246, 206)}});
    // Both series start with a zero point, so they exist before the first ping output arrives.
    const int64_t now = m_clock();
    m_rttGraph->AddValue(JitterSeries(), 0, now);
    m_rttGraph->AddValue(RttSeries(), 0, now);
    top->Add(m_rttGraph, 2, wxEXPAND | wxALL, 8);
    SetSizer(top);

    // Both graphs show the page's range from the start.
    SetTimeRange(static_cast<int32_t>(m_timeRange));
}

// Replaces the clock in the page and both graphs together; otherwise samples would be stamped by
// one clock while a graph used another.
void CStatTab::SetClock(GraphClock clock)
{
    m_clock = clock;
    m_graph->SetClock(clock);
    m_rttGraph->SetClock(clock);
}

// Uses both graphs, so the constructor can call it only after creating them.
void CStatTab::SetTimeRange(int32_t seconds)
{
    m_timeRange = seconds;
    m_graph->SetTimeRange(seconds);
    m_graph->Refresh();
    m_rttGraph->SetTimeRange(seconds);
}

// Counters arrive as XML, ping output as plain text; results with other codes are ignored.
void CStatTab::OnResult(const CCommandResult& result)
{
    if (result.m_code == CMD_IF_STATS)
        OnInterfaceStats(result.m_xml);
    else if (result.m_code == CMD_RUN_COMMAND)
        OnPingOutput(result.m_text);
}

void CStatTab::OnInterfaceStats(const std::string& xml)
{
    const int64_t now = m_clock();
    const CInterfaceList::Update update = m_interfaces.Read(xml);
    // A document that parses but lacks intstat is ignored. One that does not parse is not stopped
    // here and still reaches UpdateLabels.
    if (update.parsed && !update.intstat)
        return;
    const std::vector<wxString>& names = m_interfaces.GetNames();
    // The box's item count marks where the new names begin: with 2 items and 3 names, only index 2
    // is appended. This relies on m_interfaces adding new names at the end and keeping the order
    // of the old ones.
    for (size_t i = m_interface->GetCount(); i < names.size(); ++i)
        m_interface->Append(names[i]);
    for (const CInterfaceCounters& entry : update.entries)
    {
        // Samples are added for interfaces that are not shown too, and all of one update share the
        // same time.
        m_graph->AddRecvSample(entry.name, entry.recv, now);
        m_graph->AddTransmSample(entry.name, entry.transm, now);
    }
    // A default is picked only while nothing is selected, so the user's choice survives interfaces
    // that turn up later.
    if (update.added && m_interface->GetSelection() == wxNOT_FOUND)
    {
        const int selection = m_interfaces.DefaultSelection();
        if (selection != wxNOT_FOUND)
        {
            // SetSelection sends no combo box event, so the graph has to be switched explicitly.
            m_interface->SetSelection(selection);
            ShowSelectedInterface();
        }
    }
    UpdateLabels();
}

void CStatTab::OnInterfaceSelected(wxCommandEvent&)
{
    ShowSelectedInterface();
}

void CStatTab::ShowSelectedInterface()
{
    const int selection = m_interface->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    m_graph->SetShownInterface(m_interface->GetString(static_cast<unsigned>(selection)));
    m_graph->Refresh();
}

void CStatTab::OnPingOutput(const std::string& text)
{
    const int64_t now = m_clock();
    // Zeroed first, so output with no figures, or with unknown hosts alone, leaves 0 for the
    // status report.
    m_lastRtt = m_lastJitter = 0;
    for (const CPingFigure& figure : CPingSummary::Read(text))
    {
        // An unknown host does not replace the last values, but its figures are still plotted
        // below. With several known hosts the last one read wins.
        if (!figure.unknownHost)
        {
            m_lastRtt = figure.rtt;
            m_lastJitter = figure.jitter;
        }
        m_rttGraph->AddValue(JitterSeries(), figure.jitter, now);
        m_rttGraph->AddValue(RttSeries(), figure.rtt, now);
    }
}

// Interfaces, their names and the selection are kept. The labels come last because their texts are
// read from the graph, which must have its zero samples by then.
void CStatTab::OnReset()
{
    m_lastRtt = m_lastJitter = 0;
    m_graph->AddZeroSamples();
    m_rttGraph->AddZeroSamples();
    UpdateLabels();
}

void CStatTab::UpdateLabels()
{
    const wxString texts[4] = {m_graph->GetRecvRateText(), m_graph->GetTotalRecvText(), m_graph->GetTransmRateText(),
                               m_graph->GetTotalTransmText()};
    // Unchanged texts are skipped, which saves setting and redrawing a label for nothing.
    for (int i = 0; i < 4; ++i)
        if (m_values[i]->GetLabel() != texts[i])
            m_values[i]->SetLabel(texts[i]);
}

void CStatTab::OnRecvColour(wxCommandEvent&)
{
    const wxColour colour = m_recvColour->GetColour();
    m_graph->SetRecvColour(colour);
    // The graph has the new colour already; without storage it just lasts as long as the page.
    if (m_storage)
        m_storage->SetString("clr_recv", wxString::FromUTF8(ColourToText(FromColour(colour))));
}

void CStatTab::OnTransmColour(wxCommandEvent&)
{
    const wxColour colour = m_transmColour->GetColour();
    m_graph->SetTransmColour(colour);
    if (m_storage)
        m_storage->SetString("clr_transm", wxString::FromUTF8(ColourToText(FromColour(colour))));
}

wxString CStatTab::GetStatusReport()
{
    // The report is opt-in: without storage, or while applog_bndw_enbl is unset or false, the
    // result is empty.
    if (!m_storage || !m_storage->GetBool("applog_bndw_enbl", false))
        return wxString();
    CBandwidthReport report;
    report.recvRate = m_graph->GetRecvRateText();
    report.totalRecv = m_graph->GetTotalRecvText();
    report.transmRate = m_graph->GetTransmRateText();
    report.totalTransm = m_graph->GetTotalTransmText();
    report.rtt = m_lastRtt;
    report.jitter = m_lastJitter;
    return report.Format();
}
