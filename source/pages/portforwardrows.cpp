/*
 * Keeps the page's rules in one row store that holds all rules and a visible copy. Append, Replace
 * and Erase change only the full set, so Filter has to run afterwards to rebuild the visible copy,
 * and it ends by sorting it. The column positions 0 to 6 tie the parts together: the column table,
 * the cell texts and the sort keys use the same numbers. Collision reads the full set, so a rule
 * hidden by the filter still blocks a clashing one.
 */
#include "pages/portforwardrows.h"

#include "ui/weblinks.h"

#include <wx/intl.h>

#include <algorithm>

// The positions 0 to 6 are also the case numbers in Sort and CellText, so a moved or added column
// needs the same change there and in COLUMNS.
const CListColumn CPortForwardRows::kColumns[COLUMNS] = {
    {0, 0, wxS("Name")},    {0, 1, wxS("Protocol")}, {1, 2, wxS("From Port")}, {0, 3, wxS("TO IP")},
    {1, 4, wxS("TO Port")}, {0, 5, wxS("Type")},     {0, 6, wxS("Status")},
};

namespace
{
// Catalog keys of the column titles (the table keeps them untranslated).
const char* const kTitleKeys[] = {
    wxTRANSLATE("Name"),    wxTRANSLATE("Protocol"), wxTRANSLATE("From Port"), wxTRANSLATE("TO IP"),
    wxTRANSLATE("TO Port"), wxTRANSLATE("Type"),     wxTRANSLATE("Status"),
};
} // namespace

void CPortForwardRows::Append(const CPortForwardRule& rule)
{
    m_rows.Append(rule, false);
}

bool CPortForwardRows::Replace(const CPortForwardRule& rule)
{
    // GetAll gives a reference here, so the assignment below changes the stored rule in place and
    // keeps its position.
    std::vector<CPortForwardRule>& all = m_rows.GetAll();
    auto it = std::find_if(all.begin(), all.end(), [&](const CPortForwardRule& r) { return r.m_name == rule.m_name; });
    if (it == all.end())
        return false;
    *it = rule;
    return true;
}

bool CPortForwardRows::Erase(const wxString& name)
{
    // Works on a copy and hands it back through Assign, after which no rule is visible until
    // Filter runs. Row numbers taken before an Erase are therefore useless after it, and callers
    // should collect names first.
    std::vector<CPortForwardRule> all = m_rows.GetAll();
    auto it = std::find_if(all.begin(), all.end(), [&](const CPortForwardRule& r) { return r.m_name == name; });
    if (it == all.end())
        return false;
    all.erase(it);
    m_rows.Assign(std::move(all));
    return true;
}

void CPortForwardRows::Filter(const CellFilter& accepts)
{
    // The filter sees the same translated text as the list shows, such as "Enabled", not the
    // stored values. The first rejected cell drops the rule.
    m_rows.Filter([&accepts](const CPortForwardRule& rule) {
        for (const CListColumn& column : kColumns)
            if (!accepts(column, CellText(rule, column.m_position)))
                return false;
        return true;
    });
    Sort();
}

void CPortForwardRows::Sort()
{
    const bool descending = !m_ascending;
    // Columns sort by the stored value where it is a number, so port 80 comes before 443, while as
    // text "443" would come first. The protocol goes by its number, not by its translated name. A
    // column outside 0 to 6 leaves the order as it is.
    switch (m_sortColumn)
    {
    case 0: m_rows.SortByText([](const CPortForwardRule& r) -> const wxString& { return r.m_name; }, descending); break;
    case 1: m_rows.SortByNumber([](const CPortForwardRule& r) { return r.m_proto; }, descending); break;
    case 2: m_rows.SortByNumber([](const CPortForwardRule& r) { return r.m_firstPort; }, descending); break;
    // the address as text, not as a number
    case 3: m_rows.SortByText([](const CPortForwardRule& r) -> const wxString& { return r.m_ip; }, descending); break;
    case 4: m_rows.SortByNumber([](const CPortForwardRule& r) { return r.m_targetPort; }, descending); break;
    case 5: m_rows.SortByNumber([](const CPortForwardRule& r) { return r.m_automatic ? 1 : 0; }, descending); break;
    case 6: m_rows.SortByNumber([](const CPortForwardRule& r) { return r.m_enabled ? 1 : 0; }, descending); break;
    }
}

void CPortForwardRows::ClickColumn(int column)
{
    m_sortColumn = column;
    // The direction flips on each click, whichever column was sorted before. From the initial
    // ascending order, a click on column 2 sorts it descending and a following click on column 3
    // sorts that one ascending.
    m_ascending = !m_ascending;
    Sort();
}

wxString CPortForwardRows::Collision(const CPortForwardRule& rule, bool nameTest) const
{
    for (const CPortForwardRule& other : m_rows.GetAll())
    {
        // An edited rule meets its own stored copy here, which would clash with itself on both
        // ports. Without the name test a rule of the same name is therefore passed over.
        if (other.m_name == rule.m_name)
        {
            if (nameTest)
                return _("Name already exist!!");
            continue;
        }
        if (other.m_firstPort == rule.m_firstPort && other.m_proto == rule.m_proto)
            return _("Port forwarding for this source port already exist!! See rule:") + wxS(" ") + other.m_name;
        if (other.m_targetPort == rule.m_targetPort && other.m_proto == rule.m_proto && other.m_ip == rule.m_ip)
            return _("Port forwarding to this port already exist!! See rule:") + wxS(" ") + other.m_name;
    }
    return wxString();
}

wxString CPortForwardRows::CellText(const CPortForwardRule& rule, int column)
{
    switch (column)
    {
    case 0: return rule.m_name;
    case 1:
        switch (rule.m_proto)
        {
        case CPortForwardRule::PROTO_ANY: return wxGETTEXT_IN_CONTEXT("protocol", "Any");
        case CPortForwardRule::PROTO_TCP: return _("TCP/IP");
        case CPortForwardRule::PROTO_UDP: return _("UDP");
        }
        return wxString();
    case 2: return wxString::Format(wxS("%u"), static_cast<unsigned>(rule.m_firstPort));
    case 3: return rule.m_ip;
    case 4: return wxString::Format(wxS("%u"), static_cast<unsigned>(rule.m_targetPort));
    case 5: return rule.m_automatic ? _("Auto") : _("Manual");
    case 6:
        if (rule.m_pending)
            return _("In Progress");
        return rule.m_enabled ? _("Enabled") : _("Disabled");
    }
    return wxString();
}

int CPortForwardRows::StatusImage(const CPortForwardRule& rule)
{
    if (rule.m_pending)
        return IMAGE_PENDING;
    return rule.m_enabled ? IMAGE_ENABLED : IMAGE_DISABLED;
}

wxString CPortForwardRows::TestAddress(unsigned port)
{
    return weblinks::MakerSite() + wxString::Format(wxS("/toolsmenu/pftest?port=%u"), port);
}

std::string CPortForwardRows::ListItem(const wxString& program)
{
    std::string out;
    // Characters from 128 up and the separator each become an underscore, so "a#b" is stored as
    // "a_b" and stays one item.
    for (wxUniChar c : program)
        out += c.GetValue() < 128 && c != '#' ? static_cast<char>(c.GetValue()) : '_';
    return out;
}
