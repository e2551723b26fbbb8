#pragma once

#include <wx/panel.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class CPropertyStorage;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// The "Log" options page: saving the application log to daily files (folder and size
// limit), the interval of the status report and the pages that add a line to it. The
// page is disabled for good: it shows the stored values greyed, and the options dialog
// still fills it and writes it back after OK.
class CLogOptions : public wxPanel
{
public:
    enum
    {
        ID_CHOOSE_FOLDER = 5777,
        ID_SAVE_LOG = 5778,
        ID_INTERVAL = 5779
    };

    // What the page opens; tests answer them instead of a user.
    struct Hooks
    {
        // A message box: the button pressed.
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // The folder chooser titled title: the chosen folder, empty when cancelled.
        std::function<wxString(const wxString& title)> chooseFolder;
    };

    // The report lines in the order of their check boxes.
    enum StatusPage
    {
        STATUS_PERFORMANCE,
        STATUS_CONNECTIONS,
        STATUS_BANDWIDTH,
        STATUS_ACCESS,
        STATUS_ADSL,
        STATUS_WIRELESS,
        STATUS_COUNT
    };

    explicit CLogOptions(wxWindow* parent);

    // Columns of the status check boxes: three, or two when the widest of each of three
    // columns (row by row, in their order) need more than room together.
    static int StatusColumns(const std::vector<int>& widths, int room);

    // A hook left empty keeps the page's own dialog.
    void SetHooks(const Hooks& hooks);

    wxString GetLogDir() const;
    // Selects the first size whose leading number is mb ("Unlimited" is 0); no change
    // when there is none.
    void SetSizeLimit(int mb);
    // The leading number of the selected size, 0 for "Unlimited".
    int GetSizeLimit() const;
    // Selects the interval of these seconds; no change when there is none.
    void SetInterval(int seconds);
    // The seconds of the selected interval, -1 for "Disabled".
    int GetInterval() const;

    // The "applog_..." options in and out, in the order of the page.
    void LoadSettings(const CPropertyStorage& store);
    void SaveSettings(CPropertyStorage& store) const;

    wxCheckBox* GetSaveBox() const { return m_save; }
    wxTextCtrl* GetFolderText() const { return m_folder; }
    wxButton* GetFolderButton() const { return m_browse; }
    wxChoice* GetSizeList() const { return m_size; }
    wxChoice* GetIntervalList() const { return m_interval; }
    wxCheckBox* GetStatusBox(StatusPage page) const { return m_status[page]; }

private:
    void OnSaveLog(wxCommandEvent& event);
    void OnChooseFolder(wxCommandEvent& event);

    wxCheckBox* m_save;
    wxStaticText* m_saveToLabel;
    wxTextCtrl* m_folder;
    wxButton* m_browse;
    wxStaticText* m_sizeLabel;
    wxChoice* m_size;
    wxChoice* m_interval;
    wxCheckBox* m_status[STATUS_COUNT];
    Hooks m_hooks;
};
