// CGUILogic: the port-forwarding rules applied to the router.
#include "logic/guilogic.h"

#include "core/propertystorage.h"
#include "logic/iguibind.h"
#include "session/commandcode.h"

void CGUILogic::SetPortForwardRules(const std::vector<CPortForwardRule>& rules)
{
    Settings().SavePortForward(rules);
    m_portForwardRules = rules;
    ApplyPortForwarding();
}

void CGUILogic::ToggleRuleEnabled(const wxString&)
{
}

void CGUILogic::ApplyPortForwarding()
{
}

void CGUILogic::AutoPortForward()
{
}

void CGUILogic::MarkRulesPending()
{
    if (!IsConnected())
        return;
    for (CPortForwardRule& rule : m_portForwardRules)
        if (!rule.m_automatic || rule.m_enabled)
            rule.m_pending = true;
}

void CGUILogic::OnPortForwardApplied()
{
}

void CGUILogic::ResetPortForwardStatus()
{
    if (CPollingTask* t = FindTask(CMD_PORT_FORWARD_STATE))
        if (t->m_observer)
            t->m_observer->OnValue(0);
}
