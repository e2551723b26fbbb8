/*
 * Lays a level bar and a history graph side by side and passes on to them what arrives through the
 * IGUIBind calls. The panel keeps no numbers of its own: the maximum is read back from the bar.
 * Maximum and value go to both children, so the two work from the same figures, while the warning
 * and alarm levels reach the bar alone.
 */
#include "ui/statuspanel.h"

#include "ui/graphctrl.h"
#include "ui/statusctrl.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

CStatusPanel::CStatusPanel(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel"))
{
    wxFlexGridSizer* grid = new wxFlexGridSizer(1, 2, 0, 0);
    // the bar and the history are the panel's own children, so a right click on the bar
    // names this panel

    wxStaticBox* barBox = new wxStaticBox(this, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, 0,
                                          wxS("groupBox"));
    wxStaticBoxSizer* barSizer = new wxStaticBoxSizer(barBox, wxHORIZONTAL);
    m_bar = new CStatusCtrl(this, wxPoint(0, 0), wxSize(60, 60));
    barSizer->Add(m_bar, 1, wxEXPAND | wxALL, 5);

    wxStaticBox* historyBox = new wxStaticBox(this, wxID_ANY, title + wxS(" ") + _("History"), wxDefaultPosition,
                                              wxDefaultSize, 0, wxS("groupBox"));
    wxStaticBoxSizer* historySizer = new wxStaticBoxSizer(historyBox, wxHORIZONTAL);
    m_history = new CGraphCtrl(this, wxPoint(0, 0), wxSize(360, 60));
    historySizer->Add(m_history, 1, wxEXPAND | wxALL, 5);

    grid->Add(barSizer, 1, wxEXPAND | wxALL, 5);
    grid->Add(historySizer, 1, wxEXPAND | wxALL, 5);
    // Extra width goes to the history column alone, while the bar column keeps its width; the
    // single row takes the extra height for both.
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);
    // The panel takes ownership of the sizer here.
    SetSizer(grid);
}

unsigned CStatusPanel::GetMaximum() const
{
    return m_bar->GetMaximum();
}

void CStatusPanel::OnMaximum(unsigned maximum)
{
    m_bar->OnMaximum(maximum);
    m_history->OnMaximum(maximum);
}

void CStatusPanel::OnValue(unsigned value)
{
    m_bar->OnValue(value);
    m_history->OnValue(value);
}

void CStatusPanel::OnWarningLevel(uint8_t percent)
{
    m_bar->OnWarningLevel(percent);
}

void CStatusPanel::OnAlarmLevel(uint8_t percent)
{
    m_bar->OnAlarmLevel(percent);
}
