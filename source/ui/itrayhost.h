#pragma once

// What the notification-area icon's commands need of the main window.
class ITrayHost
{
public:
    virtual ~ITrayHost() = default;

    // Shows, restores from the minimised state and raises the main window.
    virtual void ShowMainWindow() = 0;
    // An ordinary (vetoable) close of the main window.
    virtual void CloseMainWindow() = 0;
    virtual void RefreshNow() = 0;
};
