#pragma once

#include "core/propertystorage.h"
#include "dialogs/advancedoptdlg.h"

#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;
class wxUpdateUIEvent;

// The "General" options page: start-up, interface language, the router optimisations,
// the router start-up script and the router programs and modules to remove. A passive
// page: the options dialog fills it from the settings and writes it back after OK.
class CGeneralOptions : public wxPanel
{
public:
    enum
    {
        ID_LANGUAGE = 12000,
        ID_NAT = 12001,
        ID_P2P = 12002,
        ID_TCP = 12003,
        ID_ICMP = 12004,
        ID_CUSTOM_RADIO = 12005,
        ID_CUSTOM = 12006,
        ID_SCRIPT = 12007,
        ID_SCRIPT_BROWSE = 12008,
        ID_WWW = 12009,
        ID_PROGRAMS = 12010,
        ID_MODULES = 12011
    };

    // The modal windows the page opens; tests answer them instead of a user.
    struct Dialogs
    {
        // A message box: the button pressed.
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // The start-up script chooser: the chosen path, empty when cancelled.
        std::function<wxString(wxWindow* parent)> chooseScript;
        // The list editor on a copy of a list: true with the edited list on OK.
        std::function<bool(std::vector<std::string>& items, const wxString& caption)> editList;
        // The custom settings dialog preset with a list: true with its values on OK.
        std::function<bool(CPropertyStorage::AdvancedList& list)> customSettings;
    };

    // natValues gives the router's NAT values to the custom settings dialog.
    explicit CGeneralOptions(wxWindow* parent, CAdvancedOptDlg::NatValues natValues = CAdvancedOptDlg::NatValues());

    // A hook left empty keeps the page's own window.
    void SetDialogs(const Dialogs& dialogs);

    // The stored values shown; the dependent controls follow.
    void LoadSettings(const CPropertyStorage& store);
    // Writes every value back. True when the language was changed (it is stored then):
    // the caller asks whether to restart.
    bool SaveSettings(CPropertyStorage& store);

    // Selects the language whose stored id is id (the first entry when none is) and keeps
    // the id.
    void SetLanguage(int id);
    int GetLanguage() const { return m_languageId; }

    wxString GetStartupScriptFile() const;
    CPropertyStorage::AdvancedList GetAdvancedOptions() const { return m_customList; }
    std::vector<std::string> GetProcList() const { return m_programList; }
    std::vector<std::string> GetModList() const { return m_moduleList; }

    wxCheckBox* GetAutostartBox() const { return m_autostart; }
    wxCheckBox* GetUpdateBox() const { return m_update; }
    wxComboBox* GetLanguageList() const { return m_language; }
    wxCheckBox* GetNatSizeBox() const { return m_natSize; }
    wxCheckBox* GetNatBox() const { return m_nat; }
    wxCheckBox* GetTcpBox() const { return m_tcp; }
    wxCheckBox* GetIcmpBox() const { return m_icmp; }
    wxRadioButton* GetDisabledRadio() const { return m_disabled; }
    wxRadioButton* GetP2PRadio() const { return m_p2p; }
    wxRadioButton* GetWWWRadio() const { return m_www; }
    wxRadioButton* GetCustomRadio() const { return m_customRadio; }
    wxButton* GetCustomButton() const { return m_customButton; }
    wxCheckBox* GetScriptBox() const { return m_script; }
    wxTextCtrl* GetScriptPath() const { return m_scriptPath; }
    wxButton* GetScriptButton() const { return m_scriptButton; }
    wxCheckBox* GetProgramsBox() const { return m_programs; }
    wxCheckBox* GetModulesBox() const { return m_modules; }
    wxButton* GetProgramsButton() const { return m_programsButton; }
    wxButton* GetModulesButton() const { return m_modulesButton; }

private:
    // Switches a radio of the group on, or off by switching "Disabled" on: GTK ignores
    // switching a radio button off.
    void SetRadio(wxRadioButton* radio, bool on);
    void OnLanguage(wxCommandEvent& event);
    void OnPreset(wxCommandEvent& event);
    void OnStartupScript(wxCommandEvent& event);
    void OnChooseScript(wxCommandEvent& event);
    void OnEditList(wxCommandEvent& event);
    void OnCustom(wxCommandEvent& event);
    void OnUpdateListButton(wxUpdateUIEvent& event);

    wxCheckBox* m_autostart;
    wxCheckBox* m_update;
    wxComboBox* m_language;
    wxCheckBox* m_natSize;
    wxCheckBox* m_nat;
    wxCheckBox* m_tcp;
    wxCheckBox* m_icmp;
    wxRadioButton* m_disabled;
    wxRadioButton* m_p2p;
    wxRadioButton* m_www;
    wxRadioButton* m_customRadio;
    wxButton* m_customButton;
    int m_languageId = 58;
    CPropertyStorage::AdvancedList m_customList;
    wxCheckBox* m_script;
    wxBoxSizer* m_scriptBox;
    wxTextCtrl* m_scriptPath;
    wxButton* m_scriptButton;
    wxCheckBox* m_programs;
    wxCheckBox* m_modules;
    wxButton* m_programsButton;
    wxButton* m_modulesButton;
    std::vector<std::string> m_programList;
    std::vector<std::string> m_moduleList;
    CAdvancedOptDlg::NatValues m_natValues;
    Dialogs m_dialogs;
};
