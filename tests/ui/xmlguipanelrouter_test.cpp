// The settings panel on the main window's ADSL page with the real link worker against the
// scripted router with an "adslctl" modem: the set chosen on the panel reaches the router
// through the logic with nothing but the description's own commands, and the stored
// start-up set is applied again when the router connects the next time.

#include "mainwndtestutil.h"

#include "pages/adsltab.h"
#include "peers/peerrouter.h"
#include "session/confighostkeystore.h"
#include "session/routertext.h"
#include "platform/settingsfile.h"
#include "ui/xmlguipanel.h"
#include "xmlguitestutil.h"

#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace xmlguitest;

namespace
{
const int kConnectMs = 60000;

// linux26 with the adslctl modem of adsl-prog over it, in a temp folder; the path.
std::string LinuxWithAdslctl(const std::string& dir)
{
    namespace fs = std::filesystem;
    const std::string fixtures = VELMORA_TESTS_DIR "/fixtures/";
    fs::copy(fixtures + "linux26", dir + "/linux26", fs::copy_options::recursive);
    fs::copy(fixtures + "adsl-prog", dir + "/router", fs::copy_options::recursive);
    testutil::WriteFile(dir + "/router/settings", "base=linux26\n");
    return dir + "/router";
}

// The lines the router's shell received with "adslctl" in them.
std::vector<std::string> ToolLines(const std::string& received)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(received);
    while (std::getline(in, line))
        for (std::string part; !line.empty();)
        {
            const size_t cr = line.find('\r');
            part = line.substr(0, cr);
            line = cr == std::string::npos ? std::string() : line.substr(cr + 1);
            if (part.find("adslctl") != std::string::npos)
                out.push_back(part);
        }
    return out;
}

std::vector<std::string> Configured(const std::string& received)
{
    std::vector<std::string> out;
    for (const std::string& l : ToolLines(received))
        if (l.rfind("adslctl info --", 0) != 0)
            out.push_back(l);
    return out;
}

class CXMLGUIPanelRouterTest : public CMainWndTest
{
protected:
    ~CXMLGUIPanelRouterTest() override
    {
        Close();
        CRSSHSocket::SetHostKeyStore(nullptr);
    }

    size_t Item(const std::string& id) const
    {
        const auto& items = Panel()->GetModel().GetItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].id == id)
                return i;
        ADD_FAILURE() << "no item " << id;
        return items.size();
    }
    void Send(wxWindow* control, wxEventType type)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    void Toggle(const std::string& id)
    {
        auto* box = dynamic_cast<wxCheckBox*>(Panel()->GetControl(Item(id)));
        ASSERT_TRUE(box) << id;
        box->SetValue(!box->GetValue());
        Send(box, wxEVT_CHECKBOX);
    }
    CXMLGUIPanel* Panel() const { return page->GetSettingsPanel(); }
    // The page has shown a statistics result.
    bool HasStatistics() const
    {
        return page && page->GetStatisticsPage().find(wxS("<b>ADSL line statistics</b>")) != wxString::npos;
    }
    void Press(const std::string& id) { Send(Panel()->GetControl(Item(id)), wxEVT_BUTTON); }

    guitest::CActiveLoop loop;
    CADSLTab* page = nullptr;
    CConfigHostKeyStore hostKeys{config};
};
} // namespace

TEST_F(CXMLGUIPanelRouterTest, TheChosenSetReachesTheRouterAndIsAppliedAgainAtTheNextConnect)
{
    const std::string dir = folder.dir + "/fixtures";
    std::filesystem::create_directories(dir);
    CRouterShellOptions shell;
    shell.fixture = LinuxWithAdslctl(dir);
    shell.login = CRouterShellOptions::Login::LoginPassword;
    shell.password = "linux-pw";
    CPeerRouter router(false, shell);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    CRSSHSocket::SetHostKeyStore(&hostKeys);
    {
        CPropertyStorage store(&config, nullptr);
        store.Load();
        store.SetInt("gui_updt_speed", 1);
    }
    StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password());
    Make(false);
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    const CMainWnd::PageFactory others = TestPages(&pages, true);
    frame->SetPageFactory([&](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
        return kind == CMainWnd::PAGE_ADSL ? nullptr : others(kind, parent);
    });
    frame->Start();

    // The page and its panel from the modem's description and statistics.
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
            page = dynamic_cast<CADSLTab*>(frame->GetPage(CMainWnd::PAGE_ADSL));
            return HasStatistics();
        },
        kConnectMs))
        << router.Received();
    const std::string description = frame->GetLogic().GetADSLUIDescription();
    ASSERT_EQ(Panel()->GetModel().GetItems().size(), 18u);
    EXPECT_TRUE(Panel()->GetModel().GetItems()[Item("d")].checked) << "the router trains G.DMT";
    EXPECT_TRUE(Configured(router.Received()).empty()) << "nothing stored, nothing applied";

    // The user's choices: a start-up set, another modulation, SRA on, a hostile SNR level.
    Toggle("p");
    Toggle("sra");
    auto* snr = dynamic_cast<wxTextCtrl*>(Panel()->GetControl(Item("snr")));
    ASSERT_TRUE(snr);
    snr->SetValue(wxS("5;reboot"));
    Panel()->GetStartupBox()->SetValue(true);
    Send(Panel()->GetStartupBox(), wxEVT_CHECKBOX);
    Press("apply_all");
    // Apply All stores the set it sends in the registry value.
    const std::string sent = ToRouterText(config.GetADSLTweak());
    const std::vector<std::string> chosen = {"--mod d", "--mod p", "--bitswap off", "--sra on",
                                             "--trellis off", "--sesdrop off"};
    EXPECT_EQ(Commands(ReadSet(sent)), chosen);
    EXPECT_EQ(DriverCommands(description, sent), chosen);
    std::string startup;
    ReadSet(sent, &startup);
    EXPECT_EQ(startup, "true");

    // The router received those commands, in order, and no other.
    std::vector<std::string> expected;
    for (const std::string& c : chosen)
        expected.push_back("adslctl configure " + c);
    ASSERT_TRUE(guitest::WaitFor([&] { return Configured(router.Received()) == expected; }, kConnectMs))
        << testing::PrintToString(Configured(router.Received()));
    static const std::regex own("adslctl (info --(stats|Bits|SNR)|connection --(up|down)|configure (--mod [adlt2pem]|"
                                "--(bitswap|sra|trellis|sesdrop) (on|off)|--snr -?[0-9]{1,9}))");
    for (const std::string& line : ToolLines(router.Received()))
        EXPECT_TRUE(std::regex_match(line, own)) << line;
    EXPECT_EQ(router.Received().find("reboot"), std::string::npos);
    EXPECT_EQ(router.Received().find("--snr"), std::string::npos);

    // The next connection applies the stored set again, right after the modem is found.
    frame->ConnectToRouter();
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_TRUE(guitest::WaitFor([&] { return Configured(router.Received()) == twice; }, kConnectMs))
        << testing::PrintToString(Configured(router.Received()));
    ASSERT_TRUE(guitest::WaitFor([&] { return HasStatistics() && frame->GetLogic().IsConnected(); },
                                 kConnectMs));

    // Without "Apply at Startup" the stored set stays where it is.
    ASSERT_TRUE(guitest::WaitFor([&] { return !Panel()->GetModel().GetItems().empty(); }, kConnectMs));
    EXPECT_TRUE(Panel()->GetStartupBox()->GetValue()) << "the stored set loaded into the panel";
    Panel()->GetStartupBox()->SetValue(false);
    Send(Panel()->GetStartupBox(), wxEVT_CHECKBOX);
    ReadSet(ToRouterText(config.GetADSLTweak()), &startup);
    EXPECT_EQ(startup, "false");
    frame->ConnectToRouter();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetLogic().IsConnected(); }, kConnectMs));
    const size_t polls = ToolLines(router.Received()).size();
    ASSERT_TRUE(guitest::WaitFor([&] { return ToolLines(router.Received()).size() > polls + 3; }, kConnectMs));
    EXPECT_EQ(Configured(router.Received()), twice);
}
