#pragma once

#include "session/wirelesshw.h"

#include <wx/string.h>

class CXMLDoc;

// An access point driven by the "wl" or "wlctl" tool. Its commands start with the tool
// name, followed by " -i " and the interface name when there is one.
class CWirelessProgHW : public CWirelessHW
{
public:
    // An interface name that is not a plain one (letters, digits, '.', '-', '_', at most
    // 15 characters) is dropped: router output never goes into a command unchecked.
    CWirelessProgHW(ILink& link, const wxString& interfaceName, const std::string& tool);

    std::string GetStatus(std::string& raw) override;
    std::string GetUIDescription() override;

    const wxString& GetInterface() const { return m_interface; }
    const std::string& GetTool() const { return m_tool; }
    const std::string& GetPrefix() const { return m_prefix; }

    // The first interface of /proc/net/dev whose name contains "wl"; empty when none.
    static wxString FindWirelessInterface(const std::string& netDev);
    // A status listing key as an attribute name that is always legal XML: blanks and any
    // other character not allowed in a name become '_', a leading digit, '-' or '.' gets
    // a '_' in front.
    static std::string AttributeName(const std::string& key);

private:
    // The "assoclist" element from the assoclist reply, with each station's details.
    void GetAssocList(CXMLDoc& doc, const std::string& reply, long noise);

    wxString m_interface;
    std::string m_tool;
    std::string m_prefix;
};
