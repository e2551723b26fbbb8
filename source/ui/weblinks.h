#pragma once

#include <wx/string.h>

// The maker's addresses, all in one place.
namespace weblinks
{
wxString MakerSite();
// The online manual, and the online help followed by a topic ("#options").
wxString OnlineManual();
wxString OnlineHelp(const wxString& topic);
wxString HowToTranslate();
// The payment service's donation form for the maker.
wxString Donate();
// The maker's support mailbox the reports are mailed to.
wxString SupportMail();
} // namespace weblinks
