#pragma once

#include "core/listrows.h"
#include "core/portforwardrule.h"
#include "ui/listcolumn.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// The rules of the Port Forwarding page: the page's copy of the logic's rules, the
// visible copy (filtered, then sorted), the cell texts and pictures, and the checks a
// new or edited rule must pass against the others.
class CPortForwardRows
{
public:
    enum { COLUMNS = 7 };
    // The pictures of column 0, in the order of the page's image list.
    enum { IMAGE_DISABLED = 0, IMAGE_PENDING = 1, IMAGE_ENABLED = 2 };
    // Whether a cell passes the page's filter.
    typedef std::function<bool(const CListColumn& column, const wxString& cell)> CellFilter;

    // Titles are catalog keys.
    static const CListColumn kColumns[COLUMNS];

    // All rules replaced; none is visible before the next Filter.
    void Assign(const std::vector<CPortForwardRule>& rules) { m_rows.Assign(rules); }
    const std::vector<CPortForwardRule>& GetAll() const { return m_rows.GetAll(); }
    // A rule appended to all rules (Filter shows it).
    void Append(const CPortForwardRule& rule);
    // The first rule with the name (case-sensitive) replaced or erased; false when none
    // has it. Filter shows the change.
    bool Replace(const CPortForwardRule& rule);
    bool Erase(const wxString& name);

    // The visible copy: the rules all of whose cells pass, sorted.
    void Filter(const CellFilter& accepts);
    // Sorts the visible copy by the sort column.
    void Sort();
    // A column header click: that column, the other direction, sorted.
    void ClickColumn(int column);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }

    size_t GetVisibleCount() const { return m_rows.GetVisibleCount(); }
    // Null past the visible rules.
    const CPortForwardRule* GetVisible(long row) const { return m_rows.GetVisible(row); }

    // Why the rule may not join the others (a message for the user), empty when it may.
    // With nameTest another rule of the same name is refused.
    wxString Collision(const CPortForwardRule& rule, bool nameTest) const;

    // A cell by column position; empty for another position.
    static wxString CellText(const CPortForwardRule& rule, int column);
    // The picture of column 0.
    static int StatusImage(const CPortForwardRule& rule);
    // The maker's web test of a port from the internet.
    static wxString TestAddress(unsigned port);
    // A program name as one item of a settings list (7-bit, no item separator).
    static std::string ListItem(const wxString& program);

private:
    CListRows<CPortForwardRule> m_rows;
    int m_sortColumn = 0;
    bool m_ascending = true;
};
