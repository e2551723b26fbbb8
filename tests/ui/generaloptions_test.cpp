// The General options page and the Custom settings dialog: the stored values shown and
// written back, the radio group and its dependent controls, the list editors, the
// start-up script row, the autostart entry, the language change, the property grid with
// the router's NAT values, and the Custom tool of the main window with the real dialog.

#include "dialogs/advancedoptdlg.h"
#include "dialogs/customsettingsrows.h"
#include "dialogs/generaloptions.h"

#include "core/configdata.h"
#include "core/localpc.h"
#include "core/propertystorage.h"
#include "peers/configfolder.h"
#include "peers/testutil.h"
#include "platform/languagetable.h"
#include "platform/xdgautostart.h"
#include "ui/listselector.h"
#include "ui/listselectorids.h"
#include "ui/mainwndids.h"
#include "optionspagetestutil.h"
#include "mainwndtestutil.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/propgrid/propgrid.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
typedef CPropertyStorage::AdvancedList AdvancedList;
typedef std::vector<std::string> Names;

// Uses the real pointer, so the window must be shown and uncovered. The point is 8 pixels in from
// the left edge at half height, which hits the mark of a check box even if its label is short.
// Events are processed between move and click so that the window knows the pointer is over it. The
// effect may arrive after the return, which is why callers wait for it with WaitFor.
void ClickOn(wxWindow* window)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + wxPoint(8, window->GetSize().y / 2));
    guitest::ProcessEvents();
    sim.MouseClick();
    guitest::ProcessEvents();
}

// A click as the control sends it, without a pointer.
void Send(wxWindow* control, wxEventType type)
{
    // ProcessEvent runs the handler before it returns, and it does so for a disabled control too,
    // which a pointer click could not do. A check box event carries the new state in its int,
    // where IsChecked looks for it.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        event.SetInt(box->GetValue() ? 1 : 0);
    control->GetEventHandler()->ProcessEvent(event);
}

// SetValue changes the box without sending an event, so the event is sent by hand afterwards, with
// the new value already in place.
void Toggle(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    Send(box, wxEVT_CHECKBOX);
}

std::string Name(const AdvancedList::value_type& pair)
{
    return pair.first.ToStdString();
}

// Names are compared exactly, with case and trailing spaces. The text "(missing)" keeps an absent
// name apart from one stored with an empty value, and makes a failed comparison readable.
std::string ValueOf(const AdvancedList& list, const std::string& name)
{
    for (const auto& pair : list)
        if (Name(pair) == name)
            return pair.second.ToStdString();
    return "(missing)";
}

// The values a new grid starts from, in the grid's order.
AdvancedList GridDefaults(const CNatParams& router)
{
    CAdvancedOptDlg dialog(nullptr, [router] { return router; });
    AdvancedList values = dialog.GetValues();
    dialog.Destroy();
    return values;
}

// $XDG_CONFIG_HOME pointed at a private folder for the scope.
class CXdgHome
{
public:
    CXdgHome() : m_dir(testutil::MakeTempDir("xdg"))
    {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned. m_had remembers whether the variable existed at all: unset and empty
        // are different states, and the destructor restores the right one.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    ~CXdgHome()
    {
        if (m_had)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        testutil::RemoveTree(m_dir);
    }
    std::string Entry() const { return m_dir + "/autostart/velmora.desktop"; }

private:
    std::string m_dir, m_old;
    bool m_had = false;
};

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class CGeneralOptionsTest : public COptionsPageTest
{
protected:
    void SetUp() override
    {
        COptionsPageTest::SetUp();
        if (IsSkipped())
            return;
        MakePage();
    }
    // Replaces m_page with a new page, so pointers to controls of the previous one must not be
    // used afterwards. Tests call it again for another source of NAT values, another language or a
    // page without earlier state.
    void MakePage(CAdvancedOptDlg::NatValues natValues = CAdvancedOptDlg::NatValues())
    {
        m_page = MakeFittedPage<CGeneralOptions>(std::move(natValues));
        CGeneralOptions::Dialogs d;
        // Records the message as "caption: text" and answers at once. A real message box would
        // block the test in its own event loop.
        d.message = [this](const wxString& text, const wxString& caption, long) {
            messages.push_back((caption + wxS(": ") + text).ToStdString());
            return wxOK;
        };
        m_page->SetDialogs(d);
    }
    // Every option of the page away from its default.
    void StoreNonDefaults()
    {
        m_store.SetBool("gui_check_upd", false);
        m_store.SetLanguage(158);
        m_store.SetBool("e_nat_opt", false);
        m_store.SetBool("e_nat_sz_opt", false);
        m_store.SetBool("e_p2p_opt", false);
        // WWW is the one radio choice stored as on. P2P and custom are stored off with it, because
        // the page can show a single choice and would otherwise write back something different
        // from what it loaded.
        m_store.SetBool("e_www_opt", true);
        m_store.SetBool("e_tcp_opt", true);
        m_store.SetBool("e_icmp_opt", true);
        m_store.SetBool("e_advanced_opt", false);
        // The space at the end of "tcp_rfc1337 " belongs to the name. Without it the entry would
        // not match the grid's property.
        m_store.SaveAdvancedList({{wxS("tcp_fin_timeout"), wxS("33")}, {wxS("tcp_rfc1337 "), wxS("0")}});
        m_store.SetBool("e_startup_script_opt", true);
        m_store.SetString("e_startup_script_file", wxS("/opt/router/start.sh"));
        m_store.SetBool("e_proc_kill", false);
        m_store.SetList("proc_list", {"telnetd", "upnpd"});
        m_store.SetBool("e_mod_unload", false);
        m_store.SetList("mod_list", {"ip_nat_pptp"});
    }

    // Constructed with the fixture, before SetUp makes the page, and destroyed after TearDown. The
    // autostart entry is thus read, written and removed in the private folder, not in the one of
    // the user running the tests.
    CXdgHome m_xdg;
    CGeneralOptions* m_page = nullptr;
    std::vector<std::string> messages;
};
} // namespace

TEST(CustomSettingsRows, StartFromTheRecommendedAndTheRouterValues)
{
    const std::vector<CustomSettingRow> rows = CustomSettingsRows(CNatParams());
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[28].name, "tcp_rfc1337 ");
    int nat = 0, tcp = 0, icmp = 0;
    // The conditional picks which counter to increment. Whatever is neither NAT nor TCP counts as
    // ICMP, so the three sums 14 + 15 + 2 cover all 31 rows.
    for (const CustomSettingRow& r : rows)
        (std::string(r.category) == "NAT" ? nat : std::string(r.category) == "TCP" ? tcp : icmp)++;
    EXPECT_EQ(nat, 14);
    EXPECT_EQ(tcp, 15);
    EXPECT_EQ(icmp, 2);

    // A router timeout replaces the recommended one when it is smaller: 300 against 600 gives 300,
    // 432000 against 3600 stays 3600. Zero is a value like the others, so 0 against 180 gives 0.
    // The table size follows the router even upwards, 16384 against 1024.
    CNatParams router;
    router.m_genericTimeout = 300;    // smaller: the router's
    router.m_tcpEstablished = 432000; // larger: the recommended
    router.m_udpStream = 0;
    router.m_conntrackMax = 16384; // the router's, not limited
    const struct
    {
        const char* name;
        uint32_t fresh, withRouter;
    } cases[] = {
        {"ip_conntrack_generic_timeout", 600, 300},
        {"ip_conntrack_tcp_timeout_established", 3600, 3600},
        {"ip_conntrack_tcp_timeout_close", 10, 10},
        {"ip_conntrack_udp_timeout_stream", 180, 0},
        {"ip_conntrack_max", 1024, 16384},
        {"ip_conntrack_tcp_be_liberal", 1, 1},
        {"ip_conntrack_icmp_timeout", 10, 10},
        {"tcp_keepalive_time", 1800, 1800},
        {"tcp_tw_reuse", 0, 0},
        {"icmp_ignore_bogus_error_responses", 1, 1},
    };
    const std::vector<CustomSettingRow> changed = CustomSettingsRows(router);
    for (const auto& c : cases)
    {
        auto find = [&](const std::vector<CustomSettingRow>& list) -> uint32_t {
            for (const CustomSettingRow& r : list)
                if (r.name == c.name)
                    return r.value;
            // An unknown name is reported here, and 99999, which no case expects, makes the
            // comparison fail as well instead of passing by chance.
            ADD_FAILURE() << c.name;
            return 99999;
        };
        EXPECT_EQ(find(rows), c.fresh) << c.name;
        EXPECT_EQ(find(changed), c.withRouter) << c.name;
    }
}

TEST_F(CGeneralOptionsTest, CustomSettingsDialogGridDefaultsAndPresetValues)
{
    CNatParams router;
    router.m_tcpSynSent = 45;
    router.m_conntrackMax = 4096;
    CAdvancedOptDlg dialog(m_frame, [&] { return router; });
    EXPECT_EQ(dialog.GetTitle(), "Custom settings");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetSize(), wxSize(440, 500));
    EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP) && dialog.HasFlag(wxRESIZE_BORDER) && dialog.HasFlag(wxCLOSE_BOX));
    wxPropertyGrid* grid = dialog.GetGrid();
    EXPECT_EQ(grid->GetId(), 12401);
    EXPECT_EQ(grid->GetName(), "wxPropertyGrid");
    EXPECT_TRUE(grid->HasFlag(wxPG_AUTO_SORT) && grid->HasFlag(wxPG_BOLD_MODIFIED));
    auto* defaultButton = dynamic_cast<wxButton*>(dialog.FindWindow(12402));
    ASSERT_NE(defaultButton, nullptr);
    EXPECT_EQ(defaultButton->GetLabel(), "Default");

    // The baseline for the rest of the test: SetValues is measured against it, the Default button
    // must bring it back, and a second dialog must report the same pairs in the same order.
    const AdvancedList start = dialog.GetValues();
    ASSERT_EQ(start.size(), 31u) << "the categories are not values";
    for (const CustomSettingRow& r : CustomSettingsRows(router))
        EXPECT_EQ(ValueOf(start, r.name), std::to_string(r.value)) << r.name;
    EXPECT_EQ(ValueOf(start, "ip_conntrack_tcp_timeout_syn_sent"), "45");
    EXPECT_EQ(ValueOf(start, "ip_conntrack_max"), "4096");
    // The lookup without the trailing space has to miss, and the category caption must not appear
    // as a value.
    EXPECT_EQ(ValueOf(start, "tcp_rfc1337"), "(missing)");
    EXPECT_EQ(ValueOf(start, "NAT"), "(missing)");
    // Values taken from the router count as starting values, so a grid nobody has edited shows no
    // property in bold.
    EXPECT_FALSE(grid->IsAnyModified());

    // exact names only; an unchanged text leaves the property unmarked
    dialog.SetValues({{wxS("tcp_fin_timeout"), wxS("30")},
                      {wxS("TCP_SACK"), wxS("0")},
                      {wxS("tcp_rfc1337"), wxS("0")},
                      {wxS("tcp_syncookies"), wxS("1")},
                      {wxS("no_such_value"), wxS("5")},
                      {wxS("NAT"), wxS("5")}});
    const AdvancedList preset = dialog.GetValues();
    ASSERT_EQ(preset.size(), 31u);
    for (const auto& pair : preset)
    {
        const std::string expected = Name(pair) == "tcp_fin_timeout" ? "30" : ValueOf(start, Name(pair));
        EXPECT_EQ(pair.second.ToStdString(), expected) << Name(pair);
        EXPECT_EQ(grid->GetPropertyByName(pair.first)->HasFlag(wxPG_PROP_MODIFIED), Name(pair) == "tcp_fin_timeout")
            << Name(pair);
    }
    dialog.SetValues({{wxS("tcp_rfc1337 "), wxS("0")}});
    EXPECT_EQ(ValueOf(dialog.GetValues(), "tcp_rfc1337 "), "0");

    // "Default", clicked: the starting values again, nothing marked
    ASSERT_TRUE(guitest::ShowAndSettle(&dialog));
    ClickOn(defaultButton);
    // The click is handled in the event loop, so the result is waited for. The comparison covers
    // the whole list, including its order and the two values that came from the router.
    ASSERT_TRUE(guitest::WaitFor([&] { return dialog.GetValues() == start; }));
    EXPECT_FALSE(grid->IsAnyModified());
    // the order reported is the same, shown or not
    EXPECT_EQ(GridDefaults(router), start);
}

TEST_F(CGeneralOptionsTest, CustomSettingsDialogEndsOnlyWithOkOrCancel)
{
    // The same edits are made in both passes and only the way out differs, the OK button or
    // Escape.
    for (const bool ok : {false, true})
    {
        CAdvancedOptDlg dialog(m_frame, CAdvancedOptDlg::NatValues());
        dialog.SetValues({{wxS("tcp_fin_timeout"), wxS("20")}});
        // ShowModal does not return until the dialog ends, so what happens meanwhile is queued as
        // steps beforehand: a condition to wait for and the action to run once it holds. They must
        // be started before ShowModal, or nothing would end the dialog.
        guitest::CSteps steps;
        bool stillOpen = false;
        steps.Then([&] { return dialog.IsShownOnScreen(); },
                   [&] {
                       dialog.Close(); // swallowed
                       dialog.GetGrid()->ChangePropertyValue(wxS("tcp_syn_retries"), wxVariant(6L));
                   });
        // A step of its own, so that the modal state is read after the close request has been
        // dealt with and not in the middle of it.
        steps.Then([&] { return true; },
                   [&] {
                       stillOpen = dialog.IsModal();
                       if (ok)
                       {
                           ClickOn(dialog.FindWindow(wxID_OK));
                       }
                       else
                       {
                           // Escape goes to the window with the focus. Putting the focus into the
                           // grid shows that the key ends the dialog from there too.
                           dialog.GetGrid()->SetFocus();
                           wxUIActionSimulator sim;
                           sim.Char(WXK_ESCAPE);
                       }
                   });
        steps.Start(50);
        const int answer = dialog.ShowModal();
        steps.Stop();
        EXPECT_TRUE(steps.Done());
        EXPECT_TRUE(stillOpen) << "a close request does not end it";
        EXPECT_EQ(answer, ok ? wxID_OK : wxID_CANCEL);
        // Cancel does not take the edits back: the dialog still reports 20 and 6 in both passes.
        // Whoever opened it has to look at the return value before using the values.
        const AdvancedList values = dialog.GetValues();
        EXPECT_EQ(ValueOf(values, "tcp_fin_timeout"), "20");
        EXPECT_EQ(ValueOf(values, "tcp_syn_retries"), "6");
    }
}

TEST_F(CGeneralOptionsTest, ControlsAndWhatThePageNeverEnables)
{
    EXPECT_EQ(m_page->GetName(), "panel");
    // An id of -1 means the control has no fixed id and the check is left out. A null label leaves
    // out the label check, for controls whose text is data, while an empty string demands an empty
    // label.
    const struct
    {
        wxWindow* control;
        int id;
        const char* label;
        bool enabled;
    } controls[] = {
        {m_page->GetLanguageList(), 12000, nullptr, true},
        {m_page->GetNatBox(), 12001, "NAT settings", true},
        {m_page->GetP2PRadio(), 12002, "P2P networks", true},
        {m_page->GetTcpBox(), 12003, "TCP", true},
        {m_page->GetIcmpBox(), 12004, "ICMP", true},
        {m_page->GetCustomRadio(), 12005, "", false},
        {m_page->GetCustomButton(), 12006, "Custom", false},
        {m_page->GetScriptBox(), 12007, "", false},
        {m_page->GetScriptButton(), 12008, "...", false},
        {m_page->GetWWWRadio(), 12009, "WWW/FTP", true},
        {m_page->GetProgramsButton(), 12010, "...", true},
        {m_page->GetModulesButton(), 12011, "...", true},
        {m_page->GetAutostartBox(), -1, "Start on system startup", true},
        {m_page->GetUpdateBox(), -1, "Check for updates", true},
        {m_page->GetNatSizeBox(), -1, "NAT table size", true},
        {m_page->GetDisabledRadio(), -1, "Disabled", true},
        {m_page->GetProgramsBox(), -1, "Unload unused programs", false},
        {m_page->GetModulesBox(), -1, "Unload unused kernel modules", false},
        {m_page->GetScriptPath(), -1, nullptr, false},
    };
    // Loaded first, because the enabled states depend on the stored values. With no script stored
    // its path and button are disabled. The custom radio, its button and the two unload boxes are
    // disabled as well.
    m_page->LoadSettings(m_store);
    for (const auto& c : controls)
    {
        SCOPED_TRACE(c.label ? c.label : "?");
        if (c.id > 0)
        {
            EXPECT_EQ(c.control->GetId(), c.id);
        }
        if (c.label)
        {
            EXPECT_EQ(c.control->GetLabel(), c.label);
        }
        EXPECT_EQ(c.control->IsEnabled(), c.enabled);
    }
    EXPECT_TRUE(m_page->GetDisabledRadio()->GetValue());
    EXPECT_EQ(m_page->GetScriptPath()->GetMinSize().x, 100);
    EXPECT_GE(m_page->GetScriptPath()->GetSize().x, 100);
    // the languages this PC has, with their stored ids
    wxComboBox* list = m_page->GetLanguageList();
    EXPECT_TRUE(list->HasFlag(wxCB_READONLY));
    Names names;
    // The expected names are worked out the way the page has to do it, from the language table
    // filtered by the locales installed here. A fixed list would fail on a machine with other
    // locales. "OS Default" has to come first, since the page falls back to entry 0.
    for (const LanguageRow& row : InterfaceLanguages())
        if (IsStoredLanguageAvailable(row.storedId))
            names.push_back(row.name);
    ASSERT_EQ(list->GetCount(), names.size());
    EXPECT_EQ(names.front(), "OS Default");
    for (unsigned i = 0; i < list->GetCount(); ++i)
        EXPECT_EQ(list->GetString(i), names[i]);
}

TEST_F(CGeneralOptionsTest, StoredSetShownAndWrittenBackUnchanged)
{
    StoreNonDefaults();
    // The autostart box is filled from the desktop entry and not from the store, so the entry must
    // exist before LoadSettings.
    ASSERT_TRUE(SetAutostart(true));
    m_page->LoadSettings(m_store);
    EXPECT_TRUE(m_page->GetAutostartBox()->GetValue());
    EXPECT_FALSE(m_page->GetUpdateBox()->GetValue());
    EXPECT_EQ(m_page->GetLanguage(), 158);
    EXPECT_EQ(m_page->GetLanguageList()->GetStringSelection(), "Russian");
    EXPECT_FALSE(m_page->GetNatBox()->GetValue());
    EXPECT_FALSE(m_page->GetNatSizeBox()->GetValue());
    EXPECT_TRUE(m_page->GetWWWRadio()->GetValue());
    EXPECT_FALSE(m_page->GetP2PRadio()->GetValue() || m_page->GetCustomRadio()->GetValue() ||
                 m_page->GetDisabledRadio()->GetValue());
    EXPECT_TRUE(m_page->GetTcpBox()->GetValue());
    EXPECT_TRUE(m_page->GetIcmpBox()->GetValue());
    EXPECT_EQ(m_page->GetAdvancedOptions(), (AdvancedList{{wxS("tcp_fin_timeout"), wxS("33")}, {wxS("tcp_rfc1337 "), wxS("0")}}));
    EXPECT_TRUE(m_page->GetScriptBox()->GetValue());
    EXPECT_TRUE(m_page->GetScriptPath()->IsEnabled() && m_page->GetScriptButton()->IsEnabled());
    EXPECT_EQ(m_page->GetStartupScriptFile(), "/opt/router/start.sh");
    EXPECT_FALSE(m_page->GetProgramsBox()->GetValue());
    EXPECT_EQ(m_page->GetProcList(), (Names{"telnetd", "upnpd"}));
    EXPECT_FALSE(m_page->GetModulesBox()->GetValue());
    EXPECT_EQ(m_page->GetModList(), (Names{"ip_nat_pptp"}));

    // Taken after loading and compared after saving: a page opened and confirmed without a change
    // has to leave the settings files and the autostart entry exactly as they were.
    const std::string before = m_folder.AllFiles();
    const std::string entry = testutil::ReadFile(m_xdg.Entry());
    // The result tells whether the language changed, not whether the saving worked, so false is
    // the normal answer here.
    EXPECT_FALSE(m_page->SaveSettings(m_store)) << "the language is unchanged";
    EXPECT_EQ(m_folder.AllFiles(), before);
    EXPECT_EQ(testutil::ReadFile(m_xdg.Entry()), entry);
}

TEST_F(CGeneralOptionsTest, WhatTheLoaderMakesOfStoredValues)
{
    // The rows run in order on the same page. The last one stores the same as "nothing", but
    // follows a load that switched custom on, and so proves that a load clears the choice left by
    // the one before.
    const struct
    {
        const char* name;
        bool p2p, www, custom;
        const char* radio; // the one switched on
    } radios[] = {
        {"P2P", true, false, false, "P2P"},
        {"nothing", false, false, false, "Disabled"},
        {"WWW", false, true, false, "WWW"},
        {"custom", false, false, true, "custom"},
        {"P2P and WWW: the later wins", true, true, false, "WWW"},
        {"nothing after custom", false, false, false, "Disabled"},
    };
    for (const auto& c : radios)
    {
        m_store.SetBool("e_p2p_opt", c.p2p);
        m_store.SetBool("e_www_opt", c.www);
        m_store.SetBool("e_advanced_opt", c.custom);
        m_page->LoadSettings(m_store);
        const std::string radio = m_page->GetP2PRadio()->GetValue()      ? "P2P"
                                  : m_page->GetWWWRadio()->GetValue()    ? "WWW"
                                  : m_page->GetCustomRadio()->GetValue() ? "custom"
                                  : m_page->GetDisabledRadio()->GetValue() ? "Disabled"
                                                                           : "none";
        EXPECT_EQ(radio, c.radio) << c.name;
        // Saving writes the choice shown, not the flags loaded. With P2P and WWW both stored as on
        // the page shows WWW, and P2P is stored as off afterwards.
        m_page->SaveSettings(m_store);
        const auto again = Reread();
        EXPECT_EQ(again->GetP2POpt(), radio == "P2P") << c.name;
        EXPECT_EQ(again->GetWWWOpt(), radio == "WWW") << c.name;
        EXPECT_EQ(again->GetAdvancedOpt(), radio == "custom") << c.name;
    }

    // a script switched on without a file shows and stores off
    m_store.SetBool("e_startup_script_opt", true);
    m_store.SetString("e_startup_script_file", wxString());
    m_page->LoadSettings(m_store);
    EXPECT_FALSE(m_page->GetScriptBox()->GetValue());
    EXPECT_FALSE(m_page->GetScriptPath()->IsEnabled() || m_page->GetScriptButton()->IsEnabled());
    m_page->SaveSettings(m_store);
    // The default passed is true, so a missing key would fail the check. It passes when false is
    // really stored.
    EXPECT_FALSE(Reread()->GetBool("e_startup_script_opt", true));

    // nothing stored: the defaults
    ConfigFolder empty;
    CConfigData config(empty.user, empty.machine);
    CPropertyStorage fresh(&config, nullptr);
    m_page->LoadSettings(fresh);
    EXPECT_TRUE(m_page->GetUpdateBox()->GetValue());
    EXPECT_TRUE(m_page->GetProgramsBox()->GetValue());
    EXPECT_TRUE(m_page->GetModulesBox()->GetValue());
    EXPECT_EQ(m_page->GetLanguage(), 0);
    EXPECT_EQ(m_page->GetLanguageList()->GetSelection(), 0);
    EXPECT_TRUE(m_page->GetAdvancedOptions().empty());
    EXPECT_FALSE(m_page->GetAutostartBox()->GetValue());
}

TEST_F(CGeneralOptionsTest, LanguageChangeIsReportedOnce)
{
    ASSERT_TRUE(IsStoredLanguageAvailable(158)) << "ru_RU is a locale of the test machine";
    // Starting from English, the first save finds the stored language equal to the chosen one and
    // returns false.
    m_store.SetLanguage(58);
    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetLanguageList()->GetStringSelection(), "English");
    EXPECT_FALSE(m_page->SaveSettings(m_store));

    // Each choice differs from the language stored before it, 58 to 158 to 0 and back to 58, so
    // the first save after it must report a change. The second save compares with the value just
    // stored and must not.
    const struct
    {
        const char* entry;
        int stored;
    } choices[] = {{"Russian", 158}, {"OS Default", 0}, {"English", 58}};
    wxComboBox* list = m_page->GetLanguageList();
    for (const auto& c : choices)
    {
        list->SetStringSelection(c.entry);
        // Selecting by code sends no event. The page takes over the language in its handler, so
        // the event has to follow.
        Send(list, wxEVT_COMBOBOX);
        EXPECT_EQ(m_page->GetLanguage(), c.stored) << c.entry;
        EXPECT_TRUE(m_page->SaveSettings(m_store)) << c.entry;
        EXPECT_EQ(Reread()->GetLanguage(), c.stored) << c.entry;
        EXPECT_FALSE(m_page->SaveSettings(m_store)) << "stored already: " << c.entry;
    }

    // a stored id this PC cannot show is kept as the system default, so OK asks
    m_store.SetLanguage(999);
    m_page->LoadSettings(m_store);
    EXPECT_EQ(m_page->GetLanguage(), 0);
    EXPECT_EQ(list->GetStringSelection(), "OS Default");
    EXPECT_TRUE(m_page->SaveSettings(m_store));
    EXPECT_EQ(Reread()->GetLanguage(), 0);

    // the list's text events are not a choice: one event per input
    list->SetStringSelection("Russian");
    // The list now shows Russian, but the page's language must stay 0 because a text event is not
    // a choice. If it were handled too, one input would count twice.
    Send(list, wxEVT_TEXT);
    EXPECT_EQ(m_page->GetLanguage(), 0);

    // an id not listed selects the first entry, and is kept as given
    m_page->SetLanguage(7);
    // Gives events caused by the new selection time to arrive. If one of them were taken for a
    // choice, the language would become 0, the id of the first entry, instead of staying 7.
    guitest::ProcessEvents();
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(m_page->GetLanguage(), 7);
}

TEST_F(CGeneralOptionsTest, EachChangeReachesTheStore)
{
    // Stores what the page shows by default, so that the rows below each start from a known state
    // with the language already saved.
    m_page->LoadSettings(m_store);
    m_page->SaveSettings(m_store);
    // The changes add up, so the order matters. P2P is switched on, then WWW, and the row with the
    // empty change checks that choosing WWW has also stored P2P as off.
    const struct
    {
        const char* key;
        std::function<void()> change;
        bool value;
    } cases[] = {
        {"gui_check_upd", [&] { Toggle(m_page->GetUpdateBox()); }, false},
        // (on in the first defaults)
        {"e_nat_opt", [&] { Toggle(m_page->GetNatBox()); }, false},
        {"e_nat_sz_opt", [&] { Toggle(m_page->GetNatSizeBox()); }, false},
        {"e_tcp_opt", [&] { Toggle(m_page->GetTcpBox()); }, true},
        {"e_icmp_opt", [&] { Toggle(m_page->GetIcmpBox()); }, true},
        {"e_p2p_opt", [&] { m_page->GetP2PRadio()->SetValue(true); }, true},
        {"e_www_opt", [&] { m_page->GetWWWRadio()->SetValue(true); }, true},
        {"e_p2p_opt", [] {}, false},
        {"e_proc_kill", [&] { m_page->GetProgramsBox()->SetValue(false); }, false},
        {"e_mod_unload", [&] { m_page->GetModulesBox()->SetValue(false); }, false},
    };
    for (const auto& c : cases)
    {
        c.change();
        EXPECT_FALSE(m_page->SaveSettings(m_store)) << c.key;
        // The default handed over is the opposite of the expected value, so a key that was not
        // written at all fails the check.
        EXPECT_EQ(Reread()->GetBool(c.key, !c.value), c.value) << c.key;
    }
    // ChangeValue sends no text event. The path reaches the store because the page reads the field
    // when it saves.
    m_page->GetScriptPath()->ChangeValue(wxS("/home/u/run.sh"));
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetStartupScriptFile(), "/home/u/run.sh");
}

TEST_F(CGeneralOptionsTest, PresetClicksSwitchTheCustomChoiceOff)
{
    // The click inverts one box, then the page looks at NAT, TCP and ICMP together. If one of them
    // is on, custom gives way to Disabled. Turning TCP off with ICMP still on therefore ends
    // custom, while turning off the last one leaves it selected.
    const struct
    {
        const char* name;
        std::function<wxCheckBox*()> box;
        bool nat, tcp, icmp; // stored before the click
        bool customAfter;
    } cases[] = {
        {"TCP on", [&] { return m_page->GetTcpBox(); }, false, false, false, false},
        {"NAT on", [&] { return m_page->GetNatBox(); }, false, false, false, false},
        {"ICMP on", [&] { return m_page->GetIcmpBox(); }, false, false, false, false},
        {"TCP off, ICMP still on", [&] { return m_page->GetTcpBox(); }, false, true, true, false},
        {"TCP off, nothing else on", [&] { return m_page->GetTcpBox(); }, false, true, false, true},
    };
    m_page->LoadSettings(m_store);
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    bool first = true;
    for (const auto& c : cases)
    {
        // Stored again for every case, because saving the case before may have switched custom
        // off. All three presets are written too, so no case depends on the boxes left by another.
        m_store.SetBool("e_advanced_opt", true);
        m_store.SetBool("e_nat_opt", c.nat);
        m_store.SetBool("e_tcp_opt", c.tcp);
        m_store.SetBool("e_icmp_opt", c.icmp);
        m_page->LoadSettings(m_store);
        ASSERT_TRUE(m_page->GetCustomRadio()->GetValue()) << c.name;
        wxCheckBox* box = c.box();
        const bool was = box->GetValue();
        // One case goes through the real pointer to prove that the control itself sends the event.
        // The others send it directly, which is quicker and does not depend on the pointer.
        if (first)
        {
            // a real click, once
            ClickOn(box);
            ASSERT_TRUE(guitest::WaitFor([&] { return box->GetValue() != was; })) << c.name;
            first = false;
        }
        else
        {
            Toggle(box);
        }
        EXPECT_EQ(m_page->GetCustomRadio()->GetValue(), c.customAfter) << c.name;
        EXPECT_EQ(m_page->GetDisabledRadio()->GetValue(), !c.customAfter) << c.name;
        m_page->SaveSettings(m_store);
        EXPECT_EQ(Reread()->GetAdvancedOpt(), c.customAfter) << c.name;
    }
}

TEST_F(CGeneralOptionsTest, ListEditorsEditCopiesOfTheLists)
{
    m_store.SetList("proc_list", {"tr69c", "tr64", "siproxd"});
    m_store.SetList("mod_list", {"ip_nat_sip"});
    m_store.SetBool("e_mod_unload", false);
    m_page->LoadSettings(m_store);
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    // the list buttons follow their switches
    ASSERT_TRUE(guitest::WaitFor([&] { return !m_page->GetModulesButton()->IsEnabled(); }));
    EXPECT_TRUE(m_page->GetProgramsButton()->IsEnabled());

    // Cancel comes first: the OK pass must find all three entries again, which it would not if the
    // cancelled editor had worked on the page's own list.
    for (const bool ok : {false, true})
    {
        guitest::CSteps steps;
        std::string caption;
        Names shown;
        steps.Then([&] { return guitest::ShownDialog<CListSelector>() != nullptr; },
                   [&] {
                       CListSelector* editor = guitest::ShownDialog<CListSelector>();
                       caption = editor->GetTitle().ToStdString();
                       shown = editor->GetItems();
                       // Index 1 is "tr64", the middle entry, so the result also shows that the
                       // neighbours keep their order. The removal is sent as the command of the
                       // Remove button.
                       editor->GetListBox()->SetSelection(1);
                       wxCommandEvent remove(wxEVT_BUTTON, ID_LIST_REMOVE);
                       editor->GetEventHandler()->ProcessEvent(remove);
                       editor->EndModal(ok ? wxID_OK : wxID_CANCEL);
                   });
        // Started before the click, since the editor runs its own modal loop and the step has to
        // act, and end it, from inside that loop.
        steps.Start(50);
        ClickOn(m_page->GetProgramsButton());
        ASSERT_TRUE(guitest::WaitFor([&] { return steps.Done(); }));
        steps.Stop();
        EXPECT_EQ(caption, "Unused programs list");
        EXPECT_EQ(shown, (Names{"tr69c", "tr64", "siproxd"}));
        const Names expected = ok ? Names{"tr69c", "siproxd"} : Names{"tr69c", "tr64", "siproxd"};
        EXPECT_EQ(m_page->GetProcList(), expected);
    }
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetProcList(), (Names{"tr69c", "siproxd"}));

    // the modules list through the hook, its caption and its copy
    std::string caption;
    CGeneralOptions::Dialogs d;
    // Stands in for the editor: it changes the list it is handed and returns true, which means OK.
    // The new entry must come after the stored one.
    d.editList = [&](Names& items, const wxString& title) {
        caption = title.ToStdString();
        items.push_back("nf_nat_ftp");
        return true;
    };
    m_page->SetDialogs(d);
    // The modules button is disabled because its switch is off, so the event is sent directly. The
    // switch must still be stored as off after the list was edited.
    Send(m_page->GetModulesButton(), wxEVT_BUTTON);
    EXPECT_EQ(caption, "Unused kernel modules list");
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetModList(), (Names{"ip_nat_sip", "nf_nat_ftp"}));
    EXPECT_FALSE(Reread()->GetBool("e_mod_unload", true));
}

TEST_F(CGeneralOptionsTest, StartupScriptChooser)
{
    m_store.SetBool("e_startup_script_opt", true);
    m_store.SetString("e_startup_script_file", wxS("/old.sh"));
    m_page->LoadSettings(m_store);
    ASSERT_TRUE(m_page->GetScriptButton()->IsEnabled());
    // Each row starts from the path the one before has left. An empty answer means cancelled and
    // an exception means failed. Both must keep "/home/u/startupscript.sh", and the exception must
    // lead to exactly one message.
    const struct
    {
        const char* name;
        std::function<wxString()> answer;
        const char* path;
        size_t messages;
    } cases[] = {
        {"chosen", [] { return wxString(wxS("/home/u/startupscript.sh")); }, "/home/u/startupscript.sh", 0},
        {"cancelled", [] { return wxString(); }, "/home/u/startupscript.sh", 0},
        {"failed", []() -> wxString { throw std::runtime_error("no"); }, "/home/u/startupscript.sh", 1},
    };
    for (const auto& c : cases)
    {
        // Only the chooser is set here. The test counts on SetDialogs leaving the hooks not given
        // as they were, so that the message hook from MakePage still records the error.
        CGeneralOptions::Dialogs d;
        d.chooseScript = [&](wxWindow*) { return c.answer(); };
        m_page->SetDialogs(d);
        Send(m_page->GetScriptButton(), wxEVT_BUTTON);
        EXPECT_EQ(m_page->GetStartupScriptFile(), c.path) << c.name;
        EXPECT_EQ(messages.size(), c.messages) << c.name;
    }
    EXPECT_EQ(messages, (Names{"Error: Failed!"}));
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetStartupScriptFile(), "/home/u/startupscript.sh");
    EXPECT_TRUE(Reread()->GetStartupScriptOpt());
}

TEST_F(CGeneralOptionsTest, AutostartEntryWrittenAndRemoved)
{
    // The private folder is new, so there is no entry yet and the box must load as off.
    ASSERT_FALSE(FileExists(m_xdg.Entry()));
    m_page->LoadSettings(m_store);
    EXPECT_FALSE(m_page->GetAutostartBox()->GetValue());
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    ClickOn(m_page->GetAutostartBox());
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetAutostartBox()->GetValue(); }));
    m_page->SaveSettings(m_store);
    ASSERT_TRUE(FileExists(m_xdg.Entry()));
    std::string exec;
    // The command is split back into arguments before comparing, so the check does not depend on
    // how the path is quoted in the entry. The autostart call is the running program followed by
    // "--s".
    ASSERT_TRUE(ReadDesktopEntryExec(m_xdg.Entry(), &exec));
    std::vector<std::string> args;
    ASSERT_TRUE(SplitExecValue(exec, &args));
    EXPECT_EQ(args, (std::vector<std::string>{CurrentExecutablePath(), "--s"}));

    // A page without memory of the click: its box can be on only because the entry was found on
    // disk.
    MakePage();
    m_page->LoadSettings(m_store);
    EXPECT_TRUE(m_page->GetAutostartBox()->GetValue());
    // Sends no event, so the entry must be removed by the save, which looks at the box itself.
    m_page->GetAutostartBox()->SetValue(false);
    m_page->SaveSettings(m_store);
    EXPECT_FALSE(FileExists(m_xdg.Entry()));
    m_page->LoadSettings(m_store);
    EXPECT_FALSE(m_page->GetAutostartBox()->GetValue());
}

TEST_F(CGeneralOptionsTest, CustomButtonEditsTheCustomSetWithTheRouterValues)
{
    CNatParams router;
    router.m_conntrackMax = 8192;
    // Replaces the page from SetUp with one that asks this function for the router's values. The
    // Custom button passes them on to the dialog, where 8192 shows up.
    MakePage([&] { return router; });
    m_store.SaveAdvancedList({{wxS("tcp_fin_timeout"), wxS("33")}});
    m_page->LoadSettings(m_store);
    for (const bool ok : {false, true})
    {
        guitest::CSteps steps;
        AdvancedList shown;
        steps.Then([&] { return guitest::ShownDialog<CAdvancedOptDlg>() != nullptr; },
                   [&] {
                       CAdvancedOptDlg* dialog = guitest::ShownDialog<CAdvancedOptDlg>();
                       shown = dialog->GetValues();
                       dialog->GetGrid()->ChangePropertyValue(wxS("tcp_ecn"), wxVariant(0L));
                       dialog->EndModal(ok ? wxID_OK : wxID_CANCEL);
                   });
        // Sending the click runs the dialog's modal loop and returns after EndModal, so the step
        // must be waiting already. For the same reason no WaitFor is needed before Done is
        // checked.
        steps.Start(50);
        // the button stays disabled on the page; its click as the button sends it
        Send(m_page->GetCustomButton(), wxEVT_BUTTON);
        steps.Stop();
        ASSERT_TRUE(steps.Done());
        // The grid starts from the recommended and router values, then the stored set is laid over
        // it. Both must be visible at once, 8192 from the router and 33 from the store.
        EXPECT_EQ(ValueOf(shown, "ip_conntrack_max"), "8192");
        EXPECT_EQ(ValueOf(shown, "tcp_fin_timeout"), "33");
        if (!ok)
        {
            EXPECT_EQ(m_page->GetAdvancedOptions(), (AdvancedList{{wxS("tcp_fin_timeout"), wxS("33")}}));
            continue;
        }
        // OK takes over the whole grid. The set grows from the one stored pair to all 31, with the
        // edited "tcp_ecn" among them. Cancel above leaves the single pair.
        const AdvancedList list = m_page->GetAdvancedOptions();
        ASSERT_EQ(list.size(), 31u);
        EXPECT_EQ(ValueOf(list, "tcp_ecn"), "0");
        m_page->SaveSettings(m_store);
        EXPECT_EQ(Reread()->GetAdvancedList(), list);
    }
}

TEST_F(CGeneralOptionsTest, EnglishAndRussianPictures)
{
    // Keeps log messages from appearing for the whole test, where a log window could cover the
    // pictures.
    wxLogNull quiet;
    StoreNonDefaults();
    // English has to come first, since the page from SetUp is still in that language. For Russian
    // the language is switched before a new page is made, as labels are translated when the
    // controls are created. The label check then proves that the translation was really in use.
    for (const std::string language : {"en", "ru"})
    {
        if (language == "ru")
        {
            UseRussian();
            MakePage();
            EXPECT_NE(m_page->GetAutostartBox()->GetLabel(), "Start on system startup");
        }
        m_page->LoadSettings(m_store);
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        guitest::ProcessEvents();
        // the page fits the options dialog's page area
        const wxSize best = m_page->GetBestSize();
        EXPECT_LE(best.x, 480) << language;
        EXPECT_LE(best.y, 420) << language;
        // every label whole; no two controls of a group overlap
        for (wxWindow* box : m_page->GetChildren())
        {
            // The rectangles of children are relative to their parent, so controls are compared
            // within one group. The inner loop starts after the current control, which takes each
            // pair once and avoids comparing a control with itself.
            const wxWindowList& inside = box->GetChildren();
            for (auto i = inside.begin(); i != inside.end(); ++i)
            {
                if (auto* check = dynamic_cast<wxCheckBox*>(*i))
                {
                    EXPECT_GE(check->GetSize().x, check->GetBestSize().x) << check->GetLabel().utf8_string();
                }
                for (auto j = std::next(i); j != inside.end(); ++j)
                    EXPECT_FALSE((*i)->GetRect().Intersects((*j)->GetRect()))
                        << language << ": " << (*i)->GetLabel().utf8_string() << " / " << (*j)->GetLabel().utf8_string();
            }
        }
        for (wxWindow* a : m_page->GetChildren())
            for (wxWindow* b : m_page->GetChildren())
                if (a != b)
                {
                    EXPECT_FALSE(a->GetRect().Intersects(b->GetRect()))
                        << language << ": " << a->GetLabel().utf8_string() << " / " << b->GetLabel().utf8_string();
                }
        SaveForViewing(guitest::GrabScreen(m_frame->GetScreenRect()), "generaloptions-" + language);

        CAdvancedOptDlg dialog(m_frame, CAdvancedOptDlg::NatValues());
        dialog.SetValues(m_store.GetAdvancedList());
        ASSERT_TRUE(guitest::ShowAndSettle(&dialog));
        guitest::ProcessEvents();
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
        wxWindow* def = dialog.FindWindow(CAdvancedOptDlg::ID_DEFAULT);
        // Must hold before the buttons are used below, since FindWindow returns null for an id it
        // does not find.
        ASSERT_TRUE(ok && cancel && def);
        for (wxWindow* button : {ok, cancel, def})
        {
            EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << language;
            EXPECT_FALSE(button->GetRect().Intersects(dialog.GetGrid()->GetRect())) << language;
            // The client area as a rectangle starts at (0, 0), the same origin the positions of
            // the buttons have. Containing them means no button is cut off at the dialog's edge.
            EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(button->GetRect())) << language;
        }
        EXPECT_FALSE(def->GetRect().Intersects(cancel->GetRect()) || def->GetRect().Intersects(ok->GetRect()));
        SaveForViewing(guitest::GrabScreen(dialog.GetScreenRect()), "customsettings-" + language);
        dialog.Hide();
    }
}

// The main window's "Custom" tool with the real dialog, as the lead wires it.
class CGeneralOptionsMainWndTest : public CMainWndTest
{
};

TEST_F(CGeneralOptionsMainWndTest, CustomToolWithNoStoredSetRunsTheDialogAndTheLogicUsesIt)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    frame->SetPageFactory(TestPages(&pages));
    frame->Start();
    ASSERT_EQ(created, 1);
    // Set before the results are processed, so the logic already knows the capability when the
    // connection is established.
    g_routerCaps.TCPNAT_settings = true;
    // Plays the router's answer to the MAC request. ProcessResults handles it, and the logic then
    // counts as connected, which the commands checked further down need.
    last->Result(CMD_ROUTER_MAC, 1);
    frame->GetLogic().ProcessResults();
    ASSERT_TRUE(frame->GetLogic().IsConnected());
    CPropertyStorage& store = frame->GetSettings();

    // Both are captured by reference, so the hook is installed once: changing ok selects the
    // answer of the next dialog, and dialogs counts how often one was opened.
    bool ok = false;
    int dialogs = 0;
    CMainWnd::Dialogs d;
    d.advancedSettings = [&](CPropertyStorage::AdvancedList& list) {
        ++dialogs;
        // The NAT values are asked from the logic when the dialog wants them, not copied when the
        // hook is installed.
        CAdvancedOptDlg dialog(frame.get(), [&] { return frame->GetLogic().GetNatParams(); });
        dialog.SetValues(list);
        guitest::CSteps steps;
        steps.Then([&] { return dialog.IsShownOnScreen(); },
                   [&] {
                       dialog.GetGrid()->ChangePropertyValue(wxS("tcp_fin_timeout"), wxVariant(27L));
                       if (ok)
                       {
                           ClickOn(dialog.FindWindow(wxID_OK));
                       }
                       else
                       {
                           dialog.GetGrid()->SetFocus();
                           wxUIActionSimulator sim;
                           sim.Char(WXK_ESCAPE);
                       }
                   });
        steps.Start(50);
        // The list belongs to the caller and is overwritten after OK only. Cancel leaves it as it
        // came and returns false, even though the dialog still holds the edited 27.
        const bool accepted = dialog.ShowModal() == wxID_OK;
        steps.Stop();
        if (accepted)
            list = dialog.GetValues();
        return accepted;
    };
    frame->SetDialogs(d);

    // Cancel: all three off, the optimisations still applied
    store.SetBool("e_p2p_opt", true);
    // Take hands over the commands sent so far and empties the record. What the next Take returns
    // then comes from the Custom command alone.
    last->Take();
    Command(ID_OPT_CUSTOM);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(store.GetP2POpt() || store.GetWWWOpt() || store.GetAdvancedOpt());
    EXPECT_TRUE(store.GetAdvancedList().empty());
    const std::vector<CCommand> afterCancel = last->Take();
    EXPECT_FALSE(afterCancel.empty());
    for (const CCommand& c : afterCancel)
        EXPECT_FALSE(c.m_text.Contains(wxS("tcp_fin_timeout")));

    // OK: the grid's values stored as the custom set, and sent at once
    ok = true;
    Command(ID_OPT_CUSTOM);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(store.GetAdvancedOpt());
    // A second storage on the same configuration, loaded anew, shows that the set was written
    // there and is not just held in memory by the window's own settings.
    CPropertyStorage reread(&config, nullptr);
    reread.Load();
    const AdvancedList stored = reread.GetAdvancedList();
    ASSERT_EQ(stored.size(), 31u);
    EXPECT_EQ(ValueOf(stored, "tcp_fin_timeout"), "27");
    EXPECT_EQ(ValueOf(stored, "ip_conntrack_max"), "1024") << "no NAT values from the router yet";
    EXPECT_NE(config.GetOptXML().find(wxS("<opt_advanced>")), wxString::npos);
    // The settings go out as several commands, so one match among them is enough. The text checked
    // is the full shell command that writes the edited 27.
    bool sent = false;
    for (const CCommand& c : last->Take())
        sent |= c.m_text.Contains(wxS("echo \"27\">/proc/sys/net/ipv4/tcp_fin_timeout"));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(Logged("Custom optimization settings sent to route"));

    // a stored set: no dialog, the set is used as it is
    Command(ID_OPT_P2P);
    last->Take();
    Command(ID_OPT_CUSTOM);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(store.GetAdvancedOpt());
    sent = false;
    for (const CCommand& c : last->Take())
        sent |= c.m_text.Contains(wxS("tcp_fin_timeout"));
    EXPECT_TRUE(sent);
}
