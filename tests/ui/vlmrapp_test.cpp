// The real program (the velmora executable) on the test desktop: one copy per user and
// its activation, the start switches, the language, and the window against the scripted
// router. Each test gives the copies a private configuration, home and runtime folder.

#include "peers/childprocess.h"
#include "peers/configfolder.h"
#include "peers/refusedport.h"
#include "peers/sshdpeer.h"
#include "peers/telnetdpeer.h"
#include "peers/testutil.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/ipc.h>
#include <wx/log.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The build folder comes in as a compile-time macro and is joined to the name as adjacent string
// literals, so the tests run the program from the build tree, not an installed one.
const char kProgram[] = VELMORA_BUILD_DIR "/velmora";
// An upper bound for polling in milliseconds. Waits that depend on a router connection use 60000
// instead.
const int kWaitMs = 30000;

// The result of the child run is dropped, so a tool that fails looks like one that printed nothing
// useful. Callers search the returned text and treat a missing match as "no".
std::string Run(const std::vector<std::string>& argv)
{
    std::string out;
    CChildProcess::Run(argv, &out, 10000);
    return out;
}

// Each argument stays a separate list element, so patterns such as "^Velmora" are written without
// shell quoting.
std::string Xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(argv);
}

// Empty lines are dropped: "a\n\nb\n" gives {"a", "b"}, and empty output gives an empty list, so
// the loops over it simply do not run.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

// One private set of folders, the settings in it, and the copies of the program that
// use them.
class CProgramHome
{
public:
    CProgramHome() : m_dir(testutil::MakeTempDir("program"))
    {
        // Parents come before children because mkdir makes a single level at a time. Mode 0700
        // keeps the folders to the owner, as a runtime folder has to be.
        mkdir((m_dir + "/config").c_str(), 0700);
        mkdir((m_dir + "/config/tovin").c_str(), 0700);
        mkdir((m_dir + "/home").c_str(), 0700);
        mkdir((m_dir + "/runtime").c_str(), 0700);
        // The syslog port is found by binding a UDP socket and reading its number back. The socket
        // is closed again at once so that a copy can bind that port itself.
        const int fd = testutil::BindUdp();
        m_syslogPort = testutil::LocalPort(fd);
        close(fd);
    }
    ~CProgramHome()
    {
        // The process objects must go before the folder that holds their logs and sockets. Left to
        // the member destructors, they would go after RemoveTree, because members are destroyed
        // once this body has ended.
        m_copies.clear();
        testutil::RemoveTree(m_dir);
    }

    // The stored settings: a telnet (or SSH) router and a few options.
    void Store(int port, const std::string& extra = std::string(), int proto = 0, const std::string& user = "admin",
               const std::string& password = "linux-pw")
    {
        // The extra text lands after the properties line and still inside [velmora], so
        // "lang=158\n" becomes one more key of that section. The tests pass proto 0 for telnet and
        // 1 for SSH. Call this before Start, so that the copy finds the settings when it reads
        // them.
        testutil::WriteFile(ConfigFile(),
                            "[velmora]\nuser=" + user + "\npassword=" + password + "\nip=127.0.0.1\nport=" +
                                std::to_string(port) + "\nproto=" + std::to_string(proto) +
                                "\nlogin=login\nproperties=<properties sl_udp_port=\"" +
                                std::to_string(m_syslogPort) + "\" gui_check_upd=\"false\"/>\n" + extra,
                            0600);
    }

    // Starts a copy with these arguments; its output goes to copy<N>.log.
    CChildProcess& Start(const std::vector<std::string>& args = {})
    {
        // env sets the variables for the copy alone and then replaces itself with the program, so
        // Pid() is the program's own process number, which Frame and LockHolder rely on. The x11
        // backend is needed because xdotool, xprop and xwininfo see X windows.
        std::vector<std::string> argv{"/usr/bin/env", "HOME=" + m_dir + "/home", "XDG_CONFIG_HOME=" + m_dir + "/config",
                                      "XDG_RUNTIME_DIR=" + m_dir + "/runtime", "GDK_BACKEND=x11", "VELMORA_TRACE=1",
                                      kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        // The object is added before the log name is formed, so the first copy writes copy1.log
        // and Log(1) reads it. Holding it by pointer keeps the returned reference valid when a
        // later Start makes the vector grow.
        m_copies.push_back(std::make_unique<CChildProcess>());
        std::string error;
        const std::string log = m_dir + "/copy" + std::to_string(m_copies.size()) + ".log";
        // An ASSERT cannot be used in a function that returns a value, so a failed start is
        // recorded here and the caller still gets the object.
        EXPECT_TRUE(m_copies.back()->Start(argv, log, &error)) << error;
        return *m_copies.back();
    }

    // The main window of a copy ("Velmora..." titled), shown or not; 0 until it exists.
    static unsigned long Frame(pid_t pid)
    {
        // (the toolkit's own hidden windows are named "velmora")
        for (const std::string& id : Lines(Xdotool({"search", "--all", "--pid", std::to_string(pid), "--name", "^Velmora"})))
        {
            // The search pattern is not enough, since xdotool matches names without regard to case
            // and would also return "velmora". The title is therefore read again and compared
            // exactly from its first character.
            const unsigned long w = std::strtoul(id.c_str(), nullptr, 10);
            if (Title(w).rfind("Velmora", 0) == 0)
                return w;
        }
        // Zero is free to mean "no window", because X gives no window that id.
        return 0;
    }
    // The lambda stores each poll's answer in w, so a timeout returns 0 and callers must check for
    // it before using the id.
    static unsigned long WaitFrame(pid_t pid)
    {
        unsigned long w = 0;
        guitest::WaitFor([&] { return (w = Frame(pid)) != 0; }, kWaitMs);
        return w;
    }
    // xdotool ends its output with a newline. It is cut off so that tests can compare a whole
    // title with EXPECT_EQ.
    static std::string Title(unsigned long w)
    {
        std::string name = Xdotool({"getwindowname", std::to_string(w)});
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
    }
    // IsViewable means that the window and all its ancestors are mapped. An unmapped window, and
    // also one that no longer exists, gives false.
    static bool Viewable(unsigned long w)
    {
        return Run({"/usr/bin/xwininfo", "-id", std::to_string(w)}).find("Map State: IsViewable") != std::string::npos;
    }
    // The window manager's state: "Normal", "Iconic", or empty when the window is withdrawn.
    static std::string WmState(unsigned long w)
    {
        // For an iconified window xprop prints "window state: Iconic". When the property is absent
        // none of the three words is found, which gives the empty result.
        const std::string out = Run({"/usr/bin/xprop", "-id", std::to_string(w), "WM_STATE"});
        for (const char* s : {"Normal", "Iconic", "Withdrawn"})
            if (out.find(std::string("window state: ") + s) != std::string::npos)
                return s;
        return std::string();
    }
    // Waits for either state: with false it waits until the window is hidden. The return value
    // tells whether that state came in time.
    static bool WaitViewable(unsigned long w, bool viewable)
    {
        return guitest::WaitFor([&] { return Viewable(w) == viewable; }, kWaitMs);
    }
    // Compares the start of the title, so text after the prefix does not matter. The longer limit
    // leaves room for a login to the router.
    static bool WaitTitle(unsigned long w, const std::string& prefix)
    {
        return guitest::WaitFor([&] { return Title(w).rfind(prefix, 0) == 0; }, 60000);
    }

    // The activation socket the running copy listens on; empty when there is none.
    std::string Socket() const
    {
        std::string found;
        if (DIR* d = opendir((m_dir + "/runtime").c_str()))
        {
            // If several sockets exist, the last one read wins, and readdir promises no order.
            // Tests that need the socket of a particular copy therefore read its path while that
            // copy is the only one running.
            while (dirent* e = readdir(d))
            {
                const std::string name = e->d_name;
                // The size test comes first so that size() - 5 cannot wrap around for a short
                // name; it also leaves out a file called just ".sock".
                if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
                    found = m_dir + "/runtime/" + name;
            }
            closedir(d);
        }
        return found;
    }
    // The instance name, from the socket's file name ("velmora-<name>.sock").
    static std::string NameOf(const std::string& socket)
    {
        // The 9 is the length of "/velmora-" and the 5 that of ".sock". For "/r/velmora-abc.sock",
        // 19 characters with the match at 2, the name has 19 - 2 - 9 - 5 = 3 characters: "abc".
        // The path must end in ".sock", which Socket() ensures; an empty path gives an empty name.
        const size_t slash = socket.rfind("/velmora-");
        return slash == std::string::npos ? std::string() : socket.substr(slash + 9, socket.size() - slash - 9 - 5);
    }

    // The process the instance lock names (0 when there is no lock file).
    pid_t LockHolder() const
    {
        // The lock file lies beside the socket and is called by the bare instance name, with the
        // process number as text. Since the name is taken from the socket, this gives 0 whenever
        // there is no socket, even if a lock remains.
        const std::string socket = Socket();
        const std::string name = NameOf(socket);
        return name.empty() ? 0 : static_cast<pid_t>(std::atoi(testutil::ReadFile(m_dir + "/runtime/" + name).c_str()));
    }
    std::string ConfigFile() const { return m_dir + "/config/tovin/tovin.conf"; }
    // Copies are numbered from 1 in the order of the Start calls, including those that have
    // already ended.
    std::string Log(size_t n) const { return testutil::ReadFile(m_dir + "/copy" + std::to_string(n) + ".log"); }
    const std::string& Dir() const { return m_dir; }
    int SyslogPort() const { return m_syslogPort; }

private:
    std::string m_dir;
    int m_syslogPort = 0;
    std::vector<std::unique_ptr<CChildProcess>> m_copies;
};

// True when a Unix-domain socket listens at path (from /proc/net/unix: the accepting
// flag 00010000 and the path at the end of the line).
bool Listening(const std::string& path)
{
    // The path must match at the end of the line and the flag must be present as well. A socket
    // file left on disk by a dead process has no entry in this table, so it counts as not
    // listening.
    for (const std::string& line : Lines(testutil::ReadFile("/proc/net/unix")))
        if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0 &&
            line.find(" 00010000 ") != std::string::npos)
            return true;
    return false;
}

// False means that the copy still ran when the time was up.
bool WaitEnded(CChildProcess& copy)
{
    return guitest::WaitFor([&] { return !copy.Running(); }, kWaitMs);
}

// GoogleTest builds a new fixture object for each test, so every test gets fresh folders and no
// copies from an earlier one. Tests that need no router store the port of refused.
class CProgramTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before going on.
        if (IsSkipped())
            return;
        if (access(kProgram, X_OK) != 0)
            GTEST_SKIP() << "no program at " << kProgram;
        if (access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "xdotool missing";
    }
    CProgramHome home;
    CRefusedPort refused;
};
} // namespace

TEST_F(CProgramTest, ASecondStartBringsTheFirstCopyBackAndEnds)
{
    home.Store(refused.Port());
    CChildProcess& first = home.Start();
    const unsigned long w = home.WaitFrame(first.Pid());
    ASSERT_NE(w, 0u) << home.Log(1);
    ASSERT_TRUE(home.WaitViewable(w, true));
    // The window and the socket are waited for separately, so the test does not depend on which of
    // them appears first.
    ASSERT_TRUE(guitest::WaitFor([&] { return !home.Socket().empty(); }, kWaitMs));
    const std::string socket = home.Socket();
    struct stat st;
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask leaves the nine permission bits: only the owner may read or write the socket, and
    // so connect to it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Minimised (and so hidden beside its notification-area icon).
    Xdotool({"windowminimize", std::to_string(w)});
    // The window must be seen hidden first. Otherwise the later wait for a viewable window would
    // succeed at once, without any activation.
    ASSERT_TRUE(home.WaitViewable(w, false));

    // Started with the same folders, this copy finds the first one's socket, which is how it
    // learns that it is not alone.
    CChildProcess& second = home.Start();
    EXPECT_TRUE(WaitEnded(second)) << "the second copy ends";
    EXPECT_TRUE(home.WaitViewable(w, true)) << "the first is shown again\n" << home.Log(1) << "\n---\n" << home.Log(2);
    EXPECT_EQ(home.WmState(w), "Normal") << "and restored";
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(home.Frame(second.Pid()), 0u) << "the second made no window";

    // Ended by a signal, the copy leaves neither its socket nor its lock behind.
    first.Stop(20000);
    EXPECT_TRUE(home.Socket().empty());
}

TEST_F(CProgramTest, WithDTheSecondRunsAsASeparateCopyAndLeavesTheFirstCopysSocketAlone)
{
    home.Store(refused.Port());
    CChildProcess& first = home.Start();
    const unsigned long w1 = home.WaitFrame(first.Pid());
    ASSERT_NE(w1, 0u);
    ASSERT_TRUE(guitest::WaitFor([&] { return !home.Socket().empty(); }, kWaitMs));
    const std::string socket = home.Socket();
    // The path would look the same if the second copy had removed the socket and made a new one.
    // The inode number tells the two cases apart.
    struct stat before, after;
    ASSERT_EQ(stat(socket.c_str(), &before), 0);

    // With "--d" the second copy must stay and open a window of its own, where a plain start would
    // have ended.
    CChildProcess& second = home.Start({"--d"});
    const unsigned long w2 = home.WaitFrame(second.Pid());
    ASSERT_NE(w2, 0u) << home.Log(2);
    EXPECT_TRUE(home.WaitViewable(w2, true));
    EXPECT_TRUE(first.Running() && second.Running());
    ASSERT_EQ(stat(socket.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the first copy's socket is still its own";

    // A third start still reaches the first copy.
    Xdotool({"windowminimize", std::to_string(w1)});
    ASSERT_TRUE(home.WaitViewable(w1, false));
    CChildProcess& third = home.Start();
    EXPECT_TRUE(WaitEnded(third));
    EXPECT_TRUE(home.WaitViewable(w1, true));
}

TEST_F(CProgramTest, HiddenStartConnectsWithoutAWindowAndALaterStartShowsIt)
{
    CRouterShellOptions shell;
    shell.fixture = "linux26";
    shell.login = CRouterShellOptions::Login::LoginPassword;
    // This has to equal the default password in Store, because the settings below are stored
    // without naming one.
    shell.password = "linux-pw";
    CTelnetdPeer router(shell);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    home.Store(router.Port());
    CChildProcess& first = home.Start({"--s"});
    // It polls the router (the memory level once connected)...
    EXPECT_TRUE(guitest::WaitFor(
        [&] { return router.ReceivedLog().find("cat /proc/meminfo") != std::string::npos; }, 60000))
        << router.ReceivedLog();
    // ...without a window: one never shown has none on the screen yet.
    EXPECT_EQ(home.Frame(first.Pid()), 0u);

    // A plain start this time, without "--s": it ends itself, and the window it causes belongs to
    // the first copy's process.
    CChildProcess& second = home.Start();
    EXPECT_TRUE(WaitEnded(second));
    const unsigned long w = home.WaitFrame(first.Pid());
    ASSERT_NE(w, 0u) << home.Log(1);
    EXPECT_TRUE(home.WaitViewable(w, true));
    // The whole title is compared without a wait for it, since the connection was already up
    // before the window was asked for.
    EXPECT_EQ(home.Title(w), "Velmora[Connected to 127.0.0.1]");
}

TEST_F(CProgramTest, AnActivationForAnotherTopicIsRefused)
{
    home.Store(refused.Port());
    CChildProcess& first = home.Start({"--s"});
    ASSERT_TRUE(guitest::WaitFor([&] { return !home.Socket().empty(); }, kWaitMs));
    const std::string socket = home.Socket();
    const std::string name = CProgramHome::NameOf(socket);
    // NameOf gives an empty string when the prefix is missing, so this also makes sure that the
    // accepted topic used below is a real one.
    ASSERT_EQ(name.size(), 36u) << socket;

    // Silences wx logging until the end of the test, because the refused connection is expected
    // and its error message would be noise.
    wxLogNull quiet;
    {
        // When the service is a file path, wx connects to a Unix-domain socket and the host name
        // plays no part. MakeConnection returns null when the server turns the topic down;
        // otherwise the caller owns the connection.
        wxClient client;
        std::unique_ptr<wxConnectionBase> other(
            client.MakeConnection(wxS("localhost"), wxString::FromUTF8(socket), wxS("another-topic")));
        EXPECT_FALSE(other) << "refused";
    }
    guitest::ProcessEvents();
    EXPECT_EQ(home.Frame(first.Pid()), 0u) << "no window change";
    {
        wxClient client;
        std::unique_ptr<wxConnectionBase> own(
            client.MakeConnection(wxS("localhost"), wxString::FromUTF8(socket), wxString::FromUTF8(name)));
        ASSERT_TRUE(own);
        // Nothing is sent over the connection: making it with the right topic is the whole
        // activation, so it can be closed straight away.
        own->Disconnect();
    }
    const unsigned long w = home.WaitFrame(first.Pid());
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(home.WaitViewable(w, true));
}

TEST_F(CProgramTest, AStaleSocketAndLockAreTakenOverByTheOnlyCopy)
{
    // A copy that ended without cleaning up: its socket file and a lock naming a gone
    // process.
    home.Store(refused.Port());
    {
        CChildProcess& gone = home.Start({"--s"});
        ASSERT_TRUE(guitest::WaitFor([&] { return !home.Socket().empty(); }, kWaitMs));
        // SIGKILL cannot be caught, so the copy gets no chance to remove its files.
        kill(gone.Pid(), SIGKILL);
        ASSERT_TRUE(WaitEnded(gone));
    }
    const std::string socket = home.Socket();
    ASSERT_FALSE(socket.empty()) << "left behind";
    // Checked before the next start, so that a later true from Listening can only come from the
    // new copy.
    ASSERT_FALSE(Listening(socket));

    // Waiting for a socket file would prove nothing here, as the old one is still in place. Hence
    // the wait for a listening socket together with this copy's process number in the lock.
    CChildProcess& first = home.Start({"--s"});
    // The new copy holds the lock and listens on a socket of its own at the same place.
    ASSERT_TRUE(guitest::WaitFor([&] { return Listening(socket) && home.LockHolder() == first.Pid(); }, kWaitMs));
    CChildProcess& second = home.Start();
    EXPECT_TRUE(WaitEnded(second));
    const unsigned long w = home.WaitFrame(first.Pid());
    // The killed copy took log 1, so the copy under test writes log 2 and the activating one log
    // 3.
    ASSERT_NE(w, 0u) << home.Log(2) << "\n---\n" << home.Log(3);
    EXPECT_TRUE(home.WaitViewable(w, true)) << home.Log(2);
}

TEST_F(CProgramTest, WithTheStoredLanguageRussianTheWindowSpeaksRussian)
{
    home.Store(refused.Port(), "lang=158\n");
    CChildProcess& copy = home.Start();
    const unsigned long w = home.WaitFrame(copy.Pid());
    ASSERT_NE(w, 0u) << home.Log(1);
    // The title after the refused connection: "Velmora[" then the translated state.
    ASSERT_TRUE(guitest::WaitFor([&] { return home.Title(w).find('[') != std::string::npos &&
                                              home.Title(w).find("Connecting to") == std::string::npos; },
                                 kWaitMs));
    const std::string title = home.Title(w);
    EXPECT_EQ(title.find("Not connected"), std::string::npos) << title;
    // 0xD0 is the first byte of many Cyrillic letters in UTF-8; a capital "Н", for example, is D0
    // 9D. English text has no such byte.
    EXPECT_NE(title.find("\xD0"), std::string::npos) << "Cyrillic letters: " << title;
}

TEST_F(CProgramTest, AgainstTheScriptedRouterOverTelnetTheWindowLosesAndFindsTheRouter)
{
    CRouterShellOptions shell;
    shell.fixture = "linux26";
    shell.login = CRouterShellOptions::Login::LoginPassword;
    shell.password = "linux-pw";
    CTelnetdPeer router(shell);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    // The port is kept because the stored settings name it: the router must come back on the same
    // number to be found again.
    const int port = router.Port();
    home.Store(port);
    CChildProcess& copy = home.Start();
    const unsigned long w = home.WaitFrame(copy.Pid());
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(home.WaitTitle(w, "Velmora[Connected to 127.0.0.1]")) << home.Title(w);

    router.Stop();
    // The search is case-sensitive, so neither "Not connected" nor "Connecting to" counts as
    // "Connected to".
    EXPECT_TRUE(guitest::WaitFor([&] { return home.Title(w).find("Connected to") == std::string::npos; }, 60000))
        << home.Title(w);
    // Back on its port: the window's timer connects again.
    ASSERT_TRUE(router.Start(port)) << router.Reason();
    EXPECT_TRUE(home.WaitTitle(w, "Velmora[Connected to 127.0.0.1]")) << home.Title(w);
}

TEST_F(CProgramTest, AgainstTheScriptedRouterOverSSHTheHostKeyIsKeptInTheSettings)
{
    CRouterShellOptions shell;
    shell.fixture = "linux26";
    CSshdPeer router(CSshdPeer::Auth::Password, shell);
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    // SSH needs protocol 1 and the account that the peer itself reports, in place of the telnet
    // defaults.
    home.Store(router.Port(), std::string(), 1, router.User(), router.Password());
    CChildProcess& copy = home.Start();
    const unsigned long w = home.WaitFrame(copy.Pid());
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(home.WaitTitle(w, "Velmora[Connected to 127.0.0.1]")) << home.Title(w) << router.SshdLog();
    // Store wrote no such section, so finding it shows that the program saved it. It is read after
    // the connected title, when the key exchange is over.
    EXPECT_NE(testutil::ReadFile(home.ConfigFile()).find("[velmora/hostkeys]"), std::string::npos)
        << testutil::ReadFile(home.ConfigFile());
}

namespace
{
// A desktop of its own without a notification area: Xvfb and openbox, no trayer.
class CTraylessDesktop
{
public:
    bool Start(std::string* why)
    {
        for (int n = 170; n < 200; ++n)
        {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            // A socket or a lock file means that the number is in use or was left behind, so the
            // next one is tried.
            if (access(socket.c_str(), F_OK) == 0 || access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
                continue;
            m_display = ":" + std::to_string(n);
            std::string error;
            if (!m_xvfb.Start({"/usr/bin/Xvfb", m_display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "", &error))
                break;
            // The server's socket must exist before openbox starts, or openbox would find no
            // display to connect to. The && keeps that order.
            if (guitest::WaitFor([&] { return access(socket.c_str(), F_OK) == 0; }, 10000) &&
                m_wm.Start({"/usr/bin/env", "DISPLAY=" + m_display, "/usr/bin/openbox"}, "", &error))
            {
                // The window manager is there once it owns the screen's WM selection.
                if (guitest::WaitFor([&] { return Run({"/usr/bin/xprop", "-display", m_display, "-root",
                                                       "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; },
                                     10000))
                    return true;
            }
            // One number is tried for real. If the server or the window manager does not come up
            // there, the search ends and the test is skipped with the reason.
            m_xvfb.Stop();
            break;
        }
        *why = "no display of its own could be started";
        return false;
    }
    const std::string& Display() const { return m_display; }
    // Sets DISPLAY for this one command. The static helpers of CProgramHome use the test's own
    // display and cannot see windows on this one.
    std::string Tool(const std::vector<std::string>& argv) const
    {
        std::vector<std::string> all{"/usr/bin/env", "DISPLAY=" + m_display};
        all.insert(all.end(), argv.begin(), argv.end());
        return Run(all);
    }

private:
    std::string m_display;
    // Destroyed in reverse order: the window manager goes before the server it is connected to.
    CChildProcess m_xvfb, m_wm;
};
} // namespace

TEST_F(CProgramTest, WithoutANotificationAreaMinimisingLeavesTheWindowReachable)
{
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0)
        GTEST_SKIP() << "Xvfb or openbox missing";
    CTraylessDesktop desktop;
    std::string why;
    if (!desktop.Start(&why))
        GTEST_SKIP() << why;
    home.Store(refused.Port());
    // Not started through home.Start, which has no way to set DISPLAY. Declared after desktop, so
    // it is also destroyed before the display disappears.
    CChildProcess copy;
    std::string error;
    ASSERT_TRUE(copy.Start({"/usr/bin/env", "DISPLAY=" + desktop.Display(), "HOME=" + home.Dir() + "/home",
                            "XDG_CONFIG_HOME=" + home.Dir() + "/config", "XDG_RUNTIME_DIR=" + home.Dir() + "/runtime",
                            "GDK_BACKEND=x11", kProgram},
                           home.Dir() + "/trayless.log", &error))
        << error;
    unsigned long w = 0;
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
            // Title and map state are checked together, so the toolkit's hidden windows are passed
            // over and w stays 0 until the real window is on the screen.
            for (const std::string& id :
                 Lines(desktop.Tool({"/usr/bin/xdotool", "search", "--all", "--pid", std::to_string(copy.Pid())})))
                if (desktop.Tool({"/usr/bin/xdotool", "getwindowname", id}).rfind("Velmora", 0) == 0 &&
                    desktop.Tool({"/usr/bin/xwininfo", "-id", id}).find("IsViewable") != std::string::npos)
                    w = std::strtoul(id.c_str(), nullptr, 10);
            return w != 0;
        },
        kWaitMs))
        << testutil::ReadFile(home.Dir() + "/trayless.log");
    desktop.Tool({"/usr/bin/xdotool", "windowminimize", std::to_string(w)});
    // Asks afresh on each call, so the waits and the failure messages show the current state.
    auto state = [&] { return desktop.Tool({"/usr/bin/xprop", "-id", std::to_string(w), "WM_STATE"}); };
    EXPECT_TRUE(guitest::WaitFor([&] { return state().find("window state: Iconic") != std::string::npos; }, kWaitMs))
        << "minimised, still the window manager's to restore: " << state();
    guitest::ProcessEvents();
    // Checked a second time, so that a program which first lets itself be iconified and then hides
    // its window is caught. Without a tray icon, a withdrawn window would leave the user no way
    // back to it.
    EXPECT_NE(state().find("window state: Iconic"), std::string::npos) << "not withdrawn";
    copy.Stop(20000);
}
