/*
 * Turns the router's "wireless" XML document into station records and supplies the page with their
 * cell texts, order, signal pictures and report. Read is static and only returns the stations;
 * they become the current ones when the page passes them to Assign. Filter and Sort then work on
 * the rows in m_rows, while StatusReport goes through all stations. The column number 0 to 6 links
 * the parts: kColumns, kTitleKeys, Sort and CellText must agree on it.
 */
#include "pages/wirelessstations.h"

#include "core/textutils.h"
#include "core/xmldoc.h"

#include <wx/intl.h>

#include <cstdlib>

// The titles here are plain text; the matching entries in kTitleKeys mark them for the translation
// catalog. A title changed in one table must be changed in the other, or its translation is no
// longer found.
const CListColumn CWirelessStations::kColumns[COLUMNS] = {
    {1, 0, wxS("Signal Strength")}, {0, 1, wxS("MAC")},
    {1, 2, wxS("Time in network")}, {0, 3, wxS("State")},
    {1, 4, wxS("Transmit (kbps)")}, {0, 5, wxS("Receive (kbps)")},
    {1, 6, wxS("Supported Rates")},
};

namespace
{
// Catalog keys of the column titles.
const char* const kTitleKeys[] = {
    wxTRANSLATE("Signal Strength"), wxTRANSLATE("MAC"),
    wxTRANSLATE("Time in network"), wxTRANSLATE("State"),
    wxTRANSLATE("Transmit (kbps)"), wxTRANSLATE("Receive (kbps)"),
    wxTRANSLATE("Supported Rates"),
};

// atol stops at the first character that is not part of a number: "54 kbps" gives 54, and text
// that does not start with a number gives 0.
int Number(const std::string& text)
{
    return static_cast<int>(std::atol(text.c_str()));
}
} // namespace

std::vector<CWirelessStation> CWirelessStations::Read(const std::string& xml,
                                                      const std::function<void(const std::string& mac)>& mark)
{
    std::vector<CWirelessStation> out;
    CXMLDoc doc;
    doc.Parse(xml);
    // The steps depend on each other from left to right: find the root, find "assoclist" in it,
    // then enter that so the loop sees its entries. If one fails, the result is empty.
    if (!doc.FindElement("wireless") || !doc.FindChildElement("assoclist") || !doc.EnterElement())
        return out;
    while (doc.FindChildElement("entry"))
    {
        // The MAC is the text of the element; the other values are its attributes. The raw bytes
        // are kept for `mark`, the widened copy goes into the record.
        const std::string mac = doc.GetChildText();
        CWirelessStation s;
        s.m_mac = WidenBytes(mac);
        s.m_rateSet = WidenBytes(doc.GetChildAttribute("rateset"));
        s.m_idle = WidenBytes(doc.GetChildAttribute("idle"));
        s.m_timeInNetwork = WidenBytes(doc.GetChildAttribute("in_network"));
        // The one attribute is stored twice, as the text to show and as a number.
        s.m_stateText = WidenBytes(doc.GetChildAttribute("state"));
        s.m_state = Number(doc.GetChildAttribute("state"));
        s.m_txFailures = Number(doc.GetChildAttribute("tx_failures"));
        s.m_rxUnicast = Number(doc.GetChildAttribute("rx_ucast"));
        s.m_rxMulticast = Number(doc.GetChildAttribute("rx_mbcast"));
        s.m_txRate = Number(doc.GetChildAttribute("tx_rate"));
        s.m_rxRate = Number(doc.GetChildAttribute("rx_rate"));
        s.m_signal = Number(doc.GetChildAttribute("signal"));
        // The callback is optional, and it runs before the station is in the result.
        if (mark)
            mark(mac);
        out.push_back(std::move(s));
    }
    return out;
}

void CWirelessStations::Filter(const CellFilter& accepts)
{
    m_rows.Filter([&accepts](const CWirelessStation& s) {
        // An empty filter accepts every station; otherwise the first rejected cell hides the row.
        if (!accepts)
            return true;
        for (const CListColumn& column : kColumns)
            if (!accepts(column, CellText(s, column.m_position)))
                return false;
        return true;
    });
}

void CWirelessStations::Sort(int column, bool ascending)
{
    // The row helpers take the opposite flag, so it is turned round once here. A column outside 0
    // to 6 leaves the order as it is.
    const bool descending = !ascending;
    switch (column)
    {
    case 0: m_rows.SortByNumber([](const CWirelessStation& s) { return s.m_signal; }, descending); break;
    // The explicit return type matters: without it the lambda would return a copy of the string on
    // each call.
    case 1: m_rows.SortByText([](const CWirelessStation& s) -> const wxString& { return s.m_mac; }, descending); break;
    case 2:
        m_rows.SortByText([](const CWirelessStation& s) -> const wxString& { return s.m_timeInNetwork; }, descending);
        break;
    case 3:
        m_rows.SortByText([](const CWirelessStation& s) -> const wxString& { return s.m_stateText; }, descending);
        break;
    case 4: m_rows.SortByNumber([](const CWirelessStation& s) { return s.m_txRate; }, descending); break;
    case 5: m_rows.SortByNumber([](const CWirelessStation& s) { return s.m_rxRate; }, descending); break;
    case 6:
        m_rows.SortByText([](const CWirelessStation& s) -> const wxString& { return s.m_rateSet; }, descending);
        break;
    }
}

wxString CWirelessStations::CellText(const CWirelessStation& s, int column)
{
    switch (column)
    {
    case 0: return wxString::Format(wxS("%u"), static_cast<unsigned>(s.m_signal));
    case 1: return s.m_mac;
    case 2: return s.m_timeInNetwork;
    case 3: return s.m_stateText;
    case 4: return wxString::Format(wxS("%u"), static_cast<unsigned>(s.m_txRate));
    case 5: return wxString::Format(wxS("%u"), static_cast<unsigned>(s.m_rxRate));
    case 6: return s.m_rateSet;
    }
    return wxString();
}

int CWirelessStations::SignalImage(int signal)
{
    // Each limit belongs to the class above it: 24 gives SIGNAL_1_24, 25 gives SIGNAL_25_49, and
    // 75 or more gives SIGNAL_75_100. Zero and negative values count as no signal.
    if (signal <= 0)
        return SIGNAL_NONE;
    if (signal < 25)
        return SIGNAL_1_24;
    if (signal < 50)
        return SIGNAL_25_49;
    if (signal < 75)
        return SIGNAL_50_74;
    return SIGNAL_75_100;
}

wxString CWirelessStations::StatusReport() const
{
    // Uses all stations, not the visible ones, so the page's filter does not shorten the report.
    const std::vector<CWirelessStation>& all = m_rows.GetAll();
    if (all.empty())
        return _("No wireless connections detected");
    wxString text = _("Wireless") + wxS(": ");
    for (const CWirelessStation& s : all)
    {
        for (int column = 0; column < COLUMNS; ++column)
        {
            // Commas stand only between cells, so seven columns get six; each station ends with a
            // full stop.
            if (column > 0)
                text += wxS(", ");
            text += wxGetTranslation(kTitleKeys[column]) + wxS(": ") + CellText(s, column);
        }
        text += wxS(". ");
    }
    return text;
}
