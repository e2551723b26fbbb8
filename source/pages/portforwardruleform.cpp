/*
 * Converts between a rule's numbers and the texts of the dialog's fields, and judges those texts.
 * Number is the one parser for ports: it answers -1 for unusable text, and its callers test the
 * range themselves because it lets values up to 99999 through. CanAccept is meant to be asked
 * before ApplyTo, which still writes a defined value when a port is unusable.
 */
#include "pages/portforwardruleform.h"

#include <wx/regex.h>

namespace
{
bool IsPort(long n)
{
    return n >= 1 && n <= 65535;
}

wxString PortText(unsigned port)
{
    return port == 0 ? wxString() : wxString::Format(wxS("%u"), port);
}
} // namespace

CPortForwardRuleForm CPortForwardRuleForm::FromRule(const CPortForwardRule& rule)
{
    CPortForwardRuleForm form;
    form.m_name = rule.m_name;
    form.m_proto = rule.m_proto;
    form.m_fromPort = PortText(rule.m_firstPort);
    // Tests the first port, not the last, so a rule without a from port starts with both fields
    // empty.
    form.m_rangeEnd = rule.m_firstPort == 0 ? wxString() : wxString::Format(wxS("%u"), unsigned(rule.m_lastPort));
    form.m_range = rule.m_firstPort != rule.m_lastPort;
    form.m_targetIP = rule.m_ip;
    form.m_toPort = PortText(rule.m_targetPort);
    return form;
}

bool CPortForwardRuleForm::CanAccept() const
{
    if (m_name.empty() || !IsPort(Number(m_fromPort)) || !IsPort(Number(m_toPort)) || !IsDottedIPv4(m_targetIP))
        return false;
    if (m_range && !m_rangeEnd.empty())
    {
        const long end = Number(m_rangeEnd);
        // An end below the from port passes here because ApplyTo raises it.
        if (end < 0 || end > 65535)
            return false;
    }
    return true;
}

void CPortForwardRuleForm::ApplyTo(CPortForwardRule& rule) const
{
    rule.m_name = m_name;
    rule.m_ip = m_targetIP;
    const long from = Number(m_fromPort);
    rule.m_firstPort = static_cast<uint16_t>(IsPort(from) ? from : 0);
    // Starts as a single port; range mode can only widen it. From 5000, an empty end parses to -1
    // and leaves 5000, an end of 80 is raised back to 5000, and 5010 gives 5000 to 5010.
    rule.m_lastPort = rule.m_firstPort;
    if (m_range)
    {
        const long end = Number(m_rangeEnd);
        if (end >= 0 && end <= 65535)
            rule.m_lastPort = static_cast<uint16_t>(end);
        if (rule.m_lastPort < rule.m_firstPort)
            rule.m_lastPort = rule.m_firstPort;
    }
    const long to = Number(m_toPort);
    rule.m_targetPort = static_cast<uint16_t>(IsPort(to) ? to : 0);
    if (m_proto >= 0)
        rule.m_proto = m_proto;
}

bool CPortForwardRuleForm::IsDottedIPv4(const wxString& text)
{
    // Static, so the expression is compiled once, on the first call. If that failed, no address
    // would be accepted.
    static const wxRegEx quad(wxS("^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
                                  "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"),
                              wxRE_EXTENDED);
    return quad.IsValid() && quad.Matches(text);
}

long CPortForwardRuleForm::Number(const wxString& text)
{
    if (text.empty())
        return -1;
    long n = 0;
    int digits = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c.GetValue() - '0');
        // Leading zeros are not counted because n is still 0: "00080" gives 80 after two counted
        // digits. "123456" fails at its sixth digit, which also keeps n far from overflowing.
        if (n != 0 && ++digits > 5)
            return -1;
    }
    return n;
}
