#pragma once

#include "core/listrows.h"
#include "core/maclist.h"
#include "pages/lanclient.h"
#include "ui/listcolumn.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

// The clients of the Access page: sightings from the router's ARP table and the wireless
// stations, the offline rule, the marks of the MAC lists, the cell texts, the visible copy
// and the status report. Records keep the order of their first sighting.
class CLanClients
{
public:
    enum { COLUMNS = 7 };
    // Gets the text of a client that came or went.
    typedef std::function<void(const wxString& text)> Logger;
    // Whether a cell passes the page's filter.
    typedef std::function<bool(const CListColumn& column, const wxString& cell)> CellFilter;

    static const CListColumn kColumns[COLUMNS];
    // A client not seen for this many seconds is offline.
    static const int64_t kOfflineSeconds = 31;

    // The start of every result: list-only records go, the others lose their marks.
    void BeginResult();
    // The "arp" document's entries as sightings at `now`; then every client still being
    // detected is on the wire. A text that does not parse or has another root adds none.
    void ApplyArpDocument(const std::string& xml, int64_t now, const Logger& log);
    // One sighting (the MAC upper-cased first); every client's offline state is renewed
    // on the way.
    void UpdateClient(const wxString& ip, const wxString& mac, bool wireless, int64_t now, const Logger& log);
    // The white list, then the black list, marked on the clients at an hour of the week;
    // entries no client has become list-only records.
    void ApplyMacLists(const CMACList& white, const CMACList& black, int hourOfWeek);

    // The visible copy: the clients all of whose cells pass, sorted by the column.
    // With `directionSet` the address column is descending and the others ascending;
    // clear reverses each.
    void Filter(const CellFilter& accepts);
    void Sort(int column, bool directionSet);

    const std::vector<CLanClient>& GetAll() const { return m_rows.GetAll(); }
    size_t GetVisibleCount() const { return m_rows.GetVisibleCount(); }
    const CLanClient* GetVisible(long row) const { return m_rows.GetVisible(row); }

    // A cell of a client by column position; empty for another position.
    static wxString CellText(const CLanClient& client, int column);
    // The picture of column 0 by access: 0 black listed, 1 white listed, 2 none.
    static int AccessImage(const CLanClient& client);
    // The status-report text (without the option check).
    wxString StatusReport() const;

private:
    void MarkList(const CMACList& list, int access, int hourOfWeek);

    CListRows<CLanClient> m_rows;
};
