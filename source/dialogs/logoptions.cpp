/*
 * Shows and edits the application log options: whether and where the log is saved, its size limit,
 * the status interval and the status lines to include. LoadSettings copies the store into the
 * controls and SaveSettings copies them back, so the controls themselves hold the state between
 * the two. The size limit is read back from the text of the selected entry, the interval from a
 * number attached to its entry. The constructor ends by disabling the page, which blocks user
 * input but not these two methods.
 */
#include "dialogs/logoptions.h"

#include "core/propertystorage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace
{
// Limits in megabytes. The text is also the value: SizeOf turns the entry back into the number
// that is stored, so an entry must stay a plain number.
const char* const kSizes[] = {"1", "10", "50", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1024"};

struct Interval
{
    const char* text;
    int seconds;
};
// wxTRANSLATE only marks the text for the message catalogue; the constructor translates it when it
// fills the list. The seconds are what is stored, with -1 for no status report.
const Interval kIntervals[] = {
    {wxTRANSLATE("Disabled"), -1},
    {wxTRANSLATE("10 minutes"), 600},
    {wxTRANSLATE("30 minutes"), 1800},
    {wxTRANSLATE("Hour"), 3600},
};

struct StatusLine
{
    const char* label;
    const char* key;
};
// Row i gives the label and the storage key of m_status[i], so the rows must keep the order of the
// StatusPage enum. A swapped row would tie a check box to another page's option.
const StatusLine kStatus[CLogOptions::STATUS_COUNT] = {
    {wxTRANSLATE("Perfomance"), "applog_perf_enbl"}, {wxTRANSLATE("Connections"), "applog_conn_enbl"},
    {wxTRANSLATE("Bandwidth"), "applog_bndw_enbl"},  {wxTRANSLATE("Access"), "applog_acc_enbl"},
    {wxTRANSLATE("ADSL"), "applog_adsl_enbl"},       {wxTRANSLATE("Wireless"), "applog_wrlss_enbl"},
};

// Room for the status check boxes: the dialog's page less the borders of the group.
const int kStatusRoom = 440;
const int kStatusBorder = 5;

// The leading decimal number of a size entry; "Unlimited" gives 0.
int SizeOf(const wxString& text)
{
    // ToLong succeeds only when the whole text is a number. "Unlimited", translated or not, and
    // the empty text of a list without a selection therefore both come out as 0.
    long value = 0;
    return text.ToLong(&value) ? static_cast<int>(value) : 0;
}
} // namespace

CLogOptions::CLogOptions(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel"))
{
    // The page's own dialogs are installed first, so both hooks are callable even if SetHooks is
    // never called or replaces just one of them.
    m_hooks.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    m_hooks.chooseFolder = [this](const wxString& title) {
        wxDirDialog dialog(this, title, wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition,
                           wxDefaultSize, wxS("wxDirCtrl"));
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
    };

    auto* saveRow = new wxBoxSizer(wxHORIZONTAL);
    m_save = new wxCheckBox(this, ID_SAVE_LOG, wxEmptyString);
    m_saveToLabel = new wxStaticText(this, wxID_ANY, _("Save to:"));
    m_folder = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(100, -1));
    m_browse = new wxButton(this, ID_CHOOSE_FOLDER, wxS("..."), wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT | wxBORDER_NONE);
    m_sizeLabel = new wxStaticText(this, wxID_ANY, _("Size Limit(Mbyte):"));
    m_size = new wxChoice(this, wxID_ANY);
    m_size->Append(_("Unlimited"));
    for (const char* size : kSizes)
        m_size->Append(wxString::FromAscii(size));
    // Entry 0 is "Unlimited", the selection that stays when SetSizeLimit finds no match.
    m_size->SetSelection(0);
    saveRow->Add(m_save, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    saveRow->Add(m_saveToLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    saveRow->Add(m_folder, 0, wxALIGN_CENTER_VERTICAL);
    saveRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    saveRow->Add(m_sizeLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    saveRow->Add(m_size, 0, wxALIGN_CENTER_VERTICAL);

    auto* status = new wxStaticBoxSizer(wxVERTICAL, this, _("Status Log"));
    wxStaticBox* frame = status->GetStaticBox();
    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(new wxStaticText(frame, wxID_ANY, _("Log status every:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                     5);
    // The controls of the group are created as children of its static box, not of the page. Each
    // interval's seconds travel in the entry's untyped client data as a pointer-sized integer, so
    // nothing is allocated or has to be freed; GetInterval and SetInterval cast it back.
    m_interval = new wxChoice(frame, ID_INTERVAL, wxDefaultPosition, wxSize(150, -1));
    for (const Interval& interval : kIntervals)
        m_interval->Append(wxGetTranslation(interval.text),
                           reinterpret_cast<void*>(static_cast<intptr_t>(interval.seconds)));
    m_interval->SetSelection(0);
    intervalRow->Add(m_interval, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    status->Add(intervalRow);
    std::vector<int> widths;
    for (int i = 0; i < STATUS_COUNT; ++i)
    {
        m_status[i] = new wxCheckBox(frame, wxID_ANY, wxGetTranslation(kStatus[i].label));
        // The border is added on both sides because the boxes go into the grid with wxALL.
        widths.push_back(m_status[i]->GetBestSize().x + 2 * kStatusBorder);
    }
    const int columns = StatusColumns(widths, kStatusRoom);
    // Three rows hold the six boxes with three columns as well as with two, where they fill the
    // grid exactly. A seventh box would need another row in the two-column case.
    auto* pages = new wxFlexGridSizer(3, columns, 0, 0);
    for (wxCheckBox* box : m_status)
        pages->Add(box, 0, wxALL, kStatusBorder);
    status->Add(pages);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(saveRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    top->Add(status, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    SetSizer(top);

    Bind(wxEVT_CHECKBOX, &CLogOptions::OnSaveLog, this, ID_SAVE_LOG);
    Bind(wxEVT_BUTTON, &CLogOptions::OnChooseFolder, this, ID_CHOOSE_FOLDER);
    // Disabling the panel greys its children too, whatever their own enabled state, so OnSaveLog
    // can still switch single controls without making them usable.
    Disable();
}

int CLogOptions::StatusColumns(const std::vector<int>& widths, int room)
{
    std::vector<int> widest(3, 0);
    // Box i lands in column i % 3, because the grid fills row by row. Widths 100, 200, 150, 120,
    // 90, 160 give columns of 120, 200 and 160; their sum of 480 exceeds a room of 440, so the
    // result is 2. With fewer than three widths the unused columns count as 0.
    for (size_t i = 0; i < widths.size(); ++i)
        widest[i % 3] = std::max(widest[i % 3], widths[i]);
    return widest[0] + widest[1] + widest[2] <= room ? 3 : 2;
}

void CLogOptions::SetHooks(const Hooks& hooks)
{
    if (hooks.message)
        m_hooks.message = hooks.message;
    if (hooks.chooseFolder)
        m_hooks.chooseFolder = hooks.chooseFolder;
}

wxString CLogOptions::GetLogDir() const
{
    return m_folder->GetValue();
}

void CLogOptions::SetSizeLimit(int mb)
{
    for (unsigned i = 0; i < m_size->GetCount(); ++i)
    {
        // Entries are compared by number, so the search does not depend on the language of
        // "Unlimited".
        if (SizeOf(m_size->GetString(i)) == mb)
        {
            m_size->SetSelection(static_cast<int>(i));
            return;
        }
    }
}

int CLogOptions::GetSizeLimit() const
{
    return SizeOf(m_size->GetStringSelection());
}

void CLogOptions::SetInterval(int seconds)
{
    for (unsigned i = 0; i < m_interval->GetCount(); ++i)
    {
        if (reinterpret_cast<intptr_t>(m_interval->GetClientData(i)) == seconds)
        {
            m_interval->SetSelection(static_cast<int>(i));
            return;
        }
    }
}

int CLogOptions::GetInterval() const
{
    const int selected = m_interval->GetSelection();
    // Without a selection there is no client data to read; -1 is the same value as "Disabled".
    if (selected == wxNOT_FOUND)
        return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(m_interval->GetClientData(static_cast<unsigned>(selected))));
}

void CLogOptions::LoadSettings(const CPropertyStorage& store)
{
    m_save->SetValue(store.GetBool("applog_save_enbl", false));
    // SetValue sends no check box event, so the handler is called by hand to bring the dependent
    // controls in line with the loaded state. It ignores its argument, so an empty event will do.
    wxCommandEvent none;
    OnSaveLog(none);
    m_folder->ChangeValue(store.GetAppLogSaveFile());
    SetSizeLimit(store.GetInt("applog_save_lim", 0));
    SetInterval(store.GetInt("applog_int", -1));
    for (int i = 0; i < STATUS_COUNT; ++i)
        m_status[i]->SetValue(store.GetBool(kStatus[i].key, false));
}

void CLogOptions::SaveSettings(CPropertyStorage& store) const
{
    store.SetBool("applog_save_enbl", m_save->GetValue());
    store.SetString("applog_save_flnm", GetLogDir());
    // The number is stored, not the list position, so sizes can be added or reordered without
    // changing the meaning of stored settings.
    store.SetInt("applog_save_lim", GetSizeLimit());
    store.SetInt("applog_int", GetInterval());
    for (int i = 0; i < STATUS_COUNT; ++i)
        store.SetBool(kStatus[i].key, m_status[i]->GetValue());
}

void CLogOptions::OnSaveLog(wxCommandEvent&)
{
    // The check box itself is not in the list, since it has to stay available to switch the others
    // on again. The casts give the braced list one element type, which the loop needs.
    const bool on = m_save->GetValue();
    for (wxWindow* window : {static_cast<wxWindow*>(m_saveToLabel), static_cast<wxWindow*>(m_folder),
                             static_cast<wxWindow*>(m_browse), static_cast<wxWindow*>(m_sizeLabel),
                             static_cast<wxWindow*>(m_size)})
        window->Enable(on);
}

void CLogOptions::OnChooseFolder(wxCommandEvent&)
{
    try
    {
        const wxString path = m_hooks.chooseFolder(_("Choose directory to save log files"));
        // An empty path means the chooser was cancelled, and the folder already entered stays.
        if (!path.empty())
            m_folder->ChangeValue(path);
    }
    catch (...)
    {
        // Whatever the chooser throws ends here in a message, so no exception leaves the event
        // handler and the folder field keeps its text.
        m_hooks.message(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
    }
}
