#pragma once

#include "logic/itrayleveldisplay.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/taskbar.h>

#include <cstdint>

class ITrayHost;

// The program's icon in the notification area: a 16 x 16 bar of one resource's level
// with a tooltip, and a menu with Show, Close and Refresh Now.
class CTaskBarIcon : public wxTaskBarIcon, public ITrayLevelDisplay
{
public:
    enum { ID_TRAY_CLOSE = 10000, ID_TRAY_SHOW = 10001 };

    explicit CTaskBarIcon(ITrayHost* host);
    ~CTaskBarIcon() override;

    void ShowLevel(const CPollingTask& task, const wxString& tooltip) override;
    // The level picture for a maximum, a value and the warning and alarm percentages;
    // transparent columns carry alpha 0.
    static wxImage RenderLevelImage(unsigned maximum, unsigned value, unsigned warning, unsigned alarm);

    // The icon and tooltip last installed; an empty icon before the first ShowLevel.
    const wxIcon& GetShownIcon() const { return m_icon; }
    const wxString& GetShownTooltip() const { return m_tooltip; }

protected:
    wxMenu* CreatePopupMenu() override;

private:
    void OnDoubleClick(wxTaskBarIconEvent& event);
    void OnShow(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);

    ITrayHost* m_host;
    wxIcon m_icon;
    wxString m_tooltip;

    wxDECLARE_EVENT_TABLE();
};
