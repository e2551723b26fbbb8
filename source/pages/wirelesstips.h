#pragma once

#include <wx/string.h>

#include <string>

// The security tips under the Wireless page's list, built from the "wireless" document's
// "status" element.
class CWirelessTips
{
public:
    // The access point counts as up with an "isup" of "1" or "true".
    static bool IsUp(const std::string& isup) { return isup == "1" || isup == "true"; }

    // Builds the tips of a document; imagesDir ends in '/'.
    void Build(const std::string& xml, const wxString& imagesDir);

    // The body text (empty without a "status" element) and the whole page.
    const wxString& GetText() const { return m_text; }
    wxString GetPage() const;
    // Whether the view has something to say.
    bool IsShown() const { return m_shown; }

private:
    wxString m_text;
    bool m_shown = false;
};
