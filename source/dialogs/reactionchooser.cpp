/*
 * Builds one drop-down list for each of the two levels and keeps the chosen reaction codes beside
 * them. SetReactions stores a code first and then looks for the entry to select; a user's pick
 * comes back through OnSelected, which overwrites the stored code. The getters read the stored
 * codes and not the lists, so a code without an entry survives until the user picks another one.
 */
#include "dialogs/reactionchooser.h"

#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/stattext.h>

namespace
{
wxComboBox* MakeList(wxWindow* parent, int id, cPanelType type)
{
    auto* list = new wxComboBox(parent, id, _("Nothing"), wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                wxCB_READONLY, wxDefaultValidator, wxS("comboBox"));
    // The code travels as a plain number inside the client data pointer; nothing is allocated, and
    // CodeOf undoes the casts. Codes are read from the entry because positions vary: Reboot is
    // entry 2 where Flush is offered and entry 1 where it is not.
    list->Append(_("Nothing"), reinterpret_cast<void*>(static_cast<intptr_t>(REACT_NONE)));
    // Flushing helps the routing cache only.
    if (type != PROP_NAT && type != PROP_MEMORY && type != PROP_CPU)
        list->Append(_("Flush"), reinterpret_cast<void*>(static_cast<intptr_t>(REACT_FLUSH)));
    list->Append(_("Reboot"), reinterpret_cast<void*>(static_cast<intptr_t>(REACT_REBOOT)));
    // Entry 0 agrees with the REACT_NONE that m_warning and m_alarm start with.
    list->SetSelection(0);
    return list;
}

int CodeOf(const wxComboBox* list, int entry)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(entry))));
}

void Select(wxComboBox* list, int code)
{
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (CodeOf(list, static_cast<int>(i)) == code)
        {
            list->SetSelection(static_cast<int>(i));
            return;
        }
}
} // namespace

CReactionChooser::CReactionChooser(wxWindow* parent, cPanelType type)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel"))
{
    auto* sizer = new wxGridBagSizer(10, 10);
    m_warningList = MakeList(this, ID_WARNING, type);
    m_alarmList = MakeList(this, ID_ALARM, type);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("On Warning level do:")), wxGBPosition(0, 0));
    sizer->Add(m_warningList, wxGBPosition(1, 0), wxDefaultSpan, wxEXPAND);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("On Alarm level do:")), wxGBPosition(2, 0));
    sizer->Add(m_alarmList, wxGBPosition(3, 0), wxDefaultSpan, wxEXPAND);
    sizer->AddGrowableCol(0);
    SetSizer(sizer);
    // Only a user's pick: a selection made from code sends no event.
    m_warningList->Bind(wxEVT_COMBOBOX, &CReactionChooser::OnSelected, this);
    m_alarmList->Bind(wxEVT_COMBOBOX, &CReactionChooser::OnSelected, this);
}

void CReactionChooser::SetReactions(int warning, int alarm)
{
    m_warning = warning;
    m_alarm = alarm;
    Select(m_warningList, warning);
    Select(m_alarmList, alarm);
}

void CReactionChooser::SetScripts(const wxString& warning, const wxString& alarm)
{
    m_warningScript = warning;
    m_alarmScript = alarm;
}

void CReactionChooser::OnSelected(wxCommandEvent& event)
{
    event.Skip();
    // Both lists share this handler, and the id tells which stored code the pick replaces.
    wxComboBox* list = event.GetId() == ID_ALARM ? m_alarmList : m_warningList;
    const int entry = list->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    (list == m_alarmList ? m_alarm : m_warning) = CodeOf(list, entry);
}
