#pragma once

#include "core/portforwardrule.h"

#include <wx/string.h>

// What the rule dialog's fields hold, with the rules for confirming them and for
// turning them into a rule.
class CPortForwardRuleForm
{
public:
    // The fields as the dialog first shows a rule: a port of 0 as an empty field, the
    // range end empty without a from port, "range" when the range end differs.
    static CPortForwardRuleForm FromRule(const CPortForwardRule& rule);

    // OK may be pressed: a name, from and to ports of 1 to 65535, a dotted IPv4 target
    // over the whole text, and in range mode a range end that is empty or at most
    // 65535.
    bool CanAccept() const;
    // The fields into the rule: the range end is the from port unless "range" is
    // selected and its field holds a number, and never below the from port; the
    // protocol stays when none is selected (-1).
    void ApplyTo(CPortForwardRule& rule) const;

    // Four decimal parts of 0 to 255 (at most three digits) parted by dots, nothing
    // before or after.
    static bool IsDottedIPv4(const wxString& text);
    // The whole text as a decimal number (digits only, at most 5 of them after leading
    // zeros); -1 when it is none.
    static long Number(const wxString& text);

    wxString m_name;
    int m_proto = -1;
    wxString m_fromPort;
    wxString m_rangeEnd;
    bool m_range = false;
    wxString m_targetIP;
    wxString m_toPort;
};
