/*
 * Builds the ping page, two graphs above a list of hosts, and ties the host list, storage and ping
 * engine together. Each edit goes into m_hosts first; the stamped copy that comes back is saved
 * and given to the engine, and swatches and graph series are brought in line. A result is kept in
 * m_hosts by OnPingResult and announced by a queued event, on which OnPingResultEvent draws it,
 * runs an action that is due and refreshes the row. Row, index in m_hosts and index in m_swatches
 * are the same number.
 */
#include "pages/pingtab.h"

#include "core/propertystorage.h"
#include "logic/guilogic.h"
#include "logic/pingengine.h"
#include "pages/pingdatadlg.h"
#include "ui/levelgraph.h"
#include "ui/listcolumn.h"
#include "ui/logctrl.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

wxDEFINE_EVENT(wxEVT_PING_RESULT, wxThreadEvent);

wxBEGIN_EVENT_TABLE(CPingTab, wxPanel)
    EVT_BUTTON(CPingTab::ID_ADD, CPingTab::OnAdd)
    EVT_BUTTON(CPingTab::ID_EDIT, CPingTab::OnEdit)
    EVT_BUTTON(CPingTab::ID_REMOVE, CPingTab::OnRemove)
    EVT_UPDATE_UI(CPingTab::ID_ADD, CPingTab::OnUpdateAdd)
    EVT_UPDATE_UI(CPingTab::ID_EDIT, CPingTab::OnUpdateSelected)
    EVT_UPDATE_UI(CPingTab::ID_REMOVE, CPingTab::OnUpdateSelected)
wxEND_EVENT_TABLE()

namespace
{
// wxTRANSLATE only marks the titles for translation; the constructor looks them up. The second
// number is the column's position, which is also the column number CellText switches on.
const CListColumn kColumns[] = {
    {0, 0, wxTRANSLATE("Host")},     {0, 1, wxTRANSLATE("Status")}, {1, 2, wxTRANSLATE("Interval")},
    {0, 3, wxTRANSLATE("Threshold")}, {0, 4, wxTRANSLATE("Failures")}, {0, 5, wxTRANSLATE("Action")},
    {1, 6, wxTRANSLATE("Last Action Time")},
};
// One width for each entry of kColumns, in the same order.
const int kWidths[] = {200, 80, 80, 80, 80, 110, 150};

// Three limits make four bands, from light green for low values to light red for high ones.
// Bands(100, 200, 400) gives 0 to 100, 100 to 200, 200 to 400 and 400 to 100000.
std::vector<CLevelBand> Bands(int a, int b, int c)
{
    return {{0, a, wxColour(220, 246, 206)},
            {a, b, wxColour(242, 254, 233)},
            {b, c, wxColour(255, 254, 222)},
            {c, 100000, wxColour(255, 236, 233)}};
}

wxColour Colour(const CRGBColour& c)
{
    return wxColour(c.m_red, c.m_green, c.m_blue);
}
} // namespace

CPingTab::CPingTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, std::unique_ptr<CRTPing> pinger,
                   bool start)
    : wxPanel(parent, wxID_ANY), m_logic(logic), m_storage(storage), m_swatches(8, 8, true),
      m_actions(CPingActions::ForLogic(logic)),
      m_message([this](const wxString& text, const wxString& caption, long style) {
          return wxMessageBox(text, caption, style, this);
      }),
      m_engine(new CPingEngine(this, std::move(pinger)))
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* rttBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Round Trip Time"));
    m_roundTrip = new CLevelGraph(this, CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_RIGHT);
    m_roundTrip->SetTimeRange(static_cast<int>(m_timeRange));
    m_roundTrip->SetBands(Bands(100, 200, 400));
    m_roundTrip->m_unit = _("ms");
    rttBox->Add(m_roundTrip, 1, wxEXPAND);
    top->Add(rttBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);

    wxStaticBoxSizer* jitterBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Jitter"));
    m_jitter = new CLevelGraph(this, CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_RIGHT);
    m_jitter->SetTimeRange(static_cast<int>(m_timeRange));
    m_jitter->SetBands(Bands(20, 40, 60));
    m_jitter->m_unit = _("ms");
    jitterBox->Add(m_jitter, 1, wxEXPAND);
    top->Add(jitterBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);

    wxStaticBoxSizer* listBox = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    m_list = new CLogCtrl<CPingTab>(this, ID_LIST, wxSize(-1, 130));
    for (size_t c = 0; c < sizeof kColumns / sizeof kColumns[0]; ++c)
        m_list->InsertColumn(kColumns[c].m_position, wxGetTranslation(kColumns[c].m_title), wxLIST_FORMAT_LEFT,
                             kWidths[c]);
    listBox->Add(m_list, 1, wxEXPAND | wxALL, 2);
    wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, ID_ADD, _("Add")), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, ID_EDIT, _("Edit")), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, ID_REMOVE, _("Remove")), 0, wxEXPAND);
    listBox->Add(buttons, 0, wxALL, 2);
    top->Add(listBox, 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    // SetImageList does not hand over ownership, so m_swatches stays the page's own to change and
    // must not be deleted by the list.
    m_list->SetImageList(&m_swatches, wxIMAGE_LIST_SMALL);
    m_list->SetImageList(&m_swatches, wxIMAGE_LIST_STATE);
    Bind(wxEVT_PING_RESULT, &CPingTab::OnPingResultEvent, this);

    // LoadHosts fills the graphs and the list, so they must exist by now, and it gives the engine
    // its hosts before the start.
    LoadHosts();
    if (start)
        StartEngine();
}

CPingTab::~CPingTab()
{
    // No call-back may reach the page once its members start to go.
    m_engine->Stop();
}

bool CPingTab::StartEngine()
{
    return m_engine->Start();
}

void CPingTab::LoadHosts()
{
    // Assign returns the hosts marked with the new generation. The engine must get this copy and
    // not the loaded one, as results are matched by generation.
    const std::vector<CPingData> hosts = m_hosts.Assign(m_storage.LoadPing());
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        SetSwatch(i, hosts[i].m_colour);
        AddSeries(hosts[i]);
    }
    RefreshList();
    m_engine->SetHosts(hosts);
}

// An index past the existing images appends, so new rows must come in order and without gaps.
void CPingTab::SetSwatch(size_t index, const CRGBColour& colour)
{
    wxBitmap swatch(8, 8);
    {
        // The inner block ends the DC, and with it its hold on the bitmap, before the bitmap is
        // used again.
        wxMemoryDC dc(swatch);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(colour)));
        dc.DrawRectangle(0, 1, 8, 7);
    }
    // Rows 1 to 7 shown, the first one clear.
    wxBitmap mask(8, 8, 1);
    {
        wxMemoryDC dc(mask);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 1, 8, 7);
    }
    // The bitmap takes ownership of the mask.
    swatch.SetMask(new wxMask(mask));
    if (index < static_cast<size_t>(m_swatches.GetImageCount()))
        m_swatches.Replace(static_cast<int>(index), swatch);
    else
        m_swatches.Add(swatch);
}

void CPingTab::AddSeries(const CPingData& host)
{
    // Both graphs know the series by the host's name, so a host has the same colour in each.
    for (CLevelGraph* graph : {m_roundTrip, m_jitter})
        graph->SetSeriesColour(host.m_host, Colour(host.m_colour));
}

void CPingTab::RefreshList()
{
    m_list->UpdateItemCount();
}

wxString CPingTab::GetItemText(long row, long column) const
{
    return row < 0 ? wxString() : m_hosts.GetCellText(static_cast<size_t>(row), static_cast<int>(column));
}

wxString CPingTab::GetStatusReport()
{
    return m_storage.GetBool("applog_ping_enbl", false) ? _("Ping:") : wxString();
}

void CPingTab::SetTimeRange(int32_t seconds)
{
    m_timeRange = seconds;
    m_roundTrip->SetTimeRange(seconds);
    m_jitter->SetTimeRange(seconds);
}

long CPingTab::SelectedRow() const
{
    // Gives the first selected row, or -1 when there is none, which the callers test as below 0.
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

int CPingTab::RunDialog(CPingDataDlg& dialog)
{
    // When set, m_runDialog answers in place of the modal loop.
    return m_runDialog ? m_runDialog(dialog) : dialog.ShowModal();
}

void CPingTab::Fail(const wxString& text)
{
    if (m_message)
        m_message(text, _("Error"), wxOK | wxICON_EXCLAMATION);
}

void CPingTab::AddHost()
{
    try
    {
        // The button is greyed by update events only, so the limit is checked here as well.
        if (m_hosts.GetCount() >= CPingHosts::MAX_HOSTS)
            return;
        CPingData host;
        CPingDataDlg dialog(this, _("Add new server to Ping"), host);
        if (RunDialog(dialog) != wxID_OK)
            return;
        // From here until SetHosts the engine still works on the former list; StoreResult drops
        // those results by their generation.
        const std::vector<CPingData> hosts = m_hosts.Add(host);
        SetSwatch(hosts.size() - 1, host.m_colour);
        m_storage.SavePing(hosts);
        AddSeries(host);
        RefreshList();
        m_engine->SetHosts(hosts);
    }
    catch (...)
    {
        Fail(_("Add operation failed!"));
    }
}

void CPingTab::EditHost()
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    try
    {
        // The dialog edits this copy, so Cancel leaves the shared list alone.
        CPingData host;
        if (!m_hosts.GetHost(static_cast<size_t>(row), host))
            return;
        const wxString oldName = host.m_host;
        CPingDataDlg dialog(this, _("Edit Ping settings"), host);
        if (RunDialog(dialog) != wxID_OK)
            return;
        std::vector<CPingData> hosts;
        if (!m_hosts.Replace(static_cast<size_t>(row), host, hosts))
            return;
        m_storage.SavePing(hosts);
        SetSwatch(static_cast<size_t>(row), host.m_colour);
        // A renamed host gets a new series, so the one under the former name goes. With the name
        // kept, the series stays and just its colour is set again.
        if (oldName != host.m_host)
            for (CLevelGraph* graph : {m_roundTrip, m_jitter})
                graph->RemoveSeries(oldName);
        AddSeries(host);
        m_engine->SetHosts(hosts);
        RefreshList();
    }
    catch (...)
    {
        Fail(_("Edit operation failed!"));
    }
}

void CPingTab::RemoveHost()
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    try
    {
        CPingData host;
        std::vector<CPingData> hosts;
        // The order matters: GetHost copies the record before Remove takes it out, because its
        // name is needed below for the graphs.
        if (!m_hosts.GetHost(static_cast<size_t>(row), host) || !m_hosts.Remove(static_cast<size_t>(row), hosts))
            return;
        m_engine->SetHosts(hosts);
        // The later images move down by one, just as the rows do, which keeps both numbered alike.
        m_swatches.Remove(static_cast<int>(row));
        m_storage.SavePing(hosts);
        // The rows are fetched by number, so without this the host that moves up into the row
        // could show as selected. It comes before RefreshList because a removed last row is gone
        // after that.
        m_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        RefreshList();
        for (CLevelGraph* graph : {m_roundTrip, m_jitter})
            graph->RemoveSeries(host.m_host);
    }
    catch (...)
    {
        Fail(_("Remove operation failed!"));
    }
}

void CPingTab::OnUpdateAdd(wxUpdateUIEvent& event)
{
    event.Enable(m_hosts.GetCount() < CPingHosts::MAX_HOSTS);
}

void CPingTab::OnUpdateSelected(wxUpdateUIEvent& event)
{
    event.Enable(SelectedRow() >= 0);
}

// Runs on the engine's thread and so touches no control: the result goes into the locked list, and
// only its index travels with the event. A dropped result sends nothing.
void CPingTab::OnPingResult(int index, const CPingResult& result)
{
    if (!m_hosts.StoreResult(index, result))
        return;
    wxThreadEvent* event = new wxThreadEvent(wxEVT_PING_RESULT);
    event->SetInt(index);
    // wxQueueEvent may be called from another thread and takes ownership of the event.
    wxQueueEvent(this, event);
}

void CPingTab::OnPingResultEvent(wxThreadEvent& event)
{
    // An exception ends the handling of this one result without a message; later events are
    // handled as usual.
    try
    {
        const int index = event.GetInt();
        CPingVerdict verdict;
        // Nothing is left to do when the list has changed since the event was queued, or when an
        // earlier event already took this result.
        if (!m_hosts.TakeResult(index, verdict))
            return;
        m_roundTrip->AddValue(verdict.m_host, verdict.m_rtt, verdict.m_time);
        m_jitter->AddValue(verdict.m_host, verdict.m_jitter, verdict.m_time);
        // Called for each result taken, since Run does nothing while m_action is 0.
        m_actions.Run(verdict);
        // Counting the result may have changed the failures and the last action time shown in this
        // row.
        m_list->RefreshRow(index);
    }
    catch (...)
    {
    }
}
