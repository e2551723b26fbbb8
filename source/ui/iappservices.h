#pragma once

#include <wx/string.h>

// What the main window needs of the application object.
class IAppServices
{
public:
    virtual ~IAppServices() = default;
    // The folder of the pictures, ending in '/'.
    virtual wxString GetImagesDir() const = 0;
    // The folder of the country table, beside the pictures' folder.
    virtual wxString GetIP2CountryDir() const { return GetImagesDir() + wxS("../ip2country/"); }
    // Opens a web, mailto: or telnet: address with the desktop's handler; false when
    // nothing could.
    virtual bool OpenAddress(const wxString& address) = 0;
    // The online help at a topic ("#options"); empty for its start page.
    virtual void ShowHelp(const wxString& topic) = 0;
    // Starts a new copy of the program. The main window calls it as it goes, once its
    // logic has stopped.
    virtual void Restart() = 0;
    // Writes (on) or removes (off) the entry that starts the program with the desktop.
    virtual void SetAutostart(bool on) = 0;
};
