#pragma once

#include "core/propertystorage.h"

#include <wx/panel.h>
#include <wx/string.h>

#include <functional>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

// The "SysLog" options page: the syslog server's port, which messages it takes and keeps,
// the router's syslog set-up and the reactions to received messages. A passive page: the
// options dialog fills it from the settings and writes it back after OK.
class CSysLogOptions : public wxPanel
{
public:
    enum
    {
        ID_DIR_BUTTON = 7777,
        ID_AUTOSAVE = 7778,
        ID_AUTOCONFIG = 7779,
        ID_PATTERN = 8000, // 8000 to 8006
        ID_ACTION = 8100   // 8100 to 8106
    };
    static const int kRows = 7;

    typedef CPropertyStorage::ActionMap ActionMap;
    // A file or folder chosen by the user; empty when cancelled.
    typedef std::function<wxString(wxWindow* parent)> Chooser;
    typedef std::function<int(const wxString& text, const wxString& caption, long style)> MessageBox;

    explicit CSysLogOptions(wxWindow* parent);

    // The page's reactions; those with ids 0 to 6 are shown in their rows, the others are
    // kept unseen.
    void SetActions(const ActionMap& actions);
    // The page's reactions as edited, emptied patterns included.
    ActionMap GetActions() const { return m_actions; }
    // What OK stores: the reactions without those whose pattern is empty.
    ActionMap GetStoredActions() const;

    void SetPort(int port);
    // The leading number of the port field; 514 for none or 0.
    int GetPort() const;
    // Selects the size entry of mb megabytes ("Unlimited" is 0); no change for others.
    void SetSizeLimit(int mb);
    // The number of the size entry shown, 0 for "Unlimited".
    int GetSizeLimit() const;
    wxString GetLogDir() const;
    // The level chosen for the router; -1 when none is selected.
    int GetLevel() const;

    void OnAutoSave(wxCommandEvent& event);
    void OnAutoConfig(wxCommandEvent& event);

    // "sl_..." options and the reaction map in and out.
    void LoadSettings(const CPropertyStorage& store);
    void SaveSettings(CPropertyStorage& store) const;

    // The port must be 1 to 65535, else "Port value out of range!" and false.
    bool Validate() override;

    void SetFileChooser(Chooser chooser) { m_fileChooser = std::move(chooser); }
    void SetDirChooser(Chooser chooser) { m_dirChooser = std::move(chooser); }
    void SetMessageBox(MessageBox box) { m_message = std::move(box); }

    wxTextCtrl* GetPortField() const { return m_port; }
    wxCheckBox* GetRouterOnlyBox() const { return m_routerOnly; }
    wxCheckBox* GetMacBlocksBox() const { return m_macBlocks; }
    wxCheckBox* GetSaveBox() const { return m_save; }
    wxTextCtrl* GetSaveFolder() const { return m_folder; }
    wxButton* GetDirButton() const { return m_dirButton; }
    wxComboBox* GetSizeList() const { return m_sizeList; }
    wxCheckBox* GetAutoConfigBox() const { return m_autoConfig; }
    wxStaticText* GetLevelLabel() const { return m_levelLabel; }
    wxComboBox* GetLevelList() const { return m_levelList; }
    wxTextCtrl* GetPatternField(int row) const { return m_patterns[row]; }
    wxComboBox* GetActionList(int row) const { return m_actionLists[row]; }

private:
    void OnPattern(wxCommandEvent& event);
    void OnAction(wxCommandEvent& event);
    void OnDirButton(wxCommandEvent& event);
    CSysLogAction ActionOf(int row) const;
    void ShowRow(int row, const CSysLogAction& action);
    void ClearRow(int row);

    wxCheckBox* m_routerOnly;
    wxCheckBox* m_macBlocks;
    wxSizer* m_saveRow;
    wxCheckBox* m_save;
    wxTextCtrl* m_folder;
    wxButton* m_dirButton;
    wxComboBox* m_sizeList;
    ActionMap m_actions;
    wxTextCtrl* m_patterns[kRows];
    wxComboBox* m_actionLists[kRows];
    // The entry each action list showed before the user's last pick.
    int m_shown[kRows];
    wxString m_portText;
    wxTextCtrl* m_port;
    wxSizer* m_autoConfigRow;
    wxCheckBox* m_autoConfig;
    wxStaticText* m_levelLabel;
    wxComboBox* m_levelList;

    Chooser m_fileChooser;
    Chooser m_dirChooser;
    MessageBox m_message;
};
