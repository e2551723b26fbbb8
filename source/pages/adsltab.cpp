/*
 * Runs the modem page: three graphs, an HTML table and a settings panel that stays hidden until
 * asked for. A statistics result is kept both raw and as XML; the XML then feeds the graphs, the
 * table and the panel in turn, and the raw text is what GetText returns. Problems found while
 * building the table go on to the application log. A reset touches just the time graphs, so the
 * table, the saved text and the status line go on using the last document.
 */
#include "pages/adsltab.h"

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "logic/applogentry.h"
#include "logic/guilogic.h"
#include "pages/adslgraphfeed.h"
#include "pages/adslreport.h"
#include "platform/settingsfile.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/routertext.h"
#include "ui/levelgraph.h"
#include "ui/linegraph.h"
#include "ui/lineseriesstyle.h"
#include "ui/pagechangekeys.h"
#include "ui/xmlguipanel.h"

#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

namespace
{
const wxSize kGraphMinSize(100, 120);
const int kPanelMinHeight = 150;

// The names are untranslated. A colour reaches its series only if the translated name here equals
// the one UpdateGraphs passes with the samples.
struct SeriesColour
{
    const char* series;
    unsigned char r, g, b;
};
const SeriesColour kSNRColours[] = {
    {wxTRANSLATE("Up. SNR"), 80, 180, 50},
    {wxTRANSLATE("Dn. SNR"), 0, 0, 205},
    {wxTRANSLATE("Up. Attn"), 237, 86, 27},
    {wxTRANSLATE("Dn. Attn"), 5, 141, 199},
};
const SeriesColour kErrorColours[] = {
    {wxTRANSLATE("LOS"), 51, 102, 204},      {wxTRANSLATE("SEF"), 204, 51, 0},
    {wxTRANSLATE("Init"), 0, 51, 0},         {wxTRANSLATE("CRC"), 153, 0, 0},
    {wxTRANSLATE("Dn. CRC"), 153, 0, 0},     {wxTRANSLATE("Up. CRC"), 255, 0, 0},
    {wxTRANSLATE("Dn. FEC"), 0, 102, 102},   {wxTRANSLATE("Up. FEC"), 0, 153, 153},
    {wxTRANSLATE("Dn. NCD"), 0, 0, 102},     {wxTRANSLATE("Up. NCD"), 51, 51, 255},
    {wxTRANSLATE("Dn. LCD"), 102, 0, 102},   {wxTRANSLATE("Up. LCD"), 204, 0, 204},
    {wxTRANSLATE("Dn. OCD"), 0, 205, 205},   {wxTRANSLATE("Up. OCD"), 204, 255, 255},
    {wxTRANSLATE("Dn. HEC"), 102, 51, 0},    {wxTRANSLATE("Up. HEC"), 204, 153, 0},
};

const char* const kUpBits = wxTRANSLATE("Up. Bits Per Tone");
const char* const kDownBits = wxTRANSLATE("Dn. Bits Per Tone");
const char* const kSnrPerTone = wxTRANSLATE("SNR Per Tone");

// Makes a style with a single tone range. The bit series meet at tone 128: upstream is given 0 to
// 128 and downstream 128 to 512.
CLineSeriesStyle ToneStyle(int kind, int axis, int first, int end, const wxColour& colour, int pen)
{
    CLineSeriesStyle::ToneRange range;
    range.first = first;
    range.end = end;
    range.colour = colour;
    return CLineSeriesStyle(kind, axis, {range}, pen);
}

// A graph in a framed box captioned with its title.
wxStaticBoxSizer* GraphBox(wxWindow* parent, const wxString& title, wxWindow*& graph,
                           const std::function<wxWindow*(wxWindow*)>& make)
{
    wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    // The static box, not the page, is the parent of the graph, as wxWidgets advises for windows
    // inside a wxStaticBoxSizer.
    graph = make(box->GetStaticBox());
    graph->SetMinSize(kGraphMinSize);
    box->Add(graph, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    return box;
}
} // namespace

CADSLTab::CADSLTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, CConfigData* config,
                   GraphClock clock)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      m_logic(logic), m_storage(storage), m_config(config), m_clock(std::move(clock))
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    wxWindow* graph = nullptr;
    wxStaticBoxSizer* toneBox = GraphBox(this, _("Line Signal to Noise and Bits per tone capacity"), graph,
                                         [](wxWindow* p) { return new CLineGraph(p); });
    // The cast is right only because the lambda just above makes a CLineGraph; GraphBox hands it
    // back as a plain wxWindow.
    m_toneGraph = static_cast<CLineGraph*>(graph);
    m_toneGraph->SetClock(m_clock);
    m_toneGraph->SetSeriesStyle(wxGetTranslation(kUpBits),
                                ToneStyle(CLineSeriesStyle::KIND_AREA, CLineSeriesStyle::AXIS_LEFT, 0, 128,
                                          wxColour(205, 0, 0), 1),
                                16);
    m_toneGraph->SetSeriesStyle(wxGetTranslation(kDownBits),
                                ToneStyle(CLineSeriesStyle::KIND_AREA, CLineSeriesStyle::AXIS_LEFT, 128, 512,
                                          wxColour(0, 205, 0), 1),
                                16);
    m_toneGraph->SetSeriesStyle(wxGetTranslation(kSnrPerTone),
                                ToneStyle(CLineSeriesStyle::KIND_LINE, CLineSeriesStyle::AXIS_RIGHT, 0, 1024,
                                          wxColour(0, 0, 205), 2),
                                60);
    top->Add(toneBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    wxStaticBoxSizer* snrBox =
        GraphBox(this, _("Signal to Noise Margins and Line Attenuation"), graph, [](wxWindow* p) {
            return new CLevelGraph(p, CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_BELOW);
        });
    m_snrGraph = static_cast<CLevelGraph*>(graph);
    for (const SeriesColour& c : kSNRColours)
        m_snrGraph->SetSeriesColour(wxGetTranslation(c.series), wxColour(c.r, c.g, c.b));
    row->Add(snrBox, 1, wxEXPAND | wxALL, 5);
    wxStaticBoxSizer* errorsBox = GraphBox(this, _("Errors per second"), graph, [](wxWindow* p) {
        return new CLevelGraph(p, CLevelGraph::STYLE_RATE, CLevelGraph::LEGEND_BELOW);
    });
    m_errorsGraph = static_cast<CLevelGraph*>(graph);
    m_errorsGraph->m_unit = _("errs");
    for (const SeriesColour& c : kErrorColours)
        m_errorsGraph->SetSeriesColour(wxGetTranslation(c.series), wxColour(c.r, c.g, c.b));
    row->Add(errorsBox, 1, wxEXPAND | wxALL, 5);
    top->Add(row, 1, wxEXPAND | wxALL, 5);
    m_snrGraph->SetClock(m_clock);
    m_errorsGraph->SetClock(m_clock);

    m_view = new wxHtmlWindow(this, ID_STATISTICS, wxDefaultPosition, wxSize(100, 100), wxHW_SCROLLBAR_AUTO,
                              wxS("htmlWindow"));
    top->Add(m_view, 1, wxEXPAND);

    m_panel = new CXMLGUIPanel(this, this);
    top->Add(m_panel, 0, wxEXPAND);
    SetSizer(top);

    // m_xml is still empty, so the view starts with the not available page. This needs m_view and
    // the sizer to be in place.
    BuildStatistics();
    top->Hide(m_panel);
    Layout();
    SetTimeRange(static_cast<int32_t>(m_timeRange));
    PassPageChangeKeysToParent(this);
    // Bound last, since OnSize uses m_panel.
    Bind(wxEVT_SIZE, &CADSLTab::OnSize, this);
}

void CADSLTab::OnSize(wxSizeEvent& event)
{
    // Skip lets the panel's own sizer layout run as well. The limit is two fifths of the height
    // but at least 150: 600 gives 240, 300 gives 150.
    event.Skip();
    // the graphs keep their room below the settings, which scroll
    m_panel->SetHeightLimit(std::max(kPanelMinHeight, GetClientSize().y * 2 / 5));
}

// The page stamps the samples with this clock and the graphs are given the same one, so replace it
// in all four places together.
void CADSLTab::SetClock(GraphClock clock)
{
    m_clock = clock;
    m_toneGraph->SetClock(clock);
    m_snrGraph->SetClock(clock);
    m_errorsGraph->SetClock(clock);
}

// The tone graph is left out because its axis is tones, not time.
void CADSLTab::SetTimeRange(int32_t seconds)
{
    m_timeRange = seconds;
    m_snrGraph->SetTimeRange(seconds);
    m_errorsGraph->SetTimeRange(seconds);
}

void CADSLTab::OnResult(const CCommandResult& result)
{
    if (result.m_code != CMD_ADSL_STATS)
        return;
    try
    {
        // Both texts are stored before anything else, because UpdateGraphs and BuildStatistics
        // read m_xml. An exception further down ends the update but leaves them in place.
        m_raw = result.m_text;
        m_xml = result.m_xml;
        m_panel->SetDescription(false, m_logic.GetADSLUIDescription());
        UpdateGraphs();
        BuildStatistics();
        m_panel->UpdateValues(m_xml);
    }
    catch (...)
    {
    }
}

void CADSLTab::OnReset()
{
    // The view keeps the last values; only the time graphs learn of the lost line.
    AddZeroSamples();
}

void CADSLTab::AddZeroSamples()
{
    m_snrGraph->AddZeroSamples();
    m_errorsGraph->AddZeroSamples();
}

void CADSLTab::UpdateGraphs()
{
    CADSLGraphFeed feed;
    if (!feed.Read(m_xml))
        return;
    // One time is taken for the whole document, so its samples line up across both graphs.
    const int64_t now = m_clock();
    for (const CADSLGraphFeed::Sample& s : feed.m_levels)
        m_snrGraph->AddValue(wxGetTranslation(s.first), s.second, now);
    for (const CADSLGraphFeed::Sample& s : feed.m_errors)
        m_errorsGraph->AddValueIfNonZero(wxGetTranslation(s.first), s.second, now);
    // The samples above are added even for a line that is down, then zeros follow. The return
    // leaves the tone graph with its last snapshots.
    if (!feed.m_up)
    {
        AddZeroSamples();
        return;
    }
    // A tone series gets a snapshot only when the document carried its data.
    if (feed.m_hasUpBits)
        m_toneGraph->AddSnapshot(wxGetTranslation(kUpBits), feed.m_upBits);
    if (feed.m_hasDownBits)
        m_toneGraph->AddSnapshot(wxGetTranslation(kDownBits), feed.m_downBits);
    if (feed.m_hasSnr)
        m_toneGraph->AddSnapshot(wxGetTranslation(kSnrPerTone), feed.m_snr);
}

// Each call makes BuildPage move the counters on, so calling this twice for one document may
// change the increases shown; use it for new data, not for a redraw.
void CADSLTab::BuildStatistics()
{
    if (!m_view)
        return;
    std::vector<wxString> problems;
    m_page = CADSLReport::BuildPage(m_xml, m_counters, &problems);
    for (const wxString& text : problems)
        m_logic.AddAppLogEntry(CAppLogEntry(text), kProblemWindow);
    m_view->SetPage(m_page);
    Layout();
}

wxString CADSLTab::GetText()
{
    return FromRouterText(m_raw);
}

bool CADSLTab::HasAdvanced()
{
    return !m_logic.GetADSLUIDescription().empty();
}

bool CADSLTab::IsAdvancedShown()
{
    return GetSizer()->IsShown(m_panel);
}

void CADSLTab::ShowAdvanced(bool show)
{
    if (show)
    {
        // The description is fetched again on every opening, so the panel shows the current one.
        m_panel->SetDescription(true, m_logic.GetADSLUIDescription());
        GetSizer()->Show(m_panel);
    }
    else
        GetSizer()->Hide(m_panel);
    // Hiding through the sizer frees no room until the layout is run again.
    Layout();
}

void CADSLTab::StoreStartupXml(const std::string& xml)
{
    // Without a config or its store the set is silently not kept.
    if (m_config && m_config->GetConfig())
        m_config->GetConfig()->Write(wxS("velmora/adsltweak"), FromRouterText(xml));
}

std::string CADSLTab::LoadStartupXml()
{
    return m_config ? ToRouterText(m_config->GetADSLTweak()) : std::string();
}

void CADSLTab::ExecuteXml(const std::string& xml)
{
    m_logic.SendExecXml(FromRouterText(xml), true);
}

// The option defaults to false, so the line is absent until it is turned on. After a reset the
// last document is still reported.
wxString CADSLTab::GetStatusReport()
{
    if (!m_storage.GetBool("applog_adsl_enbl", false))
        return wxString();
    return CADSLReport::StatusLine(m_xml, m_counters);
}
