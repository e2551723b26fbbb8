// The main window's start, its connection to the router, the options and optimisation
// commands, the events of the worker threads and the window's end.
#include "ui/mainwnd.h"

#include "core/configdata.h"
#include "core/conparams.h"
#include "core/rtexception.h"
#include "dialogs/generaloptions.h"
#include "dialogs/logoptions.h"
#include "dialogs/notifyoptions.h"
#include "dialogs/portforwardoptions.h"
#include "dialogs/propertydlg.h"
#include "dialogs/syslogoptions.h"
#include "logic/applogentry.h"
#include "platform/debugtrace.h"
#include "ui/helppanel.h"
#include "ui/iappservices.h"
#include "ui/mainwndids.h"

#include <wx/msgdlg.h>

#include <exception>

// Carries the window from start to end around the logic. Start makes the first pages, starts the
// logic and connects with the stored values, falling back to the wizard when reading them throws.
// OnResultsReady runs one result pass at a time under m_busy; thread exits and close requests that
// arrive during it are put aside and settled when it ends. An options change that needs a new copy
// of the program sets m_restartRequested and closes the window, and the destructor starts that
// copy as its last step.
CMainWnd::~CMainWnd()
{
    // m_storage is declared after m_logic and so is destroyed before it, while the logic still
    // keeps its address. The logic is therefore stopped and the link dropped here, with every
    // member still alive.
    m_logic.Stop();
    m_logic.DestroyLinkToRouter(0);
    // The AUI manager has to be detached before the frame it manages is destroyed.
    m_auiManager.UnInit();
    // The logic has stopped and let go of the syslog ports: a new copy may take them.
    if (m_restartRequested && m_app)
        m_app->Restart();
}

void CMainWnd::Start()
{
    try
    {
        // The start pages come first, so the SysLog page's polling task is registered before the
        // logic starts.
        CreateStartTabs();
        m_logic.Start();
        // ConnectToRouter turns a failed connection into a message box instead of an exception, so
        // the update check below is still reached.
        ConnectToRouter();
        if (m_storage.GetBool("gui_check_upd", true))
            CheckForUpdates(true);
    }
    catch (...)
    {
    }
}

void CMainWnd::ConnectToRouter()
{
    // The open wizard connects when it is done (the logic may ask while it is open).
    if (m_wizardOpen)
        return;
    try
    {
        CConParams params;
        ReadConParams(params);
        m_logic.CreateLinkToRouter(params);
        return;
    }
    catch (const CRTException& e)
    {
        // A cancelled wizard arrives here too, as RTE_CANCELLED, and ends in the same message box
        // as a failed link.
        DebugTrace("CMainWnd::ConnectToRouter() failed: " + e.GetText().ToStdString() + "\n");
    }
    catch (...)
    {
        DebugTrace("CMainWnd::ConnectToRouter() failed\n");
    }
    m_dialogs.message(_("Connect to router failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
}

namespace
{
// The stored connection values in their order; throws at the first one missing.
void ReadStored(const CConfigData& config, CConParams& p)
{
    // The order matters to callers that catch the exception: if the host is missing, user and
    // password are already filled in, while the port and everything after it keep the values the
    // record had.
    p.m_user = config.GetUser();
    p.m_password = config.GetPassword();
    p.m_host = config.GetIP();
    p.m_port = config.GetPort();
    p.m_proto = config.GetProto();
    p.m_useSSHKeys = config.GetSSHKeys();
    p.m_pubKeyPath = config.GetSSHPubKey();
    p.m_prvKeyPath = config.GetSSHPrvKey();
    p.m_passphrase = config.GetSSHPhrase();
    p.m_loginPrompt = config.GetLogin();
    p.m_shell = config.GetShell();
    p.m_httpRequest = config.GetHttpBeforeConnect();
    p.m_sendHttpRequest = config.GetEnableHttpBeforeConnect();
}
} // namespace

// Any exception from the stored values opens the wizard, which gets the partly filled record as
// its preset. The wizard's own exceptions go on to the caller.
void CMainWnd::ReadConParams(CConParams& params)
{
    try
    {
        ReadStored(*m_config, params);
    }
    catch (...)
    {
        RunConnectionWizard(params);
    }
}

// Returns normally only when the wizard finished and its record was stored; every other outcome is
// an exception, so a caller may connect straight after the call.
void CMainWnd::RunConnectionWizard(CConParams& params)
{
    // One wizard at a time; a hook left empty counts as cancelled.
    if (m_wizardOpen || !m_dialogs.connectionWizard)
        throw CRTException(RTE_CANCELLED);
    bool finished = false;
    m_wizardOpen = true;
    try
    {
        finished = m_dialogs.connectionWizard(params);
    }
    catch (...)
    {
        // Cleared on this path too: left set, it would make ConnectToRouter return at once and
        // turn each later wizard into a cancellation.
        m_wizardOpen = false;
        throw;
    }
    m_wizardOpen = false;
    if (!finished)
        throw CRTException(RTE_CANCELLED);
    StoreConParams(params);
}

void CMainWnd::StoreConParams(const CConParams& params)
{
    if (!m_config)
        throw CRTException(RTE_SOCKET);
    m_config->SetConnection(params);
}

// The old link is dropped before the wizard opens, so cancelling does not bring it back. Failures
// end here without a message.
void CMainWnd::ReconnectWithWizard()
{
    CConParams params;
    try
    {
        ReadStored(*m_config, params);
    }
    catch (...)
    {
        // the wizard opens with what was read
    }
    // Switched off before the link is destroyed and on again both before the new link is made and
    // in the handler, so neither outcome leaves it off.
    m_logic.SetAutoConnect(false);
    try
    {
        m_logic.DestroyLinkToRouter(0);
        RunConnectionWizard(params);
        m_logic.SetAutoConnect(true);
        m_logic.CreateLinkToRouter(params);
    }
    catch (...)
    {
        m_logic.SetAutoConnect(true);
    }
}

void CMainWnd::OnConnectionWizard(wxCommandEvent&)
{
    ReconnectWithWizard();
}

void CMainWnd::ShowOptions(int page)
{
    try
    {
        // Read before the dialog opens, because RunOptionsDialog edits this same store and the old
        // port would be gone afterwards.
        const int syslogPort = m_storage.GetSysLogUDPPort();
        bool restart = false;
        if (!m_dialogs.options || !m_dialogs.options(page, &restart))
            return;
        m_storage.Save();
        if (restart)
        {
            // The new copy is started as this window goes, once the logic has stopped.
            m_restartRequested = true;
            // This close can be vetoed: during a result pass OnClose puts it off and it is sent
            // again later. The restart flag stays set until the destructor reads it.
            Close(false);
            return;
        }
        // The server is rebuilt only for a different port; going from 514 to 1514 replaces it,
        // while OK with 514 unchanged leaves it running.
        if (m_storage.GetSysLogUDPPort() != syslogPort)
        {
            m_logic.StopSyslogServer();
            m_logic.CreateSyslogServer();
        }
        m_logic.ApplyOptimizations();
    }
    catch (...)
    {
    }
}

bool CMainWnd::RunOptionsDialog(int page, bool* restart)
{
    CPropertyDlg dialog(&m_storage, m_app ? m_app->GetImagesDir() : wxString());
    dialog.SetMessageHook([this](const wxString& text, const wxString& caption, long style) {
        return m_dialogs.message(text, caption, style);
    });
    if (m_app)
        dialog.SetHelpHook([this](const wxString& topic) { m_app->ShowHelp(topic); });
    dialog.SetNatValues([this] { return m_logic.GetNatParams(); });
    if (!dialog.Create(static_cast<cPanelType>(page), _("Options"), wxS("dialog")))
        return false;
    // Looks the hook up in m_dialogs at each call, whereas advancedSettings below is copied as it
    // stands when the dialog is built.
    const auto message = [this](const wxString& text, const wxString& caption, long style) {
        return m_dialogs.message(text, caption, style);
    };
    if (CSysLogOptions* sysLog = dialog.GetSysLogPage())
        sysLog->SetMessageBox(message);
    if (CNotifyOptions* notify = dialog.GetNotifyPage())
        notify->SetMessageBox(message);
    if (CPortForwardOptions* forward = dialog.GetPortForwardPage())
        forward->SetMessageBox(message);
    if (CLogOptions* log = dialog.GetLogPage())
    {
        CLogOptions::Hooks hooks;
        hooks.message = message;
        log->SetHooks(hooks);
    }
    if (CGeneralOptions* general = dialog.GetGeneralPage())
    {
        CGeneralOptions::Dialogs hooks;
        hooks.message = message;
        hooks.customSettings = m_dialogs.advancedSettings;
        general->SetDialogs(hooks);
    }
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Reached only after OK, so cancelling leaves both the settings and *restart as they were.
    dialog.SaveData(restart);
    return true;
}

void CMainWnd::OnOptions(wxCommandEvent&)
{
    ShowOptions(0);
}

void CMainWnd::OnOptimization(wxCommandEvent& event)
{
    try
    {
        // The three modes exclude each other, so all are cleared before one is set. If the custom
        // list is empty and its dialog is cancelled, all three stay off, and that state is saved
        // and applied.
        m_storage.SetBool("e_p2p_opt", false);
        m_storage.SetBool("e_www_opt", false);
        m_storage.SetAdvancedOpt(false);
        switch (event.GetId())
        {
        case ID_OPT_P2P:
            m_storage.SetBool("e_p2p_opt", true);
            break;
        case ID_OPT_WWW:
            m_storage.SetBool("e_www_opt", true);
            break;
        case ID_OPT_CUSTOM:
        {
            CPropertyStorage::AdvancedList list = m_storage.GetAdvancedList();
            // An existing list is switched on without asking; the dialog opens only when there is
            // nothing to apply yet.
            if (!list.empty())
                m_storage.SetAdvancedOpt(true);
            else if (m_dialogs.advancedSettings && m_dialogs.advancedSettings(list))
            {
                m_storage.SaveAdvancedList(list);
                m_storage.SetAdvancedOpt(true);
            }
            break;
        }
        default:
            break;
        }
        m_storage.Save();
        m_logic.ApplyOptimizations();
        m_logic.RefreshNow();
    }
    catch (const CRTException& e)
    {
        LogFailure(e.GetText());
    }
}

void CMainWnd::OnUpdateOptimization(wxUpdateUIEvent& event)
{
    switch (event.GetId())
    {
    case ID_OPT_P2P:
        event.Check(m_storage.GetP2POpt());
        break;
    case ID_OPT_WWW:
        event.Check(m_storage.GetWWWOpt());
        break;
    case ID_OPT_CUSTOM:
        event.Check(m_storage.GetAdvancedOpt());
        break;
    default:
        // "How to translate" shares the range and keeps its own state.
        break;
    }
}

void CMainWnd::OnRestartRouter(wxCommandEvent&)
{
    if (m_dialogs.message(_("Are you sure?"), _("Question"), wxYES_NO | wxICON_QUESTION) == wxYES)
        m_logic.Reboot(_("Router rebooted by User."));
}

void CMainWnd::OnUpdateRestartRouter(wxUpdateUIEvent& event)
{
    event.Enable(m_logic.IsConnected());
}

// ---- events of the worker threads ----

void CMainWnd::LogFailure(const wxString& what)
{
    // Called from event handlers after a failure, so an exception from the log itself must not
    // escape either.
    try
    {
        m_logic.AddAppLogEntry(CAppLogEntry(_("Event not handled: ") + what));
    }
    catch (...)
    {
    }
}

namespace
{
// Runs the body and turns an exception into its text; the callers take an empty string as success.
template <class Body>
wxString Guarded(Body body)
{
    try
    {
        body();
        return wxString();
    }
    catch (const CRTException& e)
    {
        const wxString text = e.GetText();
        // An exception without text gets the unknown-error text, as an empty result would pass for
        // success.
        return text.empty() ? GetLinkErrorText(RTE_UNKNOWN) : text;
    }
    catch (const std::exception& e)
    {
        return wxString::FromUTF8(e.what());
    }
    catch (...)
    {
        return GetLinkErrorText(RTE_UNKNOWN);
    }
}
} // namespace

void CMainWnd::OnResultsReady(wxThreadEvent&)
{
    // The running pass drains every queued result.
    if (m_busy)
        return;
    // Guarded catches what the pass throws, so the flag is cleared after a failed pass as well.
    m_busy = true;
    const wxString failure = Guarded([this] { m_logic.ProcessResults(); });
    m_busy = false;
    if (!failure.empty())
        LogFailure(failure);

    std::vector<std::pair<uint64_t, int>> exits;
    // Swapped into a local list, so the loop walks a vector that events handled meanwhile cannot
    // change.
    exits.swap(m_pendingExits);
    for (const auto& e : exits)
        HandleThreadExit(e.first, e.second);

    if (m_closePending)
    {
        m_closePending = false;
        const bool force = m_closeForced;
        // Deferred until this handler has returned, so the window is not closed from inside it.
        CallAfter([this, force] { Close(force); });
    }
}

void CMainWnd::OnProcessThreadExit(wxThreadEvent& event)
{
    DebugTrace("CMainWnd::OnProcessThreadExit() Begin()\n");
    const uint64_t worker = static_cast<uint64_t>(event.GetExtraLong());
    // An exit during a pass is queued, so that the link is not destroyed underneath
    // ProcessResults.
    if (m_busy)
        m_pendingExits.emplace_back(worker, event.GetInt());
    else
        HandleThreadExit(worker, event.GetInt());
    DebugTrace("CMainWnd::OnProcessThreadExit() End()\n");
}

// Say worker 4 was replaced by worker 5: the late exit of 4 fails the check, and link 5 stays with
// no help shown. For the current worker the help appears even if destroying the link failed.
void CMainWnd::HandleThreadExit(uint64_t worker, int code)
{
    // A worker already replaced (a new connection, the watchdog) ended late: the
    // current link stays.
    if (!m_logic.IsCurrentLink(worker))
        return;
    const wxString failure = Guarded([this, code] { m_logic.DestroyLinkToRouter(code); });
    if (!failure.empty())
        LogFailure(failure);
    if (m_helpPanel)
        m_helpPanel->ShowConnectionProblemHelp(code);
}

void CMainWnd::OnSysLogMessage(wxThreadEvent&)
{
    wxString failure;
    {
        // The inner block releases the lock before a failure is logged.
        wxCriticalSectionLocker hold(m_syslogLock);
        failure = Guarded([this] { m_logic.ProcessSyslogMessages(); });
    }
    if (!failure.empty())
        LogFailure(failure);
}

void CMainWnd::OnClose(wxCloseEvent& event)
{
    if (m_busy)
    {
        // Asked for inside a result pass (by a dialog it opened or an observer): the
        // window goes once the pass is over.
        m_closePending = true;
        // Once one request could not be vetoed, the postponed close stays forced: Close(false)
        // followed by Close(true) ends as Close(true).
        m_closeForced = m_closeForced || !event.CanVeto();
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // Skipping passes the event to the toolkit's default handler, which destroys the frame; the
    // branch above returns without it, so the window stays.
    event.Skip();
}
