#pragma once

#include "logic/iguibind.h"
#include "ui/iguisupport.h"
#include "ui/itabedpageui.h"

#include <wx/textctrl.h>

#include <functional>

// The "IP Settings" page: a read-only text with the IP-settings report of the router and
// this PC, web addresses in it shown as links.
class CIPSettingsTab : public wxTextCtrl, public IGUIBind, public IGUISupport, public ITabedPageUI
{
public:
    // Opens an address; false when nothing could.
    using Opener = std::function<bool(const wxString& address)>;

    explicit CIPSettingsTab(wxWindow* parent);

    // The default opens addresses with the desktop's browser.
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    // IGUIBind
    void OnText(const wxString& text) override;
    // IGUISupport
    bool CanSave() override;
    wxString GetText() override;
    // ITabedPageUI
    int GetHelpTopic() override { return 6; }

private:
    void OnUrl(wxTextUrlEvent& event);

    Opener m_opener;

    wxDECLARE_EVENT_TABLE();
};
