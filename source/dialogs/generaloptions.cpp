#include "dialogs/generaloptions.h"

#include "core/localpc.h"
#include "platform/languagetable.h"
#include "ui/listselector.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <cstdint>

namespace
{
int ClientId(const wxComboBox* list, int index)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(index))));
}
} // namespace

CGeneralOptions::CGeneralOptions(wxWindow* parent, CAdvancedOptDlg::NatValues natValues)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      m_natValues(std::move(natValues))
{
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);

    auto* startup = new wxStaticBoxSizer(wxVERTICAL, this, _("Startup"));
    wxStaticBox* startupBox = startup->GetStaticBox();
    m_autostart = new wxCheckBox(startupBox, wxID_ANY, _("Start on system startup"));
    m_update = new wxCheckBox(startupBox, wxID_ANY, _("Check for updates"));
    startup->Add(m_autostart, 0, wxALL, 3);
    startup->Add(m_update, 0, wxALL, 3);
    grid->Add(startup, 1, wxEXPAND | wxALL, 5);

    auto* language = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Language"));
    m_language = new wxComboBox(language->GetStaticBox(), ID_LANGUAGE, wxS("OS Default"), wxDefaultPosition,
                                wxDefaultSize, 0, nullptr, wxCB_READONLY);
    for (const LanguageRow& row : InterfaceLanguages())
        if (IsStoredLanguageAvailable(row.storedId))
            m_language->Append(wxString::FromAscii(row.name), reinterpret_cast<void*>(intptr_t(row.storedId)));
    if (m_language->GetCount())
        m_language->SetSelection(0);
    language->Add(m_language, 1, wxALIGN_TOP | wxALL, 3);
    grid->Add(language, 1, wxEXPAND | wxALL, 5);

    auto* optimization = new wxStaticBoxSizer(wxVERTICAL, this, _("Optimization"));
    wxStaticBox* optBox = optimization->GetStaticBox();
    m_natSize = new wxCheckBox(optBox, wxID_ANY, _("NAT table size"));
    m_nat = new wxCheckBox(optBox, ID_NAT, _("NAT settings"));
    m_tcp = new wxCheckBox(optBox, ID_TCP, _("TCP"));
    m_icmp = new wxCheckBox(optBox, ID_ICMP, _("ICMP"));
    m_disabled = new wxRadioButton(optBox, wxID_ANY, _("Disabled"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_p2p = new wxRadioButton(optBox, ID_P2P, _("P2P networks"));
    m_www = new wxRadioButton(optBox, ID_WWW, _("WWW/FTP"));
    m_customRadio = new wxRadioButton(optBox, ID_CUSTOM_RADIO, wxString());
    m_customButton = new wxButton(optBox, ID_CUSTOM, _("Custom"));
    m_disabled->SetValue(true);
    for (wxWindow* w : {static_cast<wxWindow*>(m_natSize), static_cast<wxWindow*>(m_nat),
                        static_cast<wxWindow*>(m_tcp), static_cast<wxWindow*>(m_icmp)})
        optimization->Add(w, 0, wxALL, 3);
    optimization->Add(new wxStaticLine(optBox), 0, wxEXPAND | wxALL, 3);
    for (wxWindow* w : {static_cast<wxWindow*>(m_disabled), static_cast<wxWindow*>(m_p2p),
                        static_cast<wxWindow*>(m_www)})
        optimization->Add(w, 0, wxALL, 3);
    auto* customRow = new wxBoxSizer(wxHORIZONTAL);
    customRow->Add(m_customRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    customRow->Add(m_customButton, 0, wxALIGN_CENTER_VERTICAL);
    optimization->Add(customRow, 0, wxALL, 3);
    grid->Add(optimization, 1, wxEXPAND | wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* script = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Router Startup Script"));
    m_scriptBox = script;
    wxStaticBox* scriptBox = script->GetStaticBox();
    m_script = new wxCheckBox(scriptBox, ID_SCRIPT, wxString());
    m_scriptPath = new wxTextCtrl(scriptBox, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, -1));
    m_scriptButton = new wxButton(scriptBox, ID_SCRIPT_BROWSE, wxS("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    script->Add(m_script, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // 100 pixels at least; a wider page gives the path the room
    script->Add(m_scriptPath, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    script->Add(m_scriptButton, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(script, 0, wxEXPAND | wxBOTTOM, 5);

    auto* memory = new wxStaticBoxSizer(wxVERTICAL, this, _("Memory"));
    wxStaticBox* memoryBox = memory->GetStaticBox();
    auto* lists = new wxFlexGridSizer(2, 2, 3, 3);
    lists->AddGrowableCol(0);
    m_programs = new wxCheckBox(memoryBox, wxID_ANY, _("Unload unused programs"));
    m_programsButton = new wxButton(memoryBox, ID_PROGRAMS, wxS("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_modules = new wxCheckBox(memoryBox, wxID_ANY, _("Unload unused kernel modules"));
    m_modulesButton = new wxButton(memoryBox, ID_MODULES, wxS("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    lists->Add(m_programs, 0, wxALIGN_CENTER_VERTICAL);
    lists->Add(m_programsButton, 0, wxALIGN_CENTER_VERTICAL);
    lists->Add(m_modules, 0, wxALIGN_CENTER_VERTICAL);
    lists->Add(m_modulesButton, 0, wxALIGN_CENTER_VERTICAL);
    memory->Add(lists, 0, wxEXPAND | wxALL, 3);
    column->Add(memory, 0, wxEXPAND);
    grid->Add(column, 1, wxEXPAND | wxALL, 5);

    SetSizer(grid);

    // Switched in the main window only; their values are still loaded and saved.
    for (wxWindow* w : {static_cast<wxWindow*>(m_customRadio), static_cast<wxWindow*>(m_customButton),
                        static_cast<wxWindow*>(m_script), static_cast<wxWindow*>(m_programs),
                        static_cast<wxWindow*>(m_modules)})
        w->Disable();
    wxCommandEvent none;
    OnStartupScript(none);

    m_dialogs.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    m_dialogs.chooseScript = [](wxWindow* owner) {
        wxFileDialog dialog(owner, _("Choose a file"), wxString(), wxS("startupscript.sh"), wxS("*.*"),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, wxS("filedlg"));
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
    };
    m_dialogs.editList = [](std::vector<std::string>& items, const wxString& caption) {
        CListSelector editor(items, caption);
        if (editor.ShowModal() != wxID_OK)
            return false;
        items = editor.GetItems();
        return true;
    };
    m_dialogs.customSettings = [this](CPropertyStorage::AdvancedList& list) {
        CAdvancedOptDlg dialog(this, m_natValues);
        dialog.SetValues(list);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        list = dialog.GetValues();
        return true;
    };

    // One event per input: the list's selection, the check boxes' clicks.
    Bind(wxEVT_COMBOBOX, &CGeneralOptions::OnLanguage, this, ID_LANGUAGE);
    Bind(wxEVT_CHECKBOX, &CGeneralOptions::OnPreset, this, ID_NAT);
    Bind(wxEVT_CHECKBOX, &CGeneralOptions::OnPreset, this, ID_TCP);
    Bind(wxEVT_CHECKBOX, &CGeneralOptions::OnPreset, this, ID_ICMP);
    Bind(wxEVT_CHECKBOX, &CGeneralOptions::OnStartupScript, this, ID_SCRIPT);
    Bind(wxEVT_BUTTON, &CGeneralOptions::OnChooseScript, this, ID_SCRIPT_BROWSE);
    Bind(wxEVT_BUTTON, &CGeneralOptions::OnEditList, this, ID_PROGRAMS);
    Bind(wxEVT_BUTTON, &CGeneralOptions::OnEditList, this, ID_MODULES);
    Bind(wxEVT_BUTTON, &CGeneralOptions::OnCustom, this, ID_CUSTOM);
    Bind(wxEVT_UPDATE_UI, &CGeneralOptions::OnUpdateListButton, this, ID_PROGRAMS);
    Bind(wxEVT_UPDATE_UI, &CGeneralOptions::OnUpdateListButton, this, ID_MODULES);
}

void CGeneralOptions::SetDialogs(const Dialogs& dialogs)
{
    if (dialogs.message)
        m_dialogs.message = dialogs.message;
    if (dialogs.chooseScript)
        m_dialogs.chooseScript = dialogs.chooseScript;
    if (dialogs.editList)
        m_dialogs.editList = dialogs.editList;
    if (dialogs.customSettings)
        m_dialogs.customSettings = dialogs.customSettings;
}

void CGeneralOptions::LoadSettings(const CPropertyStorage& store)
{
    m_autostart->SetValue(IsAutostartEnabled());
    m_update->SetValue(store.GetBool("gui_check_upd", true));
    int language = store.GetLanguage();
    if (!IsStoredLanguageAvailable(language))
        language = 0;
    SetLanguage(language);
    m_nat->SetValue(store.GetBool("e_nat_opt", false));
    m_natSize->SetValue(store.GetNATSizeOpt());
    SetRadio(m_p2p, store.GetP2POpt());
    SetRadio(m_www, store.GetWWWOpt());
    m_tcp->SetValue(store.GetBool("e_tcp_opt", false));
    m_icmp->SetValue(store.GetBool("e_icmp_opt", false));
    SetRadio(m_customRadio, store.GetAdvancedOpt());
    m_customList = store.GetAdvancedList();
    m_script->SetValue(store.GetStartupScriptOpt());
    wxCommandEvent none;
    OnStartupScript(none);
    m_scriptPath->ChangeValue(store.GetStartupScriptFile());
    m_programs->SetValue(store.GetProcKill());
    m_programList = store.GetProcList();
    m_modules->SetValue(store.GetBool("e_mod_unload", true));
    m_moduleList = store.GetModList();
}

bool CGeneralOptions::SaveSettings(CPropertyStorage& store)
{
    SetAutostart(m_autostart->GetValue());
    store.SetBool("gui_check_upd", m_update->GetValue());
    store.SetBool("e_nat_opt", m_nat->GetValue());
    store.SetBool("e_nat_sz_opt", m_natSize->GetValue());
    store.SetBool("e_p2p_opt", m_p2p->GetValue());
    store.SetBool("e_www_opt", m_www->GetValue());
    store.SetBool("e_tcp_opt", m_tcp->GetValue());
    store.SetBool("e_icmp_opt", m_icmp->GetValue());
    store.SetBool("e_advanced_opt", m_customRadio->GetValue());
    store.SaveAdvancedList(m_customList);
    const bool languageChanged = m_languageId != store.GetLanguage();
    if (languageChanged)
        store.SetLanguage(m_languageId);
    store.SetBool("e_startup_script_opt", m_script->GetValue());
    store.SetString("e_startup_script_file", GetStartupScriptFile());
    store.SetBool("e_proc_kill", m_programs->GetValue());
    store.SetList("proc_list", m_programList);
    store.SetBool("e_mod_unload", m_modules->GetValue());
    store.SetList("mod_list", m_moduleList);
    return languageChanged;
}

void CGeneralOptions::SetLanguage(int id)
{
    m_languageId = id;
    const int count = static_cast<int>(m_language->GetCount());
    for (int i = 0; i < count; ++i)
        if (ClientId(m_language, i) == id)
        {
            m_language->SetSelection(i);
            return;
        }
    if (count)
        m_language->SetSelection(0);
}

wxString CGeneralOptions::GetStartupScriptFile() const
{
    return m_scriptPath->GetValue();
}

void CGeneralOptions::SetRadio(wxRadioButton* radio, bool on)
{
    if (on)
        radio->SetValue(true);
    else if (radio->GetValue())
        m_disabled->SetValue(true);
}

void CGeneralOptions::OnLanguage(wxCommandEvent&)
{
    const int selection = m_language->GetSelection();
    if (selection != wxNOT_FOUND)
        m_languageId = ClientId(m_language, selection);
}

void CGeneralOptions::OnPreset(wxCommandEvent&)
{
    if (m_nat->GetValue() || m_p2p->GetValue() || m_tcp->GetValue() || m_icmp->GetValue())
        SetRadio(m_customRadio, false);
}

void CGeneralOptions::OnStartupScript(wxCommandEvent&)
{
    const bool on = m_script->GetValue();
    m_scriptPath->Enable(on);
    m_scriptButton->Enable(on);
}

void CGeneralOptions::OnChooseScript(wxCommandEvent&)
{
    try
    {
        const wxString path = m_dialogs.chooseScript(this);
        if (!path.empty())
            m_scriptPath->ChangeValue(path);
    }
    catch (...)
    {
        m_dialogs.message(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
    }
}

void CGeneralOptions::OnEditList(wxCommandEvent& event)
{
    const bool programs = event.GetId() == ID_PROGRAMS;
    std::vector<std::string> items = programs ? m_programList : m_moduleList;
    if (!m_dialogs.editList(items, programs ? _("Unused programs list") : _("Unused kernel modules list")))
        return;
    (programs ? m_programList : m_moduleList) = items;
}

void CGeneralOptions::OnCustom(wxCommandEvent&)
{
    CPropertyStorage::AdvancedList list = m_customList;
    if (m_dialogs.customSettings(list))
        m_customList = list;
}

void CGeneralOptions::OnUpdateListButton(wxUpdateUIEvent& event)
{
    event.Enable((event.GetId() == ID_PROGRAMS ? m_programs : m_modules)->GetValue());
}
