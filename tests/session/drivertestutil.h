#pragma once

// Helpers of the ADSL and wireless driver tests: a router fixture behind the real busybox
// telnetd with a logged-in link, and readers for the drivers' documents.

#include "core/conparams.h"
#include "core/xmldoc.h"
#include "peers/telnetdpeer.h"
#include "session/telnetlink.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace drivertest
{
// A fixture served by the scripted shell behind busybox telnetd, login and password.
class FixtureRouter
{
public:
    explicit FixtureRouter(const std::string& fixture) : m_peer(Shell(fixture)) {}

    // "vigor..." fixtures are Vigor shells ("Account:" login, prompt "Vigor> ").
    static bool IsVigor(const std::string& fixture) { return fixture.compare(0, 5, "vigor") == 0; }
    static CRouterShellOptions Shell(const std::string& fixture)
    {
        CRouterShellOptions o = IsVigor(fixture) ? CRouterShellOptions::Vigor(fixture) : CRouterShellOptions();
        o.fixture = fixture;
        o.login = CRouterShellOptions::Login::LoginPassword;
        o.password = "dsl-pw";
        return o;
    }

    // Starts the daemon; false with why set when it cannot run here.
    bool Start(std::string& why)
    {
        if (!m_peer.Start())
        {
            why = m_peer.Reason();
            return false;
        }
        return true;
    }
    CConParams Params() const
    {
        CConParams p;
        p.m_host = wxS("127.0.0.1");
        p.m_port = static_cast<uint16_t>(m_peer.Port());
        p.m_user = wxS("admin");
        p.m_password = wxS("dsl-pw");
        if (IsVigor(m_peer.Shell().fixture))
            p.m_loginPrompt = wxS("Account");
        return p;
    }
    // Starts the daemon and logs the link in.
    bool Connect(std::string& why)
    {
        if (!Start(why))
            return false;
        link.Connect(Params());
        return true;
    }
    // Every byte the shell received.
    std::string Received() const { return m_peer.ReceivedLog(); }
    CTelnetdPeer& Peer() { return m_peer; }

    CTelnetLink link;

private:
    CTelnetdPeer m_peer;
};

inline bool Contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// Whether the start tag of an element's text holds the attribute.
inline bool TagHas(const std::string& element, const char* name)
{
    return Contains(element.substr(0, element.find('>')), std::string(" ") + name + "=\"");
}

// One attribute of the first child named child of the root; "<none>" when the child is
// missing or lacks the attribute.
inline std::string ChildAttribute(const std::string& xml, const char* child, const char* name)
{
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindChildElement(child))
        return "<none>";
    const std::string value = doc.GetChildAttribute(name);
    doc.EnterElement();
    return TagHas(doc.GetSubDocument(), name) ? value : "<none>";
}

inline bool HasChild(const std::string& xml, const char* child)
{
    CXMLDoc doc;
    return doc.Parse(xml) && doc.FindChildElement(child);
}

// The (id, val) pairs of the "tone" children of the root's child list.
inline std::vector<std::pair<std::string, std::string>> Tones(const std::string& xml, const char* list)
{
    std::vector<std::pair<std::string, std::string>> out;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindChildElement(list) || !doc.EnterElement())
        return out;
    while (doc.FindChildElement("tone"))
        out.emplace_back(doc.GetChildAttribute("id"), doc.GetChildAttribute("val"));
    return out;
}

inline std::string ToneValue(const std::vector<std::pair<std::string, std::string>>& tones, const std::string& id)
{
    for (const auto& t : tones)
        if (t.first == id)
            return t.second;
    return "<none>";
}

// One station of an "assoclist": its text and attributes.
struct Station
{
    std::string mac;
    std::map<std::string, std::string> attributes;
    bool Has(const char* name) const { return attributes.count(name) > 0; }
    std::string operator[](const char* name) const
    {
        auto it = attributes.find(name);
        return it == attributes.end() ? "<none>" : it->second;
    }
};

// The stations of a "wireless" document; the attributes present on each entry.
inline std::vector<Station> Stations(const std::string& xml)
{
    static const char* const names[] = {"rateset", "idle", "in_network", "state", "tx", "tx_failures",
                                        "rx_ucast", "rx_mbcast", "tx_rate", "rx_rate", "signal"};
    std::vector<Station> out;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindChildElement("assoclist") || !doc.EnterElement())
        return out;
    while (doc.FindChildElement("entry"))
    {
        Station s;
        s.mac = doc.GetChildText();
        for (const char* n : names)
            s.attributes[n] = doc.GetChildAttribute(n);
        doc.EnterElement();
        const std::string element = doc.GetSubDocument();
        doc.LeaveElement();
        for (const char* n : names)
            if (!TagHas(element, n))
                s.attributes.erase(n);
        out.push_back(s);
    }
    return out;
}

// An "exec" set as the settings panel writes it; startup: "" for none.
struct Item
{
    std::string id, value, command;
};
inline std::string ExecSet(const std::vector<Item>& items, const std::string& startup = "true")
{
    CXMLDoc doc;
    doc.AddElement("exec");
    if (!startup.empty())
        doc.SetAttribute(XML_CURRENT, "startup", startup);
    for (const Item& i : items)
    {
        doc.AddElement("exec_item", i.command, true);
        doc.SetAttribute(XML_CHILD, "id", i.id);
        doc.SetAttribute(XML_CHILD, "value", i.value);
    }
    return doc.GetDocument();
}

inline size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace drivertest
