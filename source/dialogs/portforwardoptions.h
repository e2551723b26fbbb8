#pragma once

#include <wx/panel.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CListSelectorPanel;
class CPropertyStorage;
class wxRadioButton;
class wxTextCtrl;

// The "P. Forward" options page: the lowest local port of automatic TCP forwarding and
// which listening programs qualify, only those of the allow list or all but those of the
// block list. A passive page: the options dialog fills it from the settings and writes it
// back after OK.
class CPortForwardOptions : public wxPanel
{
public:
    enum
    {
        ID_MINIMAL_PORT = 15600,
        ID_LISTED_ONLY = 13572,
        ID_ALL_EXCEPT_LISTED = 13573
    };

    // A message box: the button pressed.
    using MessageBox = std::function<int(const wxString& text, const wxString& caption, long style)>;

    explicit CPortForwardOptions(wxWindow* parent);

    // Shows the port in decimal.
    void SetMinimalPort(unsigned port);
    // What is stored for a minimal-port text: its leading decimal number (blanks before it
    // allowed), 1024 without one or when it overflows, at most 65535.
    static uint16_t MinimalPortFromText(const wxString& text);

    // The caption of a list as two lines broken at the blank that keeps the wider one
    // narrowest, when it is wider than room on one; width measures a line.
    static wxString CaptionLines(const wxString& text, int room, const std::function<int(const wxString&)>& width);

    void GetAllowList(std::vector<std::string>& items);
    void GetBlockList(std::vector<std::string>& items);

    // "pf_auto_st", "pf_allow_policy", "pf_allow", "pf_block_policy", "pf_block" in and
    // out, in this order.
    void LoadSettings(const CPropertyStorage& store);
    void SaveSettings(CPropertyStorage& store);

    // At OK: a port from 1 to 65535, otherwise "Port value out of range!" and false.
    bool Validate() override;
    // Replaces the message box of Validate (by default wxMessageBox).
    void SetMessageBox(MessageBox message);

    wxTextCtrl* GetMinimalPortText() const { return m_port; }
    wxRadioButton* GetListedOnlyRadio() const { return m_listedOnly; }
    wxRadioButton* GetAllExceptListedRadio() const { return m_allExcept; }
    CListSelectorPanel* GetAllowPanel() const { return m_allow; }
    CListSelectorPanel* GetBlockPanel() const { return m_block; }

private:
    void OnListedOnlyPolicy(wxCommandEvent& event);
    void OnAllExceptListedPolicy(wxCommandEvent& event);

    wxTextCtrl* m_port;
    wxString m_portText;
    CListSelectorPanel* m_allow;
    CListSelectorPanel* m_block;
    wxRadioButton* m_listedOnly;
    wxRadioButton* m_allExcept;
    MessageBox m_message;
};
