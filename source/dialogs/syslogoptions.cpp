/*
 * Builds the syslog settings panel and moves its values between a property store and the controls.
 * Most values live only in their controls, which LoadSettings fills and SaveSettings reads. The
 * rows that tie a message pattern to an action differ: m_actions is their record, SetActions draws
 * them from it, and OnPattern and OnAction write edits back into it. m_shown remembers the entry a
 * row last showed, for a pick that is cancelled. The handlers that enable controls are also called
 * by hand, since ticking a box from code sends no event.
 */
#include "dialogs/syslogoptions.h"

#include "dialogs/choicewidth.h"
#include "dialogs/optionnumber.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace
{
// The action lists' entries in list order.
const int kActionCodes[] = {REACT_NONE, REACT_REBOOT, REACT_SCRIPT};
// Runs parallel to kActionCodes: the same index gives an entry's label and its code, so both
// change together, along with kActionCount. wxTRANSLATE only marks the text for the catalogue; the
// translation happens when a list is filled.
const char* const kActionLabels[] = {wxTRANSLATE("Nothing"), wxTRANSLATE("Reboot"), wxTRANSLATE("Run")};
const int kActionCount = 3;

// The order is the syslog severity, 0 for Emergency up to 7 for Debugging. The position in the
// list is the number that gets stored, so entries must not be sorted or left out.
const char* const kLevels[] = {wxTRANSLATE("Emergency"), wxTRANSLATE("Alert"),  wxTRANSLATE("Critical"),
                               wxTRANSLATE("Error"),     wxTRANSLATE("Warning"), wxTRANSLATE("Notice"),
                               wxTRANSLATE("Informational"), wxTRANSLATE("Debugging")};
const int kLevelCount = 8;

// Digits only and not translated, as GetSizeLimit reads the number back from the entry's text.
const char* const kSizes[] = {"1", "10", "50", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1024"};

// Turns a reaction code into its position in the action lists, wxNOT_FOUND for a code they do not
// offer.
int EntryOfCode(int code)
{
    for (int i = 0; i < kActionCount; ++i)
        if (kActionCodes[i] == code)
            return i;
    return wxNOT_FOUND;
}

} // namespace

CSysLogOptions::CSysLogOptions(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      m_fileChooser([](wxWindow* p) {
          // A cancelled dialog returns an empty string, here and in the folder chooser below;
          // OnAction and OnDirButton take that as no choice.
          wxFileDialog dialog(p, _("Choose a file to Run"), wxString(), wxString(), wxS("*.*"), wxFD_OPEN,
                              wxDefaultPosition, wxDefaultSize, wxS("filedlg"));
          return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
      }),
      m_dirChooser([](wxWindow* p) {
          wxDirDialog dialog(p, _("Choose directory to save log files"), wxString(),
                             wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                             wxS("wxDirCtrl"));
          return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
      }),
      m_message([this](const wxString& text, const wxString& caption, long style) {
          return wxMessageBox(text, caption, style, this);
      })
{
    // Validate below checks the port field's validator whatever the parent's flags.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    portRow->Add(new wxStaticText(this, wxID_ANY, _("Syslog port number:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The validator keeps the address of m_portText and copies between it and the field when the
    // panel transfers its data.
    m_port = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(60, -1), 0,
                            wxTextValidator(wxFILTER_NUMERIC, &m_portText));
    portRow->Add(m_port, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(portRow, 0, wxLEFT | wxRIGHT | wxTOP, 6);

    m_routerOnly = new wxCheckBox(this, wxID_ANY, _("Receive from router only"));
    top->Add(m_routerOnly, 0, wxLEFT | wxRIGHT | wxTOP, 4);
    m_macBlocks = new wxCheckBox(this, wxID_ANY, _("Log access attempts from blocked MAC addresses"));
    top->Add(m_macBlocks, 0, wxLEFT | wxRIGHT | wxTOP, 4);

    m_saveRow = new wxBoxSizer(wxHORIZONTAL);
    m_save = new wxCheckBox(this, ID_AUTOSAVE, wxString());
    m_saveRow->Add(m_save, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    m_saveRow->Add(new wxStaticText(this, wxID_ANY, _("Save to:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_folder = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, -1));
    m_saveRow->Add(m_folder, 0, wxALIGN_CENTER_VERTICAL);
    m_dirButton = new wxButton(this, ID_DIR_BUTTON, wxS("..."), wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT | wxBORDER_NONE);
    m_saveRow->Add(m_dirButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    m_saveRow->Add(new wxStaticText(this, wxID_ANY, _("Size Limit(Mbyte):")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   5);
    m_sizeList = new wxComboBox(this, wxID_ANY, _("Unlimited"), wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                wxCB_READONLY);
    m_sizeList->Append(_("Unlimited"));
    for (const char* size : kSizes)
        m_sizeList->Append(wxString::FromAscii(size));
    m_sizeList->SetSelection(0);
    FitChoiceWidth(m_sizeList);
    m_saveRow->Add(m_sizeList, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_saveRow, 0, wxLEFT | wxRIGHT | wxTOP, 6);

    m_autoConfigRow = new wxBoxSizer(wxHORIZONTAL);
    m_autoConfig = new wxCheckBox(this, ID_AUTOCONFIG, _("Auto-configuration"));
    m_autoConfigRow->Add(m_autoConfig, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    m_levelLabel = new wxStaticText(this, wxID_ANY, _("Log Level:"));
    m_autoConfigRow->Add(m_levelLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_levelList = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                 wxCB_READONLY);
    for (const char* level : kLevels)
        m_levelList->Append(wxGetTranslation(level));
    FitChoiceWidth(m_levelList);
    m_autoConfigRow->Add(m_levelList, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_autoConfigRow, 0, wxLEFT | wxRIGHT | wxTOP, 6);

    top->AddSpacer(4);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->AddSpacer(4);

    auto* rows = new wxFlexGridSizer(kRows, 4, 0, 5);
    for (int i = 0; i < kRows; ++i)
    {
        rows->Add(new wxStaticText(this, wxID_ANY, _("On Syslog Message:")), 0, wxALIGN_CENTER_VERTICAL);
        // The id carries the row number: OnPattern subtracts ID_PATTERN to get i back. The action
        // lists do the same with ID_ACTION.
        m_patterns[i] = new wxTextCtrl(this, ID_PATTERN + i, wxString(), wxDefaultPosition, wxSize(150, -1));
        rows->Add(m_patterns[i], 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(new wxStaticText(this, wxID_ANY, _("do:")), 0, wxALIGN_CENTER_VERTICAL);
        m_actionLists[i] = new wxComboBox(this, ID_ACTION + i, _("Nothing"), wxDefaultPosition, wxSize(100, -1), 0,
                                          nullptr, wxCB_READONLY);
        for (const char* label : kActionLabels)
            m_actionLists[i]->Append(wxGetTranslation(label));
        m_actionLists[i]->SetSelection(0);
        FitChoiceWidth(m_actionLists[i]);
        // A new row has no pattern, so there is nothing to act on yet; OnPattern enables the list
        // once there is.
        m_actionLists[i]->Disable();
        m_shown[i] = 0;
        rows->Add(m_actionLists[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    top->Add(rows, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);

    Bind(wxEVT_CHECKBOX, &CSysLogOptions::OnAutoSave, this, ID_AUTOSAVE);
    Bind(wxEVT_CHECKBOX, &CSysLogOptions::OnAutoConfig, this, ID_AUTOCONFIG);
    Bind(wxEVT_BUTTON, &CSysLogOptions::OnDirButton, this, ID_DIR_BUTTON);
    // Command events travel up from the controls to the panel, so one binding over the id range
    // serves all rows.
    Bind(wxEVT_TEXT, &CSysLogOptions::OnPattern, this, ID_PATTERN, ID_PATTERN + kRows - 1);
    Bind(wxEVT_COMBOBOX, &CSysLogOptions::OnAction, this, ID_ACTION, ID_ACTION + kRows - 1);
    // Brings the enabled state in line with the boxes, which start unticked; the handlers do not
    // look at the event.
    wxCommandEvent none;
    OnAutoSave(none);
    OnAutoConfig(none);
}

// Gives a default action for a row without a record, and unlike operator[] does not add one to the
// map.
CSysLogAction CSysLogOptions::ActionOf(int row) const
{
    const auto it = m_actions.find(static_cast<uint8_t>(row));
    return it != m_actions.end() ? it->second : CSysLogAction();
}

void CSysLogOptions::SetActions(const ActionMap& actions)
{
    // The whole map is kept, so an entry whose key is beyond the last row is not shown but still
    // comes back from GetStoredActions.
    m_actions = actions;
    // A copy: showing a pattern writes the row's action back.
    const ActionMap shown = m_actions;
    for (int i = 0; i < kRows; ++i)
    {
        const auto it = shown.find(static_cast<uint8_t>(i));
        if (it != shown.end())
            ShowRow(i, it->second);
        else
            ClearRow(i);
    }
}

void CSysLogOptions::ShowRow(int row, const CSysLogAction& action)
{
    // SetValue and not ChangeValue: its text event runs OnPattern, which enables or disables the
    // row's list to suit the pattern.
    m_patterns[row]->SetValue(action.m_pattern);
    wxComboBox* list = m_actionLists[row];
    // An earlier program path may have replaced the label of the Run entry, so all labels are
    // restored before one is changed again.
    for (int e = 0; e < kActionCount; ++e)
        list->SetString(static_cast<unsigned>(e), wxGetTranslation(kActionLabels[e]));
    const int entry = EntryOfCode(action.m_reaction);
    // Flush is not offered here: the row shows what it showed, the action stays.
    if (entry == wxNOT_FOUND)
        return;
    // The Run entry shows the path of the program in place of its label. Its position stays the
    // same, so OnAction still finds REACT_SCRIPT by index.
    if (action.m_reaction == REACT_SCRIPT && !action.m_program.empty())
        list->SetString(static_cast<unsigned>(entry), action.m_program);
    // Selected anew, so that a relabelled entry shows its new text.
    list->SetSelection(wxNOT_FOUND);
    list->SetSelection(entry);
    m_shown[row] = entry;
}

void CSysLogOptions::ClearRow(int row)
{
    // Without a text event: an empty row has no action.
    m_patterns[row]->ChangeValue(wxString());
    wxComboBox* list = m_actionLists[row];
    // Removes a program path that the row may have shown before.
    for (int e = 0; e < kActionCount; ++e)
        list->SetString(static_cast<unsigned>(e), wxGetTranslation(kActionLabels[e]));
    list->SetSelection(wxNOT_FOUND);
    list->SetSelection(0);
    // ChangeValue sent no event, so OnPattern does not disable the list here.
    list->Disable();
    m_shown[row] = 0;
}

CSysLogOptions::ActionMap CSysLogOptions::GetStoredActions() const
{
    // A row whose pattern was deleted stays in m_actions with its reaction and program, so typing
    // a new pattern brings them back. Such rows are dropped only here, on the way to the store.
    ActionMap stored;
    for (const auto& item : m_actions)
        if (!item.second.m_pattern.empty())
            stored.insert(item);
    return stored;
}

void CSysLogOptions::OnPattern(wxCommandEvent& event)
{
    const int row = event.GetId() - ID_PATTERN;
    if (row < 0 || row >= kRows)
        return;
    wxString pattern = m_patterns[row]->GetValue();
    // Blanks at either end do not count: " link down " is recorded as "link down", and a pattern
    // of blanks alone disables the list. The field itself keeps the text as typed.
    pattern.Trim(true).Trim(false);
    m_actionLists[row]->Enable(!pattern.empty());
    // Starts from the row's record, so that editing the pattern leaves its reaction and program
    // alone.
    CSysLogAction action = ActionOf(row);
    action.m_pattern = pattern;
    m_actions[static_cast<uint8_t>(row)] = action;
}

void CSysLogOptions::OnAction(wxCommandEvent& event)
{
    const int row = event.GetId() - ID_ACTION;
    if (row < 0 || row >= kRows)
        return;
    wxComboBox* list = m_actionLists[row];
    const int entry = list->GetSelection();
    if (entry < 0 || entry >= kActionCount)
        return;
    // Changes are made to a copy. For a script, nothing reaches m_actions until a program has been
    // chosen.
    CSysLogAction action = ActionOf(row);
    action.m_reaction = kActionCodes[entry];
    if (action.m_reaction != REACT_SCRIPT)
    {
        // The copy still holds the former program path, which stays in the record though this
        // reaction does not use it.
        m_actions[static_cast<uint8_t>(row)] = action;
        m_shown[row] = entry;
        return;
    }
    wxString path;
    try
    {
        path = m_fileChooser ? m_fileChooser(this) : wxString();
    }
    catch (...)
    {
        m_message(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
        // After a failure the code goes on as if the dialog had been cancelled, and the row
        // returns to its former entry.
        path.clear();
    }
    if (path.empty())
    {
        // Cancelled: the row keeps its action and shows it again.
        list->SetSelection(m_shown[row]);
        return;
    }
    // Reaction and program enter the map together, so a cancelled pick cannot leave half a change
    // behind.
    action.m_program = path;
    m_actions[static_cast<uint8_t>(row)] = action;
    // Redraws the rows so that the Run entry takes on the new path. SetActions assigns to
    // m_actions, so it is handed a separate copy.
    SetActions(ActionMap(m_actions));
}

void CSysLogOptions::OnDirButton(wxCommandEvent&)
{
    try
    {
        const wxString path = m_dirChooser ? m_dirChooser(this) : wxString();
        if (!path.empty())
            m_folder->ChangeValue(path);
    }
    catch (...)
    {
        m_message(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
    }
}

void CSysLogOptions::OnAutoSave(wxCommandEvent&)
{
    const bool on = m_save->GetValue();
    // Walks the sizer instead of naming controls, so a control added to this row follows the box
    // as well. The box is left out, since once disabled it could not be ticked again.
    for (wxSizerItem* item : m_saveRow->GetChildren())
        if (wxWindow* w = item->GetWindow())
            if (w != m_save)
                w->Enable(on);
}

void CSysLogOptions::OnAutoConfig(wxCommandEvent&)
{
    const bool on = m_autoConfig->GetValue();
    m_levelLabel->Enable(on);
    m_levelList->Enable(on);
}

void CSysLogOptions::SetPort(int port)
{
    // The text goes into the validator's string as well as the field; otherwise a later transfer
    // to the window would bring back the old string.
    m_portText = wxString::Format(wxS("%d"), port);
    m_port->ChangeValue(m_portText);
}

int CSysLogOptions::GetPort() const
{
    const int port = LeadingNumber(m_port->GetValue());
    // A result of 0 is replaced by 514, the standard syslog port, so 0 is never returned or saved.
    return port == 0 ? 514 : port;
}

void CSysLogOptions::SetSizeLimit(int mb)
{
    // Entries are compared by the number read from their text, the same way GetSizeLimit reads
    // them: 100 selects the entry "100", which later yields 100 again. A limit without an entry
    // leaves the selection as it was.
    for (unsigned i = 0; i < m_sizeList->GetCount(); ++i)
        if (LeadingNumber(m_sizeList->GetString(i)) == mb)
        {
            m_sizeList->SetSelection(static_cast<int>(i));
            return;
        }
}

int CSysLogOptions::GetSizeLimit() const
{
    return LeadingNumber(m_sizeList->GetValue());
}

wxString CSysLogOptions::GetLogDir() const
{
    return m_folder->GetValue();
}

int CSysLogOptions::GetLevel() const
{
    const int entry = m_levelList->GetSelection();
    // Returns the severity, 0 to 7, or -1 when nothing is selected.
    return entry >= 0 && entry < kLevelCount ? entry : -1;
}

void CSysLogOptions::LoadSettings(const CPropertyStorage& store)
{
    wxCommandEvent none;
    m_routerOnly->SetValue(store.GetBool("sl_rt_only_opt", false));
    SetActions(store.GetActions());
    m_macBlocks->SetValue(store.GetBool("sl_log_mac_blocks", false));
    m_save->SetValue(store.GetBool("sl_log_enable_autosave", false));
    // SetValue sent no event, so the row is enabled or disabled here; the same goes for
    // OnAutoConfig further down.
    OnAutoSave(none);
    m_folder->ChangeValue(store.GetSysLogDir());
    SetSizeLimit(store.GetInt("sl_log_file_limit", 0));
    SetPort(store.GetSysLogUDPPort());
    m_autoConfig->SetValue(store.GetBool("sl_log_autoconf", true));
    OnAutoConfig(none);
    const int level = store.GetInt("sl_log_autoconf_lvl", 4);
    // Without a stored level, 4 selects Warning. A stored 9 selects nothing, GetLevel then returns
    // -1, and SaveSettings writes 4 unless the user picks a level.
    m_levelList->SetSelection(level >= 0 && level < kLevelCount ? level : wxNOT_FOUND);
}

void CSysLogOptions::SaveSettings(CPropertyStorage& store) const
{
    store.SetBool("sl_rt_only_opt", m_routerOnly->GetValue());
    store.SetActions(GetStoredActions());
    store.SetBool("sl_log_mac_blocks", m_macBlocks->GetValue());
    store.SetBool("sl_log_enable_autosave", m_save->GetValue());
    store.SetString("sl_log_dir", GetLogDir());
    store.SetInt("sl_log_file_limit", GetSizeLimit());
    store.SetInt("sl_udp_port", GetPort());
    store.SetBool("sl_log_autoconf", m_autoConfig->GetValue());
    // A stored level outside the list selects nothing: the default then.
    const int level = GetLevel();
    store.SetInt("sl_log_autoconf_lvl", level >= 0 ? level : 4);
}

bool CSysLogOptions::Validate()
{
    // The order matters: if the port check fails, && skips wxPanel::Validate, and the field's own
    // validator does not run as well.
    return CheckPortField(m_port, m_message) && wxPanel::Validate();
}
