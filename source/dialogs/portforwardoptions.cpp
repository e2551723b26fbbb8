/*
 * Builds a page with a port field, a pair of radio buttons and two program lists, and moves their
 * values from and to the settings store. The radio pair is the only record of the policy: the
 * handlers derive from it which list is enabled, and LoadSettings calls them itself after setting
 * the buttons. Validate has to pass before SaveSettings for the user to hear of a bad port,
 * because saving silently turns any text into some number.
 */
#include "dialogs/portforwardoptions.h"

#include "core/propertystorage.h"
#include "dialogs/optionnumber.h"
#include "ui/listselectorpanel.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace
{
const uint16_t kDefaultPort = 1024;
// Room for a list's caption: half the dialog's page less the borders around the lists
// and inside their frames.
const int kCaptionRoom = 200;

// GTK ignores SetValue(false) on a radio button: the other one of the pair is turned on.
void SetRadio(wxRadioButton* radio, wxRadioButton* other, bool on)
{
    (on ? radio : other)->SetValue(true);
}
} // namespace

// The default message box has this page as its parent; m_message is callable from here on, and
// SetMessageBox keeps it so.
CPortForwardOptions::CPortForwardOptions(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      m_message([this](const wxString& text, const wxString& caption, long style) {
          return wxMessageBox(text, caption, style, this);
      })
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Auto Port Forwarding"));
    wxStaticBox* frame = box->GetStaticBox();
    box->Add(new wxStaticText(frame, wxID_ANY, _("Minimal port number:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_port = new wxTextCtrl(frame, ID_MINIMAL_PORT, wxEmptyString, wxDefaultPosition, wxSize(50, -1), 0,
                            wxTextValidator(wxFILTER_NUMERIC, &m_portText));
    box->Add(m_port, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // wxRB_GROUP starts the group and the next radio button joins it, so the two must be created
    // one after the other for the toolkit to keep them exclusive.
    m_listedOnly = new wxRadioButton(this, ID_LISTED_ONLY, _("Use \"Listed only\" Policy"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_allExcept = new wxRadioButton(this, ID_ALL_EXCEPT_LISTED, _("Use \"All Except listed\" Policy"));
    const auto width = [this](const wxString& line) { return GetTextExtent(line).x; };
    m_allow = new CListSelectorPanel(this, CaptionLines(_("Auto port forward listed programs only"), kCaptionRoom, width));
    m_block = new CListSelectorPanel(this, CaptionLines(_("Auto port forward all, except listed"), kCaptionRoom, width));

    // Radio buttons fill the first row and the lists the second; only the second row grows, so
    // extra height goes to the lists.
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->AddGrowableRow(1);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    grid->SetFlexibleDirection(wxBOTH);
    grid->Add(m_listedOnly, 0, wxEXPAND | wxRIGHT, 10);
    grid->Add(m_allExcept, 0, wxALIGN_RIGHT | wxLEFT, 10);
    grid->Add(m_allow, 0, wxEXPAND | wxRIGHT, 10);
    grid->Add(m_block, 0, wxEXPAND | wxLEFT, 10);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 0, wxEXPAND | wxALL, 5);
    top->Add(grid, 1, wxEXPAND | wxALL, 5);
    SetSizer(top);

    Bind(wxEVT_RADIOBUTTON, &CPortForwardOptions::OnListedOnlyPolicy, this, ID_LISTED_ONLY);
    Bind(wxEVT_RADIOBUTTON, &CPortForwardOptions::OnAllExceptListedPolicy, this, ID_ALL_EXCEPT_LISTED);
}

// m_portText is also the validator's variable. It is set together with the field because the
// validator copies it into the field when the dialog transfers its data to the window; a stale
// value would replace the port shown.
void CPortForwardOptions::SetMinimalPort(unsigned port)
{
    m_portText = wxString::Format(wxS("%u"), port);
    m_port->ChangeValue(m_portText);
}

// Stops at the first character that is no digit: " 80x" gives 80 and 70000 is cut to 65535. A sign
// is not accepted, so "-5" has no leading digits and gives 1024. A plain 0 stays 0 here; Validate
// is what refuses it.
uint16_t CPortForwardOptions::MinimalPortFromText(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    unsigned long value = 0;
    bool digits = false;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        digits = true;
        value = value * 10 + static_cast<unsigned long>(text[i].GetValue() - '0');
        if (value > 0xFFFFFFFFul)
            return kDefaultPort;
    }
    if (!digits)
        return kDefaultPort;
    return static_cast<uint16_t>(value > 65535 ? 65535 : value);
}

// Tries every blank as the break and keeps the one whose wider half is narrowest, the first on a
// tie. With one unit per character and a room of 5, "ab cd efg" measures 6 when broken after "ab"
// and 5 when broken after "cd", so the second break wins. Text without a blank comes back whole,
// and the result may still be wider than room.
wxString CPortForwardOptions::CaptionLines(const wxString& text, int room,
                                          const std::function<int(const wxString&)>& width)
{
    if (width(text) <= room)
        return text;
    wxString best = text;
    int narrowest = width(text);
    for (size_t i = text.find(' '); i != wxString::npos; i = text.find(' ', i + 1))
    {
        const int wider = std::max(width(text.substr(0, i)), width(text.substr(i + 1)));
        if (wider < narrowest)
        {
            narrowest = wider;
            best = text.substr(0, i) + wxS("\n") + text.substr(i + 1);
        }
    }
    return best;
}

void CPortForwardOptions::GetAllowList(std::vector<std::string>& items)
{
    m_allow->GetItems(items);
}

void CPortForwardOptions::GetBlockList(std::vector<std::string>& items)
{
    m_block->GetItems(items);
}

// SetValue on a radio button sends no event, so the handlers are called by hand to enable the
// right list. Both policies act on the same pair of buttons and "pf_block_policy" is applied last,
// so it decides the final choice: if both are stored as true, "All Except listed" ends up
// selected.
void CPortForwardOptions::LoadSettings(const CPropertyStorage& store)
{
    wxCommandEvent none;
    SetMinimalPort(static_cast<uint16_t>(store.GetPFAutoStartPort()));
    SetRadio(m_listedOnly, m_allExcept, store.GetPFAllowPolicy());
    OnListedOnlyPolicy(none);
    m_allow->SetItems(store.GetPFAllowList());
    SetRadio(m_allExcept, m_listedOnly, store.GetBool("pf_block_policy", true));
    OnAllExceptListedPolicy(none);
    m_block->SetItems(store.GetPFBlockList());
}

// Both lists are stored whichever policy is chosen, so the disabled one is not lost. The two
// policy values come out as opposites, since they are read from one exclusive pair.
void CPortForwardOptions::SaveSettings(CPropertyStorage& store)
{
    store.SetInt("pf_auto_st", MinimalPortFromText(m_port->GetValue()));
    std::vector<std::string> items;
    store.SetBool("pf_allow_policy", m_listedOnly->GetValue());
    GetAllowList(items);
    store.SetList("pf_allow", items);
    store.SetBool("pf_block_policy", m_allExcept->GetValue());
    GetBlockList(items);
    store.SetList("pf_block", items);
}

// The port check goes first because it strips the blanks the numeric validator would refuse: "
// 2000 " becomes "2000" before wxPanel::Validate sees it. When it fails, the validator is not run
// and the user gets one message only.
bool CPortForwardOptions::Validate()
{
    return CheckPortField(m_port, m_message) && wxPanel::Validate();
}

// An empty function is ignored, because calling it in Validate would throw.
void CPortForwardOptions::SetMessageBox(MessageBox message)
{
    if (message)
        m_message = std::move(message);
}

void CPortForwardOptions::OnListedOnlyPolicy(wxCommandEvent&)
{
    const bool listed = m_listedOnly->GetValue();
    m_allow->Enable(listed);
    m_block->Enable(!listed);
}

void CPortForwardOptions::OnAllExceptListedPolicy(wxCommandEvent&)
{
    const bool allExcept = m_allExcept->GetValue();
    m_block->Enable(allExcept);
    m_allow->Enable(!allExcept);
}
