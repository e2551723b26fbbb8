/*
 * Builds a page of level panels and counter labels and keeps the counters up to date. The
 * constructor goes through a table of resources, creates a panel for each one the router supports
 * and registers a polling task with that panel as observer. Counter texts arrive separately
 * through OnText, which parses them and rewrites the labels. GetStatusReport finds the tasks again
 * by their panels to collect the level texts.
 */
#include "pages/perfomancetab.h"

#include "core/property.h"
#include "core/propertystorage.h"
#include "logic/guilogic.h"
#include "logic/pollingtask.h"
#include "logic/resourcenames.h"
#include "pages/levelreport.h"
#include "session/commandcode.h"
#include "session/routercaps.h"
#include "ui/statuspanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
struct LevelKind
{
    // A pointer to member, so that one loop can test a different capability flag for each row.
    bool CRouterCaps::*supported;
    int request, level, property;
};
// A row's position is also its index in m_panels, and both the constructor and GetPanel rely on
// that. A new row needs another slot there, and a changed order moves the panels and the report
// with it.
const LevelKind kLevels[] = {
    {&CRouterCaps::nat_usage, CMD_NAT_MAX, CMD_NAT_USED, PROP_NAT},
    {&CRouterCaps::mem_usage, CMD_MEM_TOTAL, CMD_MEM_USED, PROP_MEMORY},
    {&CRouterCaps::rt_usage, CMD_ROUTE_MAX, CMD_ROUTE_USED, PROP_ROUTING},
    {&CRouterCaps::cpu_usage, CMD_CPU_USAGE, CMD_CPU_USAGE, PROP_CPU},
};
} // namespace

CPerfomanceTab::CPerfomanceTab(CGUILogic* logic, wxWindow* parent, CPropertyStorage* storage)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")), m_logic(logic),
      m_storage(storage)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    for (size_t i = 0; i < m_panels.size(); ++i)
    {
        const LevelKind& kind = kLevels[i];
        // The slot of an unsupported resource stays null, so later loops over m_panels have to
        // test for it.
        if (!(g_routerCaps.*kind.supported))
            continue;
        CStatusPanel* panel = new CStatusPanel(this, GetPropertyName(kind.property), wxDefaultSize);
        m_panels[i] = panel;
        top->Add(panel, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
        if (m_logic)
            m_logic->AddTask(CPollingTask(kind.request, kind.level, panel, 0, kind.property, m_storage));
    }
    // The bar boxes as wide as the widest (their titles differ), so that the histories
    // line up.
    int barBox = 0;
    // The first pass only measures: minimum widths of 60, 72 and 66 give 72, which the second pass
    // then sets on every panel. Both passes need the first item of a panel's sizer to exist, and
    // the second needs it to be a sizer itself.
    for (CStatusPanel* panel : m_panels)
        if (panel)
            barBox = std::max(barBox, panel->GetSizer()->GetItem(size_t(0))->CalcMin().x);
    for (CStatusPanel* panel : m_panels)
        if (panel)
            panel->GetSizer()->GetItem(size_t(0))->GetSizer()->SetMinSize(wxSize(barBox, -1));

    // The counters: caption, a 20-pixel gap, the value right-aligned at the group's right
    // edge; the groups share the width.
    wxBoxSizer* groups = new wxBoxSizer(wxHORIZONTAL);
    // The labels do not resize themselves (wxST_NO_AUTORESIZE), so their width is fixed here to
    // hold either six digits or the initial text, whichever is wider.
    const wxSize valueSize(std::max(GetTextExtent(wxS("000000")).x, GetTextExtent(CResourceState::InitialValue()).x),
                           -1);
    for (int g = 0; g < CResourceState::GROUP_COUNT; ++g)
    {
        const CResourceState::GroupInfo& info = CResourceState::Info(static_cast<CResourceState::Group>(g));
        wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation(info.title));
        wxFlexGridSizer* grid = new wxFlexGridSizer(3, 4, 10);
        grid->AddGrowableCol(2);
        for (size_t r = 0; r < CResourceState::kRows; ++r)
        {
            grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, wxGetTranslation(info.rows[r].caption)), 0,
                      wxALIGN_CENTER_VERTICAL);
            grid->AddSpacer(20);
            wxStaticText* value = new wxStaticText(box->GetStaticBox(), wxID_ANY, CResourceState::InitialValue(),
                                                   wxDefaultPosition, valueSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
            m_values[g][r] = value;
            grid->Add(value, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        }
        box->Add(grid, 1, wxEXPAND | wxALL, 3);
        // Each group but the last has a 5-pixel gap on its right.
        groups->Add(box, 1, wxEXPAND | (g + 1 < CResourceState::GROUP_COUNT ? wxRIGHT : 0), 5);
    }
    groups->AddSpacer(8);
    m_groups = groups;
    top->Add(groups, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, 14);
    SetSizer(top);
}

CStatusPanel* CPerfomanceTab::GetPanel(int propertyId) const
{
    // The table is searched, not the panels, so an unknown id and an unsupported resource both
    // give null.
    for (size_t i = 0; i < m_panels.size(); ++i)
        if (kLevels[i].property == propertyId)
            return m_panels[i];
    return nullptr;
}

void CPerfomanceTab::OnText(const wxString& text)
{
    CResourceState state;
    // Text that cannot be read leaves all the labels as they were.
    if (!state.Read(text.utf8_string()))
        return;
    for (int g = 0; g < CResourceState::GROUP_COUNT; ++g)
    {
        const auto group = static_cast<CResourceState::Group>(g);
        // A group the document does not contain keeps the values shown last.
        if (!state.Found(group))
            continue;
        for (size_t r = 0; r < CResourceState::kRows; ++r)
            m_values[g][r]->SetLabel(state.Get(group)[r]);
    }
    m_groups->Layout();
}

wxString CPerfomanceTab::GetStatusReport()
{
    // An option that was never stored counts as off, so the report is empty by default.
    if (!m_storage || !m_logic || !m_storage->GetBool("applog_perf_enbl", false))
        return wxString();
    std::vector<const IGUIBind*> panels;
    // Going through m_panels in order fixes the order of the report; null slots are left out
    // because they have no observer to look up.
    for (CStatusPanel* panel : m_panels)
        if (panel)
            panels.push_back(panel);
    return CLevelReport::Join(panels, [this](const IGUIBind* observer, CPollingTask& task) {
        return m_logic->FindTaskByObserver(observer, task);
    });
}
