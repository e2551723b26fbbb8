/*
 * Builds the options dialog around a tree book and carries values between its pages and the
 * settings store. The constructor only prepares icons and hooks; Create makes the window, then
 * adds and fills the pages, and SaveData writes them back. Threshold pages are kept in
 * m_thresholds and the others in m_pages, and a page whose filling failed is passed over when
 * saving, so its stored values stay. A page's position ties everything together: it gives the
 * place in the book, the icon and the order of saving.
 */
#include "dialogs/propertydlg.h"

#include "core/propertystorage.h"
#include "dialogs/generaloptions.h"
#include "dialogs/levelchooser.h"
#include "dialogs/logoptions.h"
#include "dialogs/notifyoptions.h"
#include "dialogs/portforwardoptions.h"
#include "dialogs/reactionchooser.h"
#include "dialogs/scheduleroptions.h"
#include "dialogs/syslogoptions.h"
#include "logic/resourcenames.h"
#include "ui/iappservices.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/imagbmp.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>
#include <string>

// Indexed by page position, as is kIconIndex, which selects the image inside each icon file; the
// two tables must stay in step.
const char* const CPropertyDlg::kIconFiles[10] = {
    "general_options.ico", "nat_options.ico",    "mem_options.ico",   "route_options.ico", "cpu_options.ico",
    "syslog_options.ico",  "notify_options.ico", "sched_options.ico", "log_options.ico",   "options_pfrwrd.ico",
};
const int CPropertyDlg::kIconIndex[10] = {5, 5, 9, 5, 9, 5, 5, 5, 5, 5};

namespace
{
const int kIconSize = 24;

// The caller passes the function name, so the log record names the failed step and not this
// helper. The text goes through "%s" so that a percent sign in it is not taken as a format.
void LogFailure(const char* function, const wxString& text)
{
    wxLogger(wxLOG_Error, "propertydlg", __LINE__, function, wxLOG_COMPONENT).Log(wxS("%s"), text);
}

// Gives a stock picture when the file is absent or has no image of that index, so a missing icon
// does not shift the later ones in the image list. wxLogNull keeps a failed read from raising log
// messages.
wxBitmap LoadIcon(const wxString& file, int index)
{
    wxLogNull quiet;
    wxImage image;
    if (wxFileName::FileExists(file) && image.LoadFile(file, wxBITMAP_TYPE_ICO, index) && image.IsOk())
    {
        if (image.GetWidth() != kIconSize || image.GetHeight() != kIconSize)
            image.Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH);
        return wxBitmap(image);
    }
    return wxArtProvider::GetBitmap(wxART_NEW, wxART_OTHER, wxSize(kIconSize, kIconSize));
}
} // namespace

// Extra styles are set here, before Create, because the context-help style must be present when
// the window is made. Recursive validation is needed since the pages are children of the book and
// not of the dialog itself.
CPropertyDlg::CPropertyDlg(CPropertyStorage* store, const wxString& imagesDir)
    : m_images(new wxImageList(kIconSize, kIconSize, true, 10)), m_store(store)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY | wxDIALOG_EX_CONTEXTHELP);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxImage::AddHandler(new wxICOHandler);
    // Images are added in position order, so that image i belongs to position i; InsertPage relies
    // on this when it passes the position as the image number.
    for (int i = 0; i < 10; ++i)
        m_images->Add(LoadIcon(imagesDir + wxString::FromAscii(kIconFiles[i]), kIconIndex[i]));
    m_message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    // Does nothing when the application object does not offer IAppServices.
    m_help = [](const wxString& topic) {
        if (auto* app = dynamic_cast<IAppServices*>(wxTheApp))
            app->ShowHelp(topic);
    };
}

// SetImageList leaves ownership of the list with this class. The book outlives this body, as the
// base class destroys it later, so it is detached from the list before the list is deleted. There
// is no book if Create was never called.
CPropertyDlg::~CPropertyDlg()
{
    if (GetBookCtrl())
        GetBookCtrl()->SetImageList(nullptr);
    delete m_images;
}

// The sheet style is set before the base Create, which makes the book control of that kind. Once
// the window exists the result is true even if building the pages throws: the error is logged and
// the dialog keeps the pages added so far.
bool CPropertyDlg::Create(cPanelType page, const wxString& title, const wxString& name)
{
    SetSheetStyle(wxPROPSHEET_TREEBOOK);
    if (!wxPropertySheetDialog::Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                                       wxCAPTION | wxCLOSE_BOX | wxFRAME_NO_TASKBAR, name))
        return false;
    Bind(wxEVT_HELP, &CPropertyDlg::OnHelp, this, wxID_ANY);
    Bind(wxEVT_BUTTON, &CPropertyDlg::OnHelpButton, this, wxID_HELP);
    try
    {
        CreateButtons(wxOK | wxCANCEL | wxHELP);
        wxBookCtrlBase* book = GetBookCtrl();
        book->SetImageList(m_images);
        // SaveSettings of the General page reports whether the restart question is due; a refusal
        // leaves the flag as it was.
        m_general = AddOptionsPage(new CGeneralOptions(book, m_natValues), _("General"), 0, "GeneralPageData",
                                   [this](CGeneralOptions& p, CPropertyStorage& store, bool& restart) {
                                       if (p.SaveSettings(store) && AskRestart())
                                           restart = true;
                                   });

        // The panel type's number doubles as the page position. FillPage handles its own
        // exceptions, so the page is inserted even when its controls could not be filled.
        for (cPanelType type : {PROP_NAT, PROP_MEMORY, PROP_ROUTING, PROP_CPU})
        {
            auto* panel = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                                      wxS("panel"));
            FillPage(panel, type, type == PROP_NAT);
            InsertPage(panel, GetPropertyName(type), type, type == page);
        }

        m_sysLog = AddOptionsPage(new CSysLogOptions(book), _("SysLog"), 5, "SysLogPageData");
        m_notify = AddOptionsPage(new CNotifyOptions(book), _("Notification"), 6, "NotifyPageData");
        // The pages from here on have no load name, so a failing load ends the building: if the
        // Scheduler page throws, m_scheduler stays null and the Log and "P. Forward" pages are not
        // added.
        m_scheduler = AddOptionsPage(new CSchedulerOptions(book), _("Scheduler"), 7);
        m_log = AddOptionsPage(new CLogOptions(book), _("Log"), 8);
        m_portForward = AddOptionsPage(new CPortForwardOptions(book), _("P. Forward"), 9);

        LayoutDialog(wxBOTH);
    }
    catch (...)
    {
        LogFailure("CPropertyDlg::Create", _("Can't create general options dialog"));
    }
    return true;
}

// The index is the number of pages with a smaller position: with 0, 5 and 7 in the book, position
// 6 goes to index 2. This keeps the book sorted in whatever order pages are added. m_positions
// gets the same insertion as the book, and GetPagePosition and FindPage depend on the two
// matching.
void CPropertyDlg::InsertPage(wxWindow* page, const wxString& title, int position, bool select)
{
    const auto at = std::count_if(m_positions.begin(), m_positions.end(), [position](int p) { return p < position; });
    m_positions.insert(m_positions.begin() + at, position);
    GetBookCtrl()->InsertPage(static_cast<size_t>(at), page, title, select, position);
}

// The entry is added as not loaded and marked only after load returns, so an exception on either
// path leaves it out of SaveData. It is addressed by index because a reference would dangle if the
// vector grew.
void CPropertyDlg::AddLoadedPage(int position, wxWindow* page, const std::function<void()>& load,
                                 std::function<void(CPropertyStorage&, bool&)> save, const char* loadName)
{
    m_pages.push_back(COptionsPage{position, page, false, std::move(save)});
    const size_t entry = m_pages.size() - 1;
    if (!loadName)
    {
        load();
        m_pages[entry].loaded = true;
        return;
    }
    try
    {
        load();
        m_pages[entry].loaded = true;
    }
    catch (...)
    {
        // Makes up the name for the log, such as "CPropertyDlg::LoadGeneralPageData".
        const std::string function = std::string("CPropertyDlg::Load") + loadName;
        LogFailure(function.c_str(), wxString::Format(_("Can't load %s"), wxString::FromAscii(loadName)));
    }
}

// Reads the stored record first and builds the controls from it. An exception is logged here and
// goes no further, so the remaining pages are still built.
void CPropertyDlg::FillPage(wxPanel* panel, cPanelType type, bool repair)
{
    try
    {
        CProperty property;
        m_store->GetProperty(type, property);

        auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
        auto* levelBox = new wxStaticBoxSizer(
            new wxStaticBox(panel, wxID_ANY, _("Threshold"), wxDefaultPosition, wxDefaultSize, 0, wxS("groupBox")),
            wxVERTICAL);
        auto* levels = new CLevelChooser(levelBox->GetStaticBox());
        levelBox->Add(levels, 1, wxEXPAND | wxALL, 5);
        auto* reactionBox = new wxStaticBoxSizer(
            new wxStaticBox(panel, wxID_ANY, _("Reaction"), wxDefaultPosition, wxDefaultSize, 0, wxS("groupBox")),
            wxVERTICAL);
        auto* reactions = new CReactionChooser(reactionBox->GetStaticBox(), type);
        reactionBox->Add(reactions, 1, wxEXPAND | wxALL, 5);
        grid->Add(levelBox, 1, wxEXPAND | wxALL, 5);
        grid->Add(reactionBox, 1, wxEXPAND | wxALL, 5);
        panel->SetSizer(grid);

        levels->SetLevels(property.m_warnLevel, property.m_alarmLevel);
        reactions->SetReactions(property.m_warnReaction, property.m_alarmReaction);
        reactions->SetScripts(property.m_warnScript, property.m_alarmScript);

        // Stays null on pages without the repair option; SaveData tests for that.
        wxCheckBox* check = nullptr;
        if (repair)
        {
            // xgettext:no-c-format
            check = new wxCheckBox(panel, wxID_ANY, _("Reboot or repair if leaked more than 100% of table"),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, wxS("check"));
            check->SetValue(property.m_repair);
            grid->Add(check, 0, wxALL, 5);
        }
        // Registered last, when all controls hold their values. A page that failed earlier has no
        // entry, so SaveData does not touch its record.
        m_thresholds.push_back(CThresholdPage{type, levels, reactions, check});
    }
    catch (...)
    {
        LogFailure("CPropertyDlg::FillPage", wxString::Format(_("Can't load Page %d"), static_cast<int>(type)));
    }
}

// Writes the threshold records first, then the other pages. Nothing is validated here, so the
// dialog's validation has to come before. The restart pointer may be null.
void CPropertyDlg::SaveData(bool* restart)
{
    bool again = false;
    for (const CThresholdPage& t : m_thresholds)
    {
        // The stored record first, so what the page does not edit survives.
        CProperty property;
        m_store->GetProperty(t.type, property);
        property.m_warnLevel = t.levels->GetWarningLevel();
        property.m_alarmLevel = t.levels->GetAlarmLevel();
        property.m_warnReaction = t.reactions->GetWarningReaction();
        property.m_alarmReaction = t.reactions->GetAlarmReaction();
        property.m_warnScript = t.reactions->GetWarningScript();
        property.m_alarmScript = t.reactions->GetAlarmScript();
        // A page without the check box stores false.
        property.m_repair = t.repair && t.repair->GetValue();
        m_store->SetProperty(t.type, property);
    }
    std::vector<const COptionsPage*> pages;
    for (const COptionsPage& p : m_pages)
        pages.push_back(&p);
    // Saves run in position order, not in the order the pages were added. Pointers are sorted so
    // that m_pages keeps its own order. The General page comes first, so its restart question
    // appears before the other pages are saved; the answer is only passed out at the end.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const COptionsPage* a, const COptionsPage* b) { return a->position < b->position; });
    // A page that could not show the stored values never writes its controls over them.
    for (const COptionsPage* p : pages)
        if (p->loaded)
            p->save(*m_store, again);
    if (restart)
        *restart = again;
}

// A hook put in place of the message box must answer wxYES, as wxMessageBox does, and not
// wxID_YES.
bool CPropertyDlg::AskRestart()
{
    return m_message(_("You need to restart the application before\n the language change will take effect.\nRestart Now?"),
                     _("Info"), wxYES_NO | wxICON_QUESTION) == wxYES;
}

int CPropertyDlg::GetPagePosition(size_t index) const
{
    return index < m_positions.size() ? m_positions[index] : -1;
}

// The reverse of GetPagePosition. The two numbers differ once a page is missing: without position
// 3, position 4 is at index 3.
int CPropertyDlg::FindPage(int position) const
{
    const auto it = std::find(m_positions.begin(), m_positions.end(), position);
    return it == m_positions.end() ? wxNOT_FOUND : static_cast<int>(it - m_positions.begin());
}

// Knows only the pages in m_pages, so a threshold page gives false even when it was filled.
bool CPropertyDlg::IsPageLoaded(const wxWindow* page) const
{
    for (const COptionsPage& p : m_pages)
        if (p.page == page)
            return p.loaded;
    return false;
}

// Help requests from controls inside the pages travel up to the dialog and end here, with the same
// topic as the Help button.
void CPropertyDlg::OnHelp(wxHelpEvent&)
{
    m_help(wxS("#options"));
}

void CPropertyDlg::OnHelpButton(wxCommandEvent&)
{
    m_help(wxS("#options"));
}
