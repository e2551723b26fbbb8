#pragma once

#include <wx/string.h>

#include <memory>
#include <vector>

class CConfigData;
class CPropertyStorage;
class ITrayLevelDisplay;
class wxEvtHandler;

// What the monitoring logic needs of the main window: its settings, the target of the
// workers' events, the title line, the status bar, the help panel, the tabs, the
// progress window and the notification-area icon.
class IMainWndHost
{
public:
    virtual ~IMainWndHost() = default;

    virtual CPropertyStorage& GetSettings() = 0;
    virtual CConfigData& GetConfig() = 0;
    // Receives the link worker's and the syslog server's events.
    virtual wxEvtHandler* GetEventTarget() = 0;

    virtual void SetTitleStatus(const wxString& text) = 0;
    virtual void UpdateHelpPanel() = 0;
    // Creates the tabs of the capabilities now known (pages register their tasks).
    virtual void CreateCapabilityTabs() = 0;
    virtual void RemoveWirelessTab() = 0;
    // Starts a connection as the user's connect command does.
    virtual void ConnectToRouter() = 0;
    // Adds the periodic status lines of the pages to the application log.
    virtual void ReportPagesStatus() = 0;

    // The status bar; the count is -1 when there is none.
    virtual int GetStatusFieldCount() const = 0;
    virtual void SetStatusFields(const std::vector<int>& widths) = 0;
    virtual void SetStatusText(int field, const wxString& text) = 0;

    virtual void ShowProgress(const wxString& text) = 0;
    virtual void CloseProgress() = 0;
    // Opens the application-log viewer (it registers itself with the logic).
    virtual void ShowLogViewer() = 0;

    // The notification-area icon; null when the desktop has none.
    virtual std::unique_ptr<ITrayLevelDisplay> CreateTrayIcon() = 0;
};
