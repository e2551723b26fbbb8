#pragma once

#include "core/pingdata.h"

#include <wx/dialog.h>

#include <functional>

class wxChoice;
class wxColourPickerCtrl;
class wxSpinCtrl;
class wxTextCtrl;

// Edits one pinged host: address, interval, failures before the action, the action with
// its file, the graph colour and whether it is pinged at all.
class CPingDataDlg : public wxDialog
{
public:
    enum { ID_BROWSE = 9705, ID_PATH = 9706 };

    // Picks a file for the path; empty when none was chosen. Tests answer it.
    typedef std::function<wxString(wxWindow* parent)> FileChooser;

    CPingDataDlg(wxWindow* parent, const wxString& title, CPingData& data);

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // Whether OK may be pressed with what the fields hold.
    bool CanAccept() const;
    // The fields into the record.
    void Accept();

    wxTextCtrl* GetHostField() const { return m_host; }
    wxSpinCtrl* GetIntervalField() const { return m_interval; }
    wxSpinCtrl* GetCountField() const { return m_count; }
    wxChoice* GetActionChoice() const { return m_action; }
    wxTextCtrl* GetPathField() const { return m_path; }
    wxColourPickerCtrl* GetColourPicker() const { return m_colour; }
    wxChoice* GetStatusChoice() const { return m_status; }
    // The action of the selected item, 0 without a selection.
    int GetSelectedAction() const;

private:
    bool FileAction() const;
    void OnOk(wxCommandEvent& event);
    void OnUpdateOk(wxUpdateUIEvent& event);
    void OnUpdatePath(wxUpdateUIEvent& event);
    void OnBrowse(wxCommandEvent& event);

    CPingData& m_data;
    wxTextCtrl* m_host = nullptr;
    wxSpinCtrl* m_interval = nullptr;
    wxSpinCtrl* m_count = nullptr;
    wxChoice* m_action = nullptr;
    wxTextCtrl* m_path = nullptr;
    wxColourPickerCtrl* m_colour = nullptr;
    wxChoice* m_status = nullptr;
    FileChooser m_chooser;

    wxDECLARE_EVENT_TABLE();
};
