#pragma once

#include "core/configdata.h"
#include "ui/iappservices.h"
#include "ui/modaldialogcounter.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

#include <memory>
#include <string>

class CActivationServer;
class CConfigHostKeyStore;
class CMainWnd;

// The application object: one copy per user (a later start brings this one to the
// front), the command line, the locale, the main window, and the program's folders.
class CVLMRApp : public wxApp, public IAppServices
{
public:
    // The single-instance checker's name and the activation topic.
    static const char kInstanceGuid[];

    CVLMRApp();
    ~CVLMRApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Shows, restores and raises the main window; false when there is none.
    bool ActivateMainWindow();
    // Closes the main window as the Exit command does (or ends the loop without one).
    void EndProgram();
    void InitLocale();

    // The executable's folder and the data folders beside it, each ending in '/'.
    wxString GetAppDir() const { return m_appDir; }
    wxString GetImagesDir() const override { return m_appDir + wxS("images/"); }
    wxString GetIP2CountryDir() const override { return m_appDir + wxS("ip2country/"); }

    bool OpenAddress(const wxString& address) override;
    void ShowHelp(const wxString& topic) override;
    void Restart() override;
    void SetAutostart(bool on) override;

    CConfigData& GetConfig() { return m_config; }
    // The exit status for main when start-up ended the program with one of its own
    // (1: the sockets could not be set up); 0 otherwise.
    static int GetFailureStatus();

private:
    void StartActivationServer();
    void ReleaseInstance();

    CMainWnd* m_mainWnd = nullptr;
    std::unique_ptr<wxLocale> m_locale;
    CModalDialogCounter m_modalDialogs;
    CConfigData m_config;
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<CActivationServer> m_server;
    std::unique_ptr<CConfigHostKeyStore> m_hostKeys;
    wxString m_appDir;
    std::string m_socketPath;
};

wxDECLARE_APP(CVLMRApp);
