#include "core/vlmrapp.h"

#include "core/activationserver.h"
#include "core/localpc.h"
#include "platform/debugtrace.h"
#include "platform/instancesocket.h"
#include "platform/languagetable.h"
#include "platform/sockets.h"
#include "platform/xdgautostart.h"
#include "session/confighostkeystore.h"
#include "session/rsshsocket.h"
#include "ui/mainwnd.h"
#include "ui/paintwhilebusy.h"
#include "ui/weblinks.h"
#include "ui/xerrorfilter.h"

#include <wx/cmdline.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <unistd.h>

#include <csignal>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CVLMRApp);

const char CVLMRApp::kInstanceGuid[] = "6b1f3c2a-94d7-4e85-a0c3-5f2e7d91b4a6";

namespace
{
const char kAppName[] = "velmora";
const int kActivationTries = 30;
const int kActivationPauseMs = 100;
int g_failureStatus = 0;

// SIGTERM, SIGINT, SIGHUP: handled from the event loop, so the program ends as by Exit.
void EndOnSignal(int)
{
    wxGetApp().EndProgram();
}

// The folder of this executable (from /proc/self/exe), ending in '/'.
wxString ExecutableFolder()
{
    const std::string exe = CurrentExecutablePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? wxString() : wxString::FromUTF8(exe.substr(0, slash + 1));
}
} // namespace

int CVLMRApp::GetFailureStatus()
{
    return g_failureStatus;
}

CVLMRApp::CVLMRApp() : m_appDir(ExecutableFolder())
{
}

CVLMRApp::~CVLMRApp() = default;

bool CVLMRApp::OnInit()
{
    xerrorfilter::Install();
    try
    {
        const wxString guid = wxString::FromAscii(kInstanceGuid);
        m_checker.reset(new (std::nothrow) wxSingleInstanceChecker);
        if (!m_checker)
        {
            wxLogError(wxS("Low memory, aborting."));
            return false;
        }
        // The lock file lies beside the activation socket, private to the user.
        m_socketPath = InstanceSocketPath(kAppName, kInstanceGuid);
        bool checking = m_checker->Create(guid, wxString::FromUTF8(InstanceSocketFolder(kAppName)));

        wxCmdLineParser parser(argc, argv);
        parser.SetSwitchChars(wxS("-"));
        parser.AddLongSwitch(wxS("s"), _("start minimized"));
        parser.AddLongSwitch(wxS("d"), _("disable instance check"));
        parser.Parse(true);
        const bool hidden = parser.FoundSwitch(wxS("s")) == wxCMD_SWITCH_ON;
        const bool noCheck = parser.FoundSwitch(wxS("d")) == wxCMD_SWITCH_ON;

        if (!noCheck)
        {
            if (!checking)
                checking = m_checker->CreateDefault();
            if (checking && m_checker->IsAnotherRunning())
            {
                // The other copy listens once its own start-up is done: asked again for
                // a few seconds while it still runs.
                for (int i = 0; i < kActivationTries; ++i)
                {
                    if (CActivationServer::AskToActivate(m_socketPath, guid) || !m_checker->IsAnotherRunning())
                        break;
                    wxMilliSleep(kActivationPauseMs);
                }
                m_checker.reset();
                return false;
            }
        }

        if (!InitSockets())
        {
            g_failureStatus = 1;
            return false;
        }
        InitLocale();

        // What the engine leaves to the program: where SSH host keys are kept, and
        // paint events let through while a local network command runs.
        m_hostKeys = std::make_unique<CConfigHostKeyStore>(m_config);
        CRSSHSocket::SetHostKeyStore(m_hostKeys.get());
        SetCommandIdleHandler(PaintWhileBusy);

        const wxString title = _("Velmora");
        m_mainWnd = new CMainWnd(&m_config, this, title, wxPoint(0, 0), wxSize(840, 760));
        m_mainWnd->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == m_mainWnd)
                m_mainWnd = nullptr;
            event.Skip();
        });
        SetTopWindow(m_mainWnd);
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            SetSignalHandler(signal, EndOnSignal);
        m_mainWnd->Start();
        if (!hidden)
            m_mainWnd->Show(true);
        StartActivationServer();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void CVLMRApp::StartActivationServer()
{
    m_server = std::make_unique<CActivationServer>(wxString::FromAscii(kInstanceGuid),
                                                   [this] { return ActivateMainWindow(); });
    // A socket file left behind is taken over only by the one copy that runs.
    const bool onlyCopy = m_checker && !m_checker->IsAnotherRunning();
    if (!m_server->Listen(m_socketPath, onlyCopy))
    {
        DebugTrace("CVLMRApp: no activation server at " + m_socketPath + "\n");
        m_server.reset();
    }
}

void CVLMRApp::ReleaseInstance()
{
    // The socket file goes with the server.
    m_server.reset();
    m_checker.reset();
}

int CVLMRApp::OnExit()
{
    ReleaseInstance();
    SetCommandIdleHandler(std::function<void()>());
    CRSSHSocket::SetHostKeyStore(nullptr);
    m_mainWnd = nullptr;
    return 0;
}

void CVLMRApp::EndProgram()
{
    DebugTrace("CVLMRApp::EndProgram()\n");
    m_modalDialogs.RefuseNew();
    if (m_modalDialogs.GetOpen() > 0 || !IsMainLoopRunning())
    {
        // A modal dialog's loop (a message box during start-up) cannot be left from
        // here: the program ends at once, after the logic has stopped and the socket
        // and lock another copy looks for are gone.
        if (m_mainWnd)
            m_mainWnd->GetLogic().Stop();
        ReleaseInstance();
        _exit(0);
    }
    if (!m_mainWnd)
    {
        ExitMainLoop();
        return;
    }
    m_mainWnd->GetLogic().DeleteTrayIcon();
    m_mainWnd->Close(true);
}

bool CVLMRApp::ActivateMainWindow()
{
    if (!m_mainWnd)
        return false;
    m_mainWnd->ShowMainWindow();
    return true;
}

void CVLMRApp::InitLocale()
{
    // No message box when the system lacks the language's locale: the catalog still
    // loads.
    wxLogNull quiet;
    m_locale = std::make_unique<wxLocale>();
    try
    {
        m_locale->Init(LanguageFromStoredId(m_config.GetLang()), wxLOCALE_LOAD_DEFAULT);
    }
    catch (...)
    {
        // no stored language: left uninitialised, texts untranslated
    }
    wxLocale::AddCatalogLookupPathPrefix(m_appDir + wxS("i18n"));
    m_locale->AddCatalog(wxS("velmora"));
}

bool CVLMRApp::OpenAddress(const wxString& address)
{
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(address);
}

void CVLMRApp::ShowHelp(const wxString& topic)
{
    OpenAddress(weblinks::OnlineHelp(topic));
}

void CVLMRApp::Restart()
{
    // This copy's activation socket and instance lock go first, so the new copy can
    // take them.
    ReleaseInstance();
    const std::string exe = CurrentExecutablePath();
    if (exe.empty())
        return;
    // An argument list, no shell.
    const char* const args[] = {exe.c_str(), "--d", nullptr};
    wxExecute(args, wxEXEC_ASYNC);
}

void CVLMRApp::SetAutostart(bool on)
{
    ::SetAutostart(on);
}
