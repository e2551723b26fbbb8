#pragma once

#include "core/listrows.h"
#include "pages/wirelessstation.h"
#include "ui/listcolumn.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// The stations of the Wireless page: read from the "wireless" document, their cell
// texts and signal pictures, the visible copy and the status report.
class CWirelessStations
{
public:
    enum { COLUMNS = 7 };
    // The signal pictures, in the order the page loads them.
    enum { SIGNAL_NONE, SIGNAL_1_24, SIGNAL_25_49, SIGNAL_50_74, SIGNAL_75_100 };
    typedef std::function<bool(const CListColumn& column, const wxString& cell)> CellFilter;

    static const CListColumn kColumns[COLUMNS];

    // The stations of the document's "assoclist" in order (none without it); each
    // station's MAC as the document writes it goes to `mark` first.
    static std::vector<CWirelessStation> Read(const std::string& xml,
                                              const std::function<void(const std::string& mac)>& mark);

    void Assign(std::vector<CWirelessStation> stations) { m_rows.Assign(std::move(stations)); }
    void Clear() { m_rows.Clear(); }
    void Filter(const CellFilter& accepts);
    void Sort(int column, bool ascending);

    const std::vector<CWirelessStation>& GetAll() const { return m_rows.GetAll(); }
    size_t GetVisibleCount() const { return m_rows.GetVisibleCount(); }
    const CWirelessStation* GetVisible(long row) const { return m_rows.GetVisible(row); }

    static wxString CellText(const CWirelessStation& station, int column);
    // The picture of a signal in percent.
    static int SignalImage(int signal);
    // The status-report text (without the option check).
    wxString StatusReport() const;

private:
    CListRows<CWirelessStation> m_rows;
};
