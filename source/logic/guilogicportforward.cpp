// CGUILogic: the port-forwarding rules applied to the router.
#include "logic/guilogic.h"

#include "core/listeningprogram.h"
#include "core/propertystorage.h"
#include "core/textutils.h"
#include "logic/iguibind.h"
#include "logic/ilocalpc.h"
#include "session/commandcode.h"
#include "session/routercaps.h"

#include <wx/intl.h>

#include <algorithm>

namespace
{
// The listening-port query reports TCP listeners only.
const int kListenerProto = CPortForwardRule::PROTO_TCP;

// A PROTO_ANY rule agrees with whatever protocol is asked for; otherwise the two must be equal.
bool ProtocolsAgree(const CPortForwardRule& rule, int proto)
{
    return rule.m_proto == proto || rule.m_proto == CPortForwardRule::PROTO_ANY;
}

// Settings lists are 7-bit texts whose items are parted by "#": a program name with a
// "#" must stay one item.
std::string ListItem(const wxString& text)
{
    std::string out;
    // Each character gives one byte, with "_" for "#" and for anything beyond 7 bits: "a#b.exe" is
    // stored as "a_b.exe". Such an item no longer matches its own program, which ToggleRuleEnabled
    // allows for at its end.
    for (wxUniChar c : text)
        out += c.GetValue() < 128 && c != '#' ? static_cast<char>(c.GetValue()) : '_';
    return out;
}
} // namespace

bool CGUILogic::ProgramInList(const wxString& program, const std::vector<std::string>& list)
{
    const wxString path = program.Lower();
    for (const std::string& item : list)
        if (path.Contains(WidenBytes(item).Lower()))
            return true;
    return false;
}

void CGUILogic::RemoveProgramFromList(std::vector<std::string>& list, const wxString& program)
{
    const wxString path = program.Lower();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (path.Contains(WidenBytes(*it).Lower()))
        {
            // Erasing invalidates the iterator, so the search ends with the first match. A second
            // item that also fits keeps the program in the list.
            list.erase(it);
            return;
        }
}

// Works out an automatic rule's state afresh, starting from off; the user's own rules are left
// alone. With a lowest port of 1024, a rule on port 80 stays off whatever the lists say, while
// 1024 itself is judged by them: under the allow policy a program must be listed to be on, under
// the block policy it must not be.
void CGUILogic::UpdateAutoRuleState(CPortForwardRule& rule, const std::vector<std::string>& allow,
                                    const std::vector<std::string>& block, bool allowPolicy, int lowestPort)
{
    if (!rule.m_automatic)
        return;
    rule.m_enabled = false;
    if (!IsConnected() || !m_autoPortForward)
        return;
    if (rule.m_firstPort < lowestPort)
        return;
    rule.m_enabled = allowPolicy ? ProgramInList(rule.m_program, allow) : !ProgramInList(rule.m_program, block);
}

bool CGUILogic::RemoveObsoleteAutoRules()
{
    const size_t before = m_portForwardRules.size();
    m_portForwardRules.erase(std::remove_if(m_portForwardRules.begin(), m_portForwardRules.end(),
                                            [](const CPortForwardRule& r) { return r.m_automatic && r.m_remove; }),
                             m_portForwardRules.end());
    return m_portForwardRules.size() != before;
}

void CGUILogic::SetPortForwardRules(const std::vector<CPortForwardRule>& rules)
{
    // Saved first: if saving throws, the rules in memory and on the router stay as they were.
    Settings().SavePortForward(rules);
    m_portForwardRules = rules;
    ApplyPortForwarding();
}

void CGUILogic::ToggleRuleEnabled(const wxString& name)
{
    if (!IsConnected())
        return;
    auto rule = std::find_if(m_portForwardRules.begin(), m_portForwardRules.end(),
                             [&](const CPortForwardRule& r) { return r.m_name == name; });
    if (rule == m_portForwardRules.end())
        return;
    if (!rule->m_automatic)
    {
        rule->m_enabled = !rule->m_enabled;
    }
    else
    {
        // An automatic rule takes its state from the lists, so the toggle edits the list of the
        // policy in force and has UpdateAutoRuleState decide again. Switching on adds to the allow
        // list or removes from the block list; switching off does the reverse.
        CPropertyStorage& settings = Settings();
        const bool old = rule->m_enabled;
        const bool allowPolicy = settings.GetPFAllowPolicy();
        CPropertyStorage::TextList allow = settings.GetPFAllowList();
        CPropertyStorage::TextList block = settings.GetPFBlockList();
        if (allowPolicy)
        {
            if (old && ProgramInList(rule->m_program, allow))
            {
                RemoveProgramFromList(allow, rule->m_program);
                settings.SetList("pf_allow", allow);
            }
            else if (!old)
            {
                allow.push_back(ListItem(rule->m_program));
                settings.SetList("pf_allow", allow);
            }
        }
        else
        {
            if (old)
            {
                block.push_back(ListItem(rule->m_program));
                settings.SetPFBlockList(block);
            }
            else if (ProgramInList(rule->m_program, block))
            {
                RemoveProgramFromList(block, rule->m_program);
                settings.SetPFBlockList(block);
            }
        }
        UpdateAutoRuleState(*rule, allow, block, allowPolicy, settings.GetPFAutoStartPort());
        // For example, with a start port of 1024 an automatic rule on port 80 stays off even after
        // its program joins the allow list.
        if (rule->m_enabled == old)
        {
            // The lists cannot change it: it becomes a rule of the user's.
            rule->m_automatic = false;
            rule->m_enabled = !old;
        }
    }
    rule->m_pending = true;
}

void CGUILogic::ApplyPortForwarding()
{
    if (!g_routerCaps.port_forward)
        return;
    // Marked before sending; tag 1 makes OnScriptResult call OnPortForwardApplied, which clears
    // the marks again.
    MarkRulesPending();
    SendShellScript(m_scriptGenerator.BuildPortForwardScript(m_portForwardRules), 1);
    ResetPortForwardStatus();
}

void CGUILogic::AutoPortForward()
{
    // Rules flagged by an earlier pass go first, so that they cannot claim a listener below.
    const bool removed = RemoveObsoleteAutoRules();
    std::vector<CListeningProgram> listeners;
    try
    {
        listeners = m_localPC->GetListeningPrograms(GetRouterAddressText());
    }
    catch (...)
    {
        listeners.clear();
    }
    CPropertyStorage& settings = Settings();
    const int lowestPort = settings.GetPFAutoStartPort();
    const CPropertyStorage::TextList allow = settings.GetPFAllowList();
    const CPropertyStorage::TextList block = settings.GetPFBlockList();
    const bool allowPolicy = settings.GetPFAllowPolicy();
    bool changed = false;

    // Each rule uses up at most one listener, and the loop over listeners ends right after an
    // erase because the iterator is then invalid. Listeners left at the end have no rule yet and
    // get one.
    for (CPortForwardRule& rule : m_portForwardRules)
    {
        bool found = false;
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
        {
            if (it->m_port == rule.m_firstPort && it->m_localIP == rule.m_ip)
                found = true;
            if (it->m_port == rule.m_targetPort && ProtocolsAgree(rule, kListenerProto))
            {
                if (rule.m_automatic && rule.m_name != it->m_programPort)
                {
                    rule.m_name = it->m_programPort;
                    changed = true;
                }
                listeners.erase(it);
                break;
            }
            // ToggleRuleEnabled finds a rule by name and takes the first, so another listener with
            // this rule's name is told apart: "web" becomes "web#".
            if (it->m_programPort == rule.m_name)
                it->m_programPort += wxS("#");
            // The router port is already taken by this rule even if it leads elsewhere: with a
            // rule from 8080 to 80, a listener on 8080 gets no rule of its own.
            if (it->m_port == rule.m_firstPort && ProtocolsAgree(rule, kListenerProto))
            {
                listeners.erase(it);
                break;
            }
        }
        if (!rule.m_automatic)
            continue;
        if (found)
        {
            const bool old = rule.m_enabled;
            UpdateAutoRuleState(rule, allow, block, allowPolicy, lowestPort);
            changed = changed || rule.m_enabled != old;
        }
        else
        {
            // Switched off now but kept in the list, so the script built below still covers it;
            // RemoveObsoleteAutoRules drops it later.
            rule.m_enabled = false;
            rule.m_remove = true;
            changed = true;
        }
    }

    if (!listeners.empty() || changed)
    {
        for (const CListeningProgram& l : listeners)
        {
            CPortForwardRule rule;
            rule.m_automatic = true;
            rule.m_name = l.m_programPort;
            // Without a module name the rule still needs a text that the allow and block lists can
            // be matched against.
            rule.m_program = l.m_moduleName.empty() ? l.m_programPort : l.m_moduleName;
            rule.m_proto = kListenerProto;
            rule.m_ip = l.m_localIP;
            rule.m_firstPort = rule.m_lastPort = rule.m_targetPort = l.m_port;
            UpdateAutoRuleState(rule, allow, block, allowPolicy, lowestPort);
            m_portForwardRules.push_back(rule);
        }
        ApplyPortForwarding();
        // ApplyPortForwarding returns early on a router without port forwarding, and the observer
        // must hear of the changed rules even then.
        ResetPortForwardStatus();
    }
    else if (removed)
    {
        ResetPortForwardStatus();
    }
}

void CGUILogic::MarkRulesPending()
{
    if (!IsConnected())
        return;
    // Automatic rules that are off are not shown as waiting for the router.
    for (CPortForwardRule& rule : m_portForwardRules)
        if (!rule.m_automatic || rule.m_enabled)
            rule.m_pending = true;
}

void CGUILogic::OnPortForwardApplied()
{
    AddAppLogEntry(CAppLogEntry(_("Port Forward rules applied")));
    for (CPortForwardRule& rule : m_portForwardRules)
        rule.m_pending = false;
    ResetPortForwardStatus();
}

void CGUILogic::ResetPortForwardStatus()
{
    if (CPollingTask* t = FindTask(CMD_PORT_FORWARD_STATE))
        if (t->m_observer)
            t->m_observer->OnValue(0);
}
