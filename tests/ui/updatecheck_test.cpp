// The update check: reading the manifest and versions, the fetch on its own thread
// against servers on loopback, what the main window shows for each answer, and the
// update dialog.

#include "mainwndtestutil.h"

#include "peers/refusedport.h"
#include "peers/scriptedserver.h"
#include "ui/mainwndids.h"
#include "ui/updatecheck.h"
#include "ui/updatedlg.h"
#include "ui/updatemanifest.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace
{
// The one address that the sample manifests carry, so a test can compare what was offered with
// this constant.
const std::string kAddress = "https://velmora.example.org/download/velmora-1.3.0.tar.gz";
// Version 1.3.0 is above the 1.2.50 the tests compare with. The line breaks are part of the
// sample, since the fetch test expects the body back byte for byte.
const std::string kNewer = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<velmora version=\"1.3.0\">\r\n  <win>" +
                           kAddress + "</win>\r\n</velmora>\r\n";
// The same version as the running one, so it counts as the latest: equal is not newer.
const std::string kLatest = "<velmora version=\"1.2.50\"><win>" + kAddress + "</win></velmora>";
// A newer version whose address stands under another element than win, so there is nothing to
// offer.
const std::string kNoWin = "<velmora version=\"1.3.0\"><linux>" + kAddress + "</linux></velmora>";

// The reply names no Content-Length, so only the closed connection tells the client that the body
// has ended. The status goes in unchanged, which lets a case append a header line after it, as the
// redirection does with Location.
std::string Reply(const std::string& body, const std::string& status = "200 OK")
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/xml\r\n\r\n" + body;
}

// A server that answers every request with the reply and closes.
void Answer(CScriptedServer& server, const std::string& reply)
{
    // Waiting for the blank line that ends the request headers keeps the reply from overtaking the
    // request, so Received() can be compared with the full request afterwards.
    server.ExpectText("\r\n\r\n").Send(reply).Close();
}

// Call it once the server has started, as the tests do, and pass the result as the server setting.
// The numeric address needs no name lookup.
std::string Server(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Pictures for a person to look at go to $VELMORA_UI_SHOTS when it is set.
void SaveForViewing(wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    // An unset and an empty variable both mean that no picture is written.
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1,
                                           std::string(dir) + "/" + name + ".png"));
    }
}

// Clicks the middle of a window as a user would.
void Click(wxWindow* window)
{
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, so the middle of the client area has to be
    // converted first.
    sim.MouseMove(window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2)));
    // The window handles the pointer's arrival before the button goes down. The click itself is
    // only queued when this function returns, so callers wait for its effect.
    guitest::ProcessEvents();
    sim.MouseClick();
}

// Acts on the update dialog once it runs modally: from a timer, since the code that
// opened it waits below the dialog's own loop.
class CModalUpdateDialog : public wxTimer
{
public:
    // The timer runs from construction, before there is a dialog, and fires every 20 ms until one
    // is found. Create the object before the action that opens the dialog, and keep it alive until
    // the dialog has closed.
    explicit CModalUpdateDialog(std::function<void(CUpdateDlg* dialog)> act) : m_act(std::move(act))
    {
        Start(20);
    }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
        {
            CUpdateDlg* dialog = dynamic_cast<CUpdateDlg*>(window);
            // A dialog that exists but is not yet in its modal loop is passed over until a later
            // tick, because the action may call EndModal(), which needs a modal dialog.
            if (dialog && dialog->IsModal())
            {
                // Stopped before the action runs: the action waits in event loops of its own,
                // where another tick would find the same dialog and start the action a second
                // time.
                Stop();
                m_act(dialog);
                // The action may have closed windows, so the walk over the top-level list is not
                // resumed.
                return;
            }
        }
    }

private:
    std::function<void(CUpdateDlg*)> m_act;
};
} // namespace

// Comparing as numbers matters for 1.10.0: read as {1, 10, 0} it is newer than 1.2.50 because 10
// is above 2, while a comparison of the texts would put it lower.
TEST(UpdateManifestTest, VersionsAreReadAsThreeNumbersAndComparedAsNumbers)
{
    // A part that is not wholly a number counts as 0, so "1.2.50beta" reads as {1, 2, 0} and is
    // older than 1.2.50. Missing parts are 0 and a fourth part is ignored. 4294967295 still fits
    // an unsigned part; one more does not and gives 0.
    const struct
    {
        const char* text;
        std::array<unsigned, 3> parts;
        bool newer; // than 1.2.50
    } cases[] = {
        {"1.2.50", {1, 2, 50}, false},
        {"1.2.51", {1, 2, 51}, true},
        {"1.3.0", {1, 3, 0}, true},
        {"2.0.0", {2, 0, 0}, true},
        {"1.10.0", {1, 10, 0}, true},
        {"2", {2, 0, 0}, true},
        {"1.2", {1, 2, 0}, false},
        {"1.2.49", {1, 2, 49}, false},
        {"0.99.99", {0, 99, 99}, false},
        {"abc", {0, 0, 0}, false},
        {"1.x.5", {1, 0, 5}, false},
        {"1.2.50beta", {1, 2, 0}, false},
        {"1.2.50.7", {1, 2, 50}, false},
        {"1.2.4294967296", {1, 2, 0}, false},
        {"1.2.4294967295", {1, 2, 4294967295u}, true},
        {"", {0, 0, 0}, false},
        {" 1.3.0\n", {1, 3, 0}, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CUpdateManifest::ReadVersion(c.text), c.parts) << c.text;
        EXPECT_EQ(CUpdateManifest::IsNewerVersion(c.text, CMainWnd::kVersion), c.newer) << c.text;
    }
    // The rule for unreadable parts holds for the running version too: "1.x.4" reads as {1, 0, 4},
    // which is below {1, 0, 5}.
    EXPECT_TRUE(CUpdateManifest::IsNewerVersion("1.0.5", "1.x.4"));
}

// Decide() both parses the body and picks the answer. A failed request outranks the body: the
// first case passes a valid newer manifest and still gets neither version nor address.
TEST(UpdateManifestTest, WhatAFinishedCheckShows)
{
    typedef CUpdateManifest M;
    const struct
    {
        const char* what;
        bool failed;
        std::string body;
        // A silent check keeps only the update answer; where the menu reports an unreachable
        // server or the latest version, silence gives ANSWER_NONE.
        M::Answer menu, silent;
        // Both are also filled when nothing is offered: the latest version still yields 1.2.50 and
        // its address. A refused address is left empty while the version stays, as for the ftp
        // download.
        std::string version, address; // offered
    } cases[] = {
        {"request failed", true, kNewer, M::ANSWER_UNREACHABLE, M::ANSWER_NONE, "", ""},
        {"newer", false, kNewer, M::ANSWER_UPDATE, M::ANSWER_UPDATE, "1.3.0", kAddress},
        {"the download's version replaces the root's", false,
         "<velmora version=\"1.2.49\"><win version=\"1.3.0\">" + kAddress + "</win></velmora>", M::ANSWER_UPDATE,
         M::ANSWER_UPDATE, "1.3.0", kAddress},
        {"an empty download version leaves the root's", false,
         "<velmora version=\"1.3.0\"><win version=\"\">" + kAddress + "</win></velmora>", M::ANSWER_UPDATE,
         M::ANSWER_UPDATE, "1.3.0", kAddress},
        {"the download's older version", false,
         "<velmora version=\"1.3.0\"><win version=\"1.2.50\">" + kAddress + "</win></velmora>", M::ANSWER_LATEST,
         M::ANSWER_NONE, "1.2.50", kAddress},
        {"latest", false, kLatest, M::ANSWER_LATEST, M::ANSWER_NONE, "1.2.50", kAddress},
        {"not a number", false, "<velmora version=\"new\"><win>" + kAddress + "</win></velmora>", M::ANSWER_LATEST,
         M::ANSWER_NONE, "new", kAddress},
        {"no download", false, kNoWin, M::ANSWER_NONE, M::ANSWER_NONE, "1.3.0", ""},
        {"an empty download", false, "<velmora version=\"1.3.0\"><win/></velmora>", M::ANSWER_NONE, M::ANSWER_NONE,
         "1.3.0", ""},
        {"no version", false, "<velmora><win>" + kAddress + "</win></velmora>", M::ANSWER_NONE, M::ANSWER_NONE, "",
         kAddress},
        {"another root", false, "<other version=\"1.3.0\"><win>" + kAddress + "</win></other>", M::ANSWER_NONE,
         M::ANSWER_NONE, "", ""},
        {"not XML", false, "<html><body>Not Found</body>", M::ANSWER_NONE, M::ANSWER_NONE, "", ""},
        {"plain text", false, "1.3.0 " + kAddress, M::ANSWER_NONE, M::ANSWER_NONE, "", ""},
        {"empty", false, "", M::ANSWER_NONE, M::ANSWER_NONE, "", ""},
        {"ftp download", false, "<velmora version=\"1.3.0\"><win>ftp://velmora.example.org/v.tgz</win></velmora>",
         M::ANSWER_NONE, M::ANSWER_NONE, "1.3.0", ""},
        {"script download", false, "<velmora version=\"1.3.0\"><win>javascript:alert(1)</win></velmora>",
         M::ANSWER_NONE, M::ANSWER_NONE, "1.3.0", ""},
        {"file download", false, "<velmora version=\"1.3.0\"><win>file:///etc/passwd</win></velmora>",
         M::ANSWER_NONE, M::ANSWER_NONE, "1.3.0", ""},
        {"no host", false, "<velmora version=\"1.3.0\"><win>http://</win></velmora>", M::ANSWER_NONE,
         M::ANSWER_NONE, "1.3.0", ""},
        {"blank inside", false, "<velmora version=\"1.3.0\"><win>http://a b/</win></velmora>", M::ANSWER_NONE,
         M::ANSWER_NONE, "1.3.0", ""},
        {"upper-case scheme, blanks around", false,
         "<velmora version=\"1.3.0\"><win>\r\n  HTTP://velmora.example.org/v.tgz\r\n</win></velmora>",
         M::ANSWER_UPDATE, M::ANSWER_UPDATE, "1.3.0", "HTTP://velmora.example.org/v.tgz"},
        {"escaped", false, "<velmora version=\"1.3.0\"><win>https://h/d?a=1&amp;b=2</win></velmora>",
         M::ANSWER_UPDATE, M::ANSWER_UPDATE, "1.3.0", "https://h/d?a=1&b=2"},
        {"non-ASCII characters", false,
         "<velmora version=\"1.3.0\"><win>https://velmora.example.org/\xD0\xBD\xD0\xBE\xD0\xB2\xE2\x82\xAC</win>"
         "</velmora>",
         M::ANSWER_UPDATE, M::ANSWER_UPDATE, "1.3.0", "https://velmora.example.org/____"},
    };
    for (const auto& c : cases)
    {
        for (bool silent : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (silent ? " (silent)" : " (menu)"));
            // A fresh object for each mode, so that a version or address from the previous round
            // cannot make a check pass.
            CUpdateManifest m;
            // Has to come before the two getters, which return what this call has read.
            EXPECT_EQ(m.Decide(c.failed, c.body, silent, CMainWnd::kVersion), silent ? c.silent : c.menu);
            EXPECT_EQ(m.GetVersion(), c.version);
            EXPECT_EQ(m.GetAddress(), c.address);
        }
    }
}

// A whole UTF-8 sequence becomes one underscore, so the three bytes E2 82 AC give "_". Bytes that
// form no complete sequence are replaced one by one, so the cut-off E2 82 gives "__".
TEST(UpdateManifestTest, TheBodyIsReducedToAsciiCharacterByCharacter)
{
    const struct
    {
        // In the case with the digit the literal is split because a hex escape takes every hex
        // digit that follows: unsplit, the 1 would become part of \xAC.
        std::string utf8, ascii;
    } cases[] = {
        {"plain <a/>\r\n", "plain <a/>\r\n"},
        {"caf\xC3\xA9", "caf_"},
        {"\xE2\x82\xAC" "1", "_1"},
        {"\xF0\x9F\x98\x80!", "_!"},
        {"latin-1 \xE9t\xE9", "latin-1 _t_"},
        {"cut \xE2\x82", "cut __"},
        {"\xFF\xFE", "__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUpdateManifest::ToAscii(c.utf8), c.ascii) << c.ascii;
}

// A refused setting still fills both results: the host is the text before the colon and the port
// falls back to 80.
TEST(UpdateCheckTest, TheServerSettingIsAHostWithAnOptionalPort)
{
    // Ports from 1 to 65535 are accepted, so 0 and 65536 mark the two edges. The port must be
    // digits to its end: "h:8o" is refused, not read as port 8.
    const struct
    {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"velmora.example.org", true, "velmora.example.org", 80},
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"h:1", true, "h", 1},
        {"h:65535", true, "h", 65535},
        {"h:0", false, "h", 80},
        {"h:65536", false, "h", 80},
        {"h:123456", false, "h", 80},
        {"h:", false, "h", 80},
        {"h:8o", false, "h", 80},
        {"h:-1", false, "h", 80},
        {":80", false, "", 80},
        {"", false, "", 80},
    };
    for (const auto& c : cases)
    {
        std::string host;
        // Starts at 0, a value no case expects, so the 80 of the failing cases must have been
        // written by the call.
        uint16_t port = 0;
        EXPECT_EQ(CUpdateCheck::SplitServer(c.text, host, port), c.ok) << c.text;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    EXPECT_EQ(CUpdateCheck::RequestPath(CMainWnd::kVersion), "/download/vlmversion.xml?v=1.2.50");
}

// The fetch itself, on the check's own thread; the reply comes through the event queue.
class UpdateFetchTest : public CGuiTest
{
protected:
    // Starts a check and handles events until it has ended. The result is false when the start is
    // refused, the time runs out or no reply came, so tests assert it before they look at got.
    bool Run(const std::string& server)
    {
        // Dropped first, so the reply of an earlier run cannot pass for this one's.
        got.reset();
        // The callback stores a copy, because the tests read the reply after the callback has
        // returned.
        if (!check.Start(server, "/download/vlmversion.xml?v=1.2.50",
                         [this](const CUpdateCheck::Reply& r) { got = std::make_unique<CUpdateCheck::Reply>(r); }))
            return false;
        // Asking for got as well checks an order the window tests rely on: once IsRunning() turns
        // false, the reply has already been delivered.
        return guitest::WaitFor([this] { return !check.IsRunning(); }, 30000) && got;
    }

    CUpdateCheck check;
    std::unique_ptr<CUpdateCheck::Reply> got;
};

TEST_F(UpdateFetchTest, AnAnswerIsFetchedOnceWithTheHeader)
{
    CScriptedServer server;
    Answer(server, Reply(kNewer));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(Run(Server(server.Port())));
    EXPECT_FALSE(got->failed);
    EXPECT_EQ(got->attempts, 1);
    EXPECT_EQ(got->body, kNewer);
    // The complete request is compared, so an added or reordered header fails here. The Host line
    // has no port, although the server is not on port 80.
    EXPECT_EQ(server.Received(), "GET /download/vlmversion.xml?v=1.2.50 HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                 "Content-type: text/html; charset=utf-8\r\n\r\n");
}

// The number of attempts depends on how far a check gets: three when no connection is made, one
// when the request fails after connecting, none when the setting is unusable.
TEST_F(UpdateFetchTest, FailuresAndHowOftenTheyAreTried)
{
    // The server that never answers ends its case only by the time limit, so these values bound
    // how long this test takes.
    check.SetTimeouts(1000, 20);
    CRefusedPort refused;
    ASSERT_TRUE(Run(Server(refused.Port())));
    EXPECT_TRUE(got->failed);
    EXPECT_EQ(got->attempts, 3) << "a refused connection is tried three times";

    const struct
    {
        const char* what;
        std::string reply; // empty: never answered
    } cases[] = {
        {"not found", Reply("<velmora/>", "404 Not Found")},
        {"server error", Reply("", "500 Internal Server Error")},
        {"a redirection", Reply("", "302 Found\r\nLocation: http://elsewhere/")},
        {"no HTTP", "SSH-2.0-OpenSSH\r\n"},
        {"never answered", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CScriptedServer server;
        // With no reply to send, the script reads the request and neither answers nor closes,
        // leaving the client to give up by itself.
        if (c.reply.empty())
            server.ExpectText("\r\n\r\n");
        else
            Answer(server, c.reply);
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(Run(Server(server.Port())));
        EXPECT_TRUE(got->failed);
        EXPECT_EQ(got->attempts, 1) << "a request that failed once connected is not repeated";
        // The 404 reply does carry a body, and it must not come through, or an error page could be
        // taken for a manifest.
        EXPECT_TRUE(got->body.empty());
        // Counted at the server, this also shows that the redirection was not followed back here
        // and that no failure was retried.
        EXPECT_EQ(server.Connections(), 1u);
    }

    for (const char* bad : {"", ":80", "127.0.0.1:0", "127.0.0.1:http"})
    {
        // An unusable setting does not make Start() return false. The failure arrives through the
        // callback like others do, so a caller has one path for both.
        ASSERT_TRUE(Run(bad)) << bad;
        EXPECT_TRUE(got->failed) << bad;
        EXPECT_EQ(got->attempts, 0) << bad;
    }
}

TEST_F(UpdateFetchTest, ASecondStartWhileOneRunsIsRefusedAndAGoneCheckGetsNoReply)
{
    // Each connection is answered a moment after its request, one after the other.
    CScriptedServer server;
    // The pause keeps the first check waiting while the second start is tried and while the first
    // check is destroyed.
    server.ExpectText("\r\n\r\n").Pause(300).Send(Reply(kLatest)).Close();
    ASSERT_TRUE(server.Start());
    // Declared outside the block because the callback holds a reference to it and it is read after
    // the check has gone.
    bool second = false;
    {
        // The block ends this check's life while its request is unanswered. Its callback fails the
        // test, so a reply delivered after that would be noticed.
        CUpdateCheck gone;
        ASSERT_TRUE(gone.Start(Server(server.Port()), "/", [](const CUpdateCheck::Reply&) { FAIL(); }));
        EXPECT_TRUE(gone.IsRunning());
        EXPECT_FALSE(gone.Start(Server(server.Port()), "/", [&](const CUpdateCheck::Reply&) { second = true; }));
        // Without this wait the check could be destroyed before it has connected, and the count of
        // two connections below would depend on timing.
        ASSERT_TRUE(server.WaitConnections(1, 5000));
    }
    // The next request is answered once the gone check's thread has had its reply.
    ASSERT_TRUE(Run(Server(server.Port())));
    EXPECT_FALSE(got->failed);
    EXPECT_EQ(server.Connections(), 2u);
    // A reply still queued for the destroyed check would be delivered here, before the last look
    // at the flag.
    guitest::ProcessEvents();
    EXPECT_FALSE(second);
}

class UpdateCheckWindowTest : public CMainWndTest
{
protected:
    // windowShown is taken at the moment of the offer, so the tests can tell that the window was
    // already visible then and was not shown afterwards.
    struct Offer
    {
        std::string version, address;
        bool windowShown;
        bool operator==(const Offer& o) const
        {
            return version == o.version && address == o.address && windowShown == o.windowShown;
        }
    };

    // The window with its update dialog answered, asking server.
    void MakeAsking(const std::string& server)
    {
        Make();
        CMainWnd::Dialogs d;
        // Recording the offer in place of opening a modal dialog lets the test go on without
        // anyone to close it.
        d.updateAvailable = [this](const wxString& version, const wxString& address) {
            offers.push_back({version.ToStdString(), address.ToStdString(), frame->IsShown()});
        };
        frame->SetDialogs(d);
        frame->GetSettings().SetString("gui_upd_server", server);
        frame->GetUpdateCheck().SetTimeouts(5000, 20);
    }

    // Stores the settings the window reads at its start.
    void Store(bool checkAtStart, const std::string& server)
    {
        // Use it before the window is made, because the window reads the option at its start. The
        // storage is loaded first, so the two values are set on top of what the configuration
        // already holds.
        CPropertyStorage store(&config, nullptr);
        store.Load();
        store.SetBool("gui_check_upd", checkAtStart);
        store.SetString("gui_upd_server", server);
    }

    // Handles events while it waits, at most 30 seconds. The reply has been dealt with when it
    // returns true, so offers and messages can be compared at once.
    bool WaitChecked() { return guitest::WaitFor([this] { return !frame->GetUpdateCheck().IsRunning(); }, 30000); }

    std::vector<Offer> offers;
};

TEST_F(UpdateCheckWindowTest, ANewerVersionShowsTheWindowAndOffersTheDownload)
{
    CScriptedServer server;
    Answer(server, Reply(kNewer));
    ASSERT_TRUE(server.Start());
    MakeAsking(Server(server.Port()));
    // The window must be hidden beforehand, or the true in the expected offer would prove nothing
    // about the check showing it.
    ASSERT_FALSE(frame->IsShown());
    Command(ID_CHECK_UPDATES);
    ASSERT_TRUE(WaitChecked());
    EXPECT_EQ(offers, (std::vector<Offer>{{"1.3.0", kAddress, true}}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(server.Connections(), 1u);
    const std::string request = server.Received();
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the request without fixing the Host line.
    EXPECT_EQ(request.rfind("GET /download/vlmversion.xml?v=1.2.50 HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nContent-type: text/html; charset=utf-8\r\n"), std::string::npos) << request;
}

// The same replies go through both ways of asking. Only the messages may differ; a newer version
// is offered in either mode.
TEST_F(UpdateCheckWindowTest, WhatEachAnswerShowsFromTheMenuAndSilently)
{
    const std::string unreachable = "Message: Unable to connect to update server";
    const struct
    {
        const char* what;
        std::string reply;
        std::vector<std::string> menu, silent;
        size_t offers; // in both modes
    } cases[] = {
        {"latest", Reply(kLatest), {"Message: You have the latest version."}, {}, 0},
        {"newer", Reply(kNewer), {}, {}, 1},
        {"no download", Reply(kNoWin), {}, {}, 0},
        {"not XML", Reply("<html><head><title>Index</title></head>"), {}, {}, 0},
        {"ftp download", Reply("<velmora version=\"9.0.0\"><win>ftp://velmora.example.org/v.tgz</win></velmora>"),
         {}, {}, 0},
        {"not found", Reply(kNewer, "404 Not Found"), {unreachable}, {}, 0},
    };
    // One window serves all the rounds. It starts without a server because each round has a server
    // with its own port.
    MakeAsking("");
    for (const auto& c : cases)
    {
        for (bool silent : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (silent ? " (silent)" : " (menu)"));
            CScriptedServer server;
            Answer(server, c.reply);
            ASSERT_TRUE(server.Start());
            // The setting changes while the window lives, so this works only because the window
            // reads it again for each check.
            frame->GetSettings().SetString("gui_upd_server", Server(server.Port()));
            messages.clear();
            offers.clear();
            if (silent)
                frame->CheckForUpdates(true);
            else
                Command(ID_CHECK_UPDATES);
            ASSERT_TRUE(WaitChecked());
            EXPECT_EQ(messages, silent ? c.silent : c.menu);
            EXPECT_EQ(offers.size(), c.offers);
            EXPECT_EQ(server.Connections(), 1u);
        }
    }
}

// One failure is tried both ways: the menu command ends in a message, the silent check in nothing
// at all.
TEST_F(UpdateCheckWindowTest, ARefusedServerIsReportedOnlyFromTheMenu)
{
    CRefusedPort refused;
    MakeAsking(Server(refused.Port()));
    Command(ID_CHECK_UPDATES);
    ASSERT_TRUE(WaitChecked());
    EXPECT_EQ(messages, (std::vector<std::string>{"Message: Unable to connect to update server"}));
    messages.clear();
    frame->CheckForUpdates(true);
    ASSERT_TRUE(WaitChecked());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(offers.empty());
}

TEST_F(UpdateCheckWindowTest, TheWindowKeepsWorkingWhileTheServerSaysNothing)
{
    CScriptedServer server;
    server.ExpectText("\r\n\r\n");
    ASSERT_TRUE(server.Start());
    MakeAsking(Server(server.Port()));
    // Replaces the 5000 set by MakeAsking(). It has to outlast the steps up to the handled event,
    // since running out of time is what ends this check.
    frame->GetUpdateCheck().SetTimeouts(3000, 20);
    Command(ID_CHECK_UPDATES);
    EXPECT_TRUE(messages.empty()) << "the menu command returned before the answer";
    EXPECT_TRUE(frame->GetUpdateCheck().IsRunning());
    // A second check meanwhile is dropped.
    Command(ID_CHECK_UPDATES);
    frame->CheckForUpdates(true);
    ASSERT_TRUE(server.WaitConnections(1, 5000));
    bool handled = false, whileRunning = false;
    frame->CallAfter([&] {
        handled = true;
        // Read inside the queued call, because by the time the test looks the check might have
        // ended and the answer would be wrong.
        whileRunning = frame->GetUpdateCheck().IsRunning();
    });
    ASSERT_TRUE(guitest::WaitFor([&] { return handled; }));
    EXPECT_TRUE(whileRunning) << "events are handled while the check waits";
    EXPECT_TRUE(messages.empty());

    ASSERT_TRUE(WaitChecked());
    guitest::ProcessEvents();
    // Three checks were asked for and one message is expected, so the two dropped ones end without
    // any report of their own.
    EXPECT_EQ(messages, (std::vector<std::string>{"Message: Unable to connect to update server"}));
    EXPECT_EQ(server.Connections(), 1u) << "connected, timed out, not tried again";
}

TEST_F(UpdateCheckWindowTest, AWindowClosedDuringACheckIsLeftAlone)
{
    CScriptedServer server;
    server.ExpectText("\r\n\r\n").Pause(300).Send(Reply(kNewer)).Close();
    ASSERT_TRUE(server.Start());
    MakeAsking(Server(server.Port()));
    Command(ID_CHECK_UPDATES);
    // Makes sure that the request is under way when the window closes; otherwise the check might
    // end before it has reached the server.
    ASSERT_TRUE(server.WaitConnections(1, 5000));
    Close();
    // Close() leaves frame null, so nothing below may use it.
    ASSERT_FALSE(frame);
    // The answer comes after the window has gone; the next request is answered after it.
    CUpdateCheck next;
    bool answered = false;
    // The server takes one connection after the other, so an answer here means that the pause for
    // the closed window's request is over.
    ASSERT_TRUE(next.Start(Server(server.Port()), "/", [&](const CUpdateCheck::Reply& r) { answered = !r.failed; }));
    ASSERT_TRUE(guitest::WaitFor([&] { return !next.IsRunning(); }, 30000));
    EXPECT_TRUE(answered);
    // Gives a late reply to the closed window its chance to arrive before the two lists are found
    // empty.
    guitest::ProcessEvents();
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateCheckWindowTest, TheStartChecksSilentlyWhenTheOptionIsOn)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    CScriptedServer server;
    Answer(server, Reply(kNewer));
    ASSERT_TRUE(server.Start());

    // The same server serves both halves, so its count has to stay 0 with the option off and reach
    // 1 with it on.
    Store(false, Server(server.Port()));
    MakeAsking(Server(server.Port()));
    frame->Start();
    EXPECT_FALSE(frame->GetUpdateCheck().IsRunning()) << "no check with the option off";
    // Handling the pending events rules out a check that Start() merely queued for later.
    guitest::ProcessEvents();
    EXPECT_EQ(server.Connections(), 0u);
    Close();

    Store(true, Server(server.Port()));
    MakeAsking(Server(server.Port()));
    frame->Start();
    EXPECT_TRUE(frame->GetUpdateCheck().IsRunning());
    ASSERT_TRUE(WaitChecked());
    EXPECT_EQ(offers, (std::vector<Offer>{{"1.3.0", kAddress, true}}));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(server.Connections(), 1u);
}

TEST_F(UpdateCheckWindowTest, TheWindowsOwnDialogOpensTheDownloadThroughTheApplication)
{
    CScriptedServer server;
    Answer(server, Reply(kNewer));
    ASSERT_TRUE(server.Start());
    // Plain Make() leaves the window's own dialog in place, where MakeAsking() would replace it
    // with the recording one.
    Make();
    frame->GetSettings().SetString("gui_upd_server", Server(server.Port()));
    bool acted = false;
    // Has to exist before the command: once the dialog is modal, the test's own code does not
    // continue until it closes.
    CModalUpdateDialog driver([&](CUpdateDlg* dialog) {
        acted = true;
        EXPECT_TRUE(guitest::WaitFor([&] { return dialog->IsShownOnScreen(); }));
        guitest::WaitFor([] { return false; }, 300); // placed by the window manager
        SaveForViewing(dialog, "update-dialog");
        Click(dialog->GetLink());
        // The address is recorded by the test application, so the click can be checked by what was
        // asked to open.
        EXPECT_TRUE(guitest::WaitFor([&] { return !app.opened.empty(); }));
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        ASSERT_TRUE(ok);
        Click(ok);
        if (!guitest::WaitFor([&] { return !dialog->IsModal(); }))
        {
            ADD_FAILURE() << "OK did not close the dialog";
            // Ends the modal loop by force when the click did not, so that the failure is reported
            // and the test does not hang.
            dialog->EndModal(wxID_OK);
        }
    });
    Command(ID_CHECK_UPDATES);
    ASSERT_TRUE(WaitChecked());
    EXPECT_TRUE(acted);
    EXPECT_EQ(app.opened, (std::vector<std::string>{kAddress}));
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_FALSE(dynamic_cast<CUpdateDlg*>(window)) << "the dialog is destroyed";
}

TEST(UpdateDlgTest, ShowsTheVersionAndALinkToTheAddress)
{
    // This test has no window fixture, so it asks for the display itself.
    VELMORA_REQUIRE_DISPLAY();
    CUpdateDlg dialog(wxS("1.3.0"), wxString(kAddress));
    EXPECT_EQ(dialog.GetTitle(), "An update is available");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetParent(), nullptr);
    std::vector<std::string> texts;
    wxWindow* ok = nullptr;
    // The children come in the order they were created, so the expected texts also fix that the
    // caption precedes the version.
    for (wxWindow* child : dialog.GetChildren())
    {
        if (wxStaticText* text = dynamic_cast<wxStaticText*>(child))
        {
            EXPECT_EQ(text->GetName(), "staticText");
            texts.push_back(text->GetLabel().ToStdString());
        }
        if (child->GetId() == wxID_OK)
            ok = child;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"To Version:", "1.3.0"}));
    wxHyperlinkCtrl* link = dialog.GetLink();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetName(), "hyperlink");
    EXPECT_EQ(link->GetLabel(), "Click here to download update");
    EXPECT_EQ(link->GetURL(), kAddress);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(dynamic_cast<wxButton*>(ok));

    // Laid out: the link under the texts, the button under the link, nothing overlapping,
    // at least as wide as the spacer, on the middle of the screen.
    const wxRect label = dialog.GetChildren()[0]->GetRect(), version = dialog.GetChildren()[1]->GetRect();
    EXPECT_LE(label.GetRight(), version.GetLeft());
    EXPECT_LE(std::max(label.GetBottom(), version.GetBottom()), link->GetRect().GetTop());
    EXPECT_LE(link->GetRect().GetBottom(), ok->GetRect().GetTop());
    EXPECT_GE(dialog.GetClientSize().x, 200);
    // Rectangles of children are relative to the dialog's client area, so half its width is the
    // middle to compare with. Halving whole pixels can be off by one, hence the small tolerance.
    EXPECT_LE(std::abs(link->GetRect().x + link->GetRect().width / 2 - dialog.GetClientSize().x / 2), 2);
    EXPECT_LE(std::abs(ok->GetRect().x + ok->GetRect().width / 2 - dialog.GetClientSize().x / 2), 8);

    std::vector<std::string> opened;
    // The opener takes the address in place of the default action and reports it as handled.
    dialog.SetOpener([&](const wxString& address) {
        opened.push_back(address.ToStdString());
        return true;
    });
    // Shown without a modal loop, so the click can follow directly, without the timer the modal
    // test needs.
    ASSERT_TRUE(guitest::ShowAndSettle(&dialog));
    Click(link);
    EXPECT_TRUE(guitest::WaitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, (std::vector<std::string>{kAddress}));
}
