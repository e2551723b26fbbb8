/*
 * Merges sightings and MAC lists into one set of client records matched by MAC, and turns them
 * into cells, log lines and a report. BeginResult has to come first for each result, since
 * MarkList sets marks but leaves those of unlisted clients alone. The MAC lists come after the
 * sightings: ApplyArpDocument would otherwise turn their list-only records into Ethernet clients.
 * Filter and Sort prepare what is shown, while the report reads the full set through the same
 * CellText the filter uses.
 */
#include "pages/lanclients.h"

#include "core/textutils.h"
#include "core/xmldoc.h"

#include <wx/datetime.h>
#include <wx/intl.h>

// Filter passes a column's m_position to CellText, so the numbers here have to agree with the
// cases there, and kTitleKeys has to keep the same order.
const CListColumn CLanClients::kColumns[COLUMNS] = {
    {0, 0, wxS("IP")},     {0, 1, wxS("MAC")},       {1, 2, wxS("Type")},      {0, 3, wxS("Status")},
    {0, 4, wxS("Access")}, {1, 5, wxS("Last seen")}, {1, 6, wxS("Scheduler")},
};

namespace
{
// Catalog keys of the column titles (the table keeps them untranslated).
const char* const kTitleKeys[] = {
    wxTRANSLATE("IP"),     wxTRANSLATE("MAC"),       wxTRANSLATE("Type"),      wxTRANSLATE("Status"),
    wxTRANSLATE("Access"), wxTRANSLATE("Last seen"), wxTRANSLATE("Scheduler"),
};

wxString TypeText(int type)
{
    switch (type)
    {
    case CLanClient::TYPE_DETECTING: return _("Detecting");
    case CLanClient::TYPE_ETHERNET: return _("Ethernet");
    // (a shorter word than the page's caption in some languages)
    case CLanClient::TYPE_WIRELESS: return wxGETTEXT_IN_CONTEXT("client type", "Wireless");
    }
    return wxString();
}

// what: a format whose %s is the type word, where the language puts it.
wxString ClientLine(const CLanClient& c, const wxString& what)
{
    return wxString::Format(what, TypeText(c.m_type)) + c.m_ip + wxS(", ") + _("MAC") + wxS(":") + c.m_mac;
}
} // namespace

void CLanClients::BeginResult()
{
    std::vector<CLanClient>& all = m_rows.GetAll();
    std::vector<CLanClient> kept;
    kept.reserve(all.size());
    for (CLanClient& c : all)
    {
        // MarkList adds these again while they are still listed; kept here, an entry taken off the
        // list would stay on the page.
        if (c.m_fromList)
            continue;
        c.m_access = CLanClient::ACCESS_NONE;
        c.m_schedule = CLanClient::SCHEDULE_NONE;
        // Type, status and last sighting survive, because UpdateClient compares them with the next
        // result.
        kept.push_back(std::move(c));
    }
    m_rows.Assign(std::move(kept));
}

void CLanClients::ApplyArpDocument(const std::string& xml, int64_t now, const Logger& log)
{
    CXMLDoc doc;
    if (doc.Parse(xml) && doc.FindElement("arp"))
        while (doc.FindChildElement("entry"))
            UpdateClient(WidenBytes(doc.GetChildAttribute("ip")), WidenBytes(doc.GetChildAttribute("mac")), false,
                         now, log);
    // Runs even when the document gave no entries. Wireless clients keep their type, as only the
    // detecting ones change.
    for (CLanClient& c : m_rows.GetAll())
        if (c.m_type == CLanClient::TYPE_DETECTING)
            c.m_type = CLanClient::TYPE_ETHERNET;
}

void CLanClients::UpdateClient(const wxString& ip, const wxString& macText, bool wireless, int64_t now,
                               const Logger& log)
{
    // one spelling, so that the ARP table's and the access point's marks meet
    const wxString mac = macText.Upper();
    bool found = false;
    for (CLanClient& c : m_rows.GetAll())
    {
        // Taken before the age rule, so a client seen again after a long gap, set offline and then
        // online within this pass, logs nothing if it was online before.
        const int before = c.m_status;
        const int64_t age = now - c.m_lastSeen;
        // Last seen at 100, a client keeps its status at 130 (age 30) and goes offline at 131 (age
        // 31), unless this sighting is its own.
        if (age >= kOfflineSeconds)
            c.m_status = CLanClient::STATUS_OFFLINE;
        if (c.m_mac == mac)
        {
            c.m_lastSeen = now;
            c.m_status = CLanClient::STATUS_ONLINE;
            // A sighting without an address keeps the one already known.
            if (!ip.empty())
                c.m_ip = ip;
            if (wireless)
                c.m_type = CLanClient::TYPE_WIRELESS;
            found = true;
        }
        if (!log)
            continue;
        // A new client is logged here at its second sighting, when its status goes from new to
        // online. One that goes from new straight to offline is never logged, as the other branch
        // asks for online before.
        if (c.m_status == CLanClient::STATUS_ONLINE && before != CLanClient::STATUS_ONLINE)
            log(ClientLine(c, _("%s LAN client detected, IP:")));
        else if (c.m_status == CLanClient::STATUS_OFFLINE && before == CLanClient::STATUS_ONLINE)
            log(ClientLine(c, _("%s LAN client disconnected, IP:")));
    }
    if (found)
        return;
    CLanClient c;
    c.m_ip = ip;
    c.m_mac = mac;
    c.m_type = CLanClient::TYPE_DETECTING;
    // Added after the loop, so the first sighting neither ages the record nor logs it.
    c.m_status = CLanClient::STATUS_NEW;
    c.m_lastSeen = now;
    m_rows.Append(std::move(c), false);
}

void CLanClients::MarkList(const CMACList& list, int access, int hourOfWeek)
{
    for (const CMACEntry& e : list.m_entries)
    {
        const wxString mac = WidenBytes(e.m_mac);
        int schedule = CLanClient::SCHEDULE_NONE;
        // Only white list entries carry a schedule; a black listed client always gets
        // SCHEDULE_NONE.
        if (access == CLanClient::ACCESS_WHITE && e.m_schedEnabled)
            schedule = IsBlockedInHour(e, hourOfWeek) ? CLanClient::SCHEDULE_BLOCKED : CLanClient::SCHEDULE_ENABLED;
        bool found = false;
        for (CLanClient& c : m_rows.GetAll())
        {
            // The list's spelling is not upper-cased here as UpdateClient does with its own, hence
            // IsSameMAC instead of a plain comparison.
            if (!IsSameMAC(c.m_mac, mac))
                continue;
            c.m_access = access;
            c.m_schedule = schedule;
            found = true;
        }
        if (found)
            continue;
        // never seen: shown as an offline client of unknown type
        CLanClient c;
        c.m_fromList = true;
        c.m_mac = mac;
        c.m_type = CLanClient::TYPE_DETECTING;
        c.m_status = CLanClient::STATUS_OFFLINE;
        c.m_access = access;
        c.m_schedule = schedule;
        // A later entry with the same MAC finds this record and overwrites its marks instead of
        // adding another row.
        m_rows.Append(std::move(c), false);
    }
}

void CLanClients::ApplyMacLists(const CMACList& white, const CMACList& black, int hourOfWeek)
{
    // The order decides for a MAC on both lists: the black list is marked last, so it replaces the
    // white mark and clears the schedule.
    MarkList(white, CLanClient::ACCESS_WHITE, hourOfWeek);
    MarkList(black, CLanClient::ACCESS_BLACK, hourOfWeek);
}

void CLanClients::Filter(const CellFilter& accepts)
{
    m_rows.Filter([&accepts](const CLanClient& c) {
        // An empty filter shows every client.
        if (!accepts)
            return true;
        for (const CListColumn& column : kColumns)
            if (!accepts(column, CellText(c, column.m_position)))
                return false;
        return true;
    });
}

void CLanClients::Sort(int column, bool directionSet)
{
    const bool descending = !directionSet;
    switch (column)
    {
    case 0:
        // Sorted by the address's value, since as text "10" would come before "9". This column
        // takes directionSet as it is, the others take it reversed.
        m_rows.SortByTextNumber([](const CLanClient& c) -> const wxString& { return c.m_ip; },
                                [](const wxString& ip) { return DottedAddressValue(ip); }, directionSet);
        break;
    case 1: m_rows.SortByText([](const CLanClient& c) -> const wxString& { return c.m_mac; }, descending); break;
    // Type, status, access and schedule sort by their codes, not by the translated words, so the
    // order is the same in every language: online 0, offline 1, new 2.
    case 2: m_rows.SortByNumber([](const CLanClient& c) { return c.m_type; }, descending); break;
    case 3: m_rows.SortByNumber([](const CLanClient& c) { return c.m_status; }, descending); break;
    case 4: m_rows.SortByNumber([](const CLanClient& c) { return c.m_access; }, descending); break;
    case 5: m_rows.SortByNumber([](const CLanClient& c) { return c.m_lastSeen; }, descending); break;
    case 6: m_rows.SortByNumber([](const CLanClient& c) { return c.m_schedule; }, descending); break;
    }
}

wxString CLanClients::CellText(const CLanClient& c, int column)
{
    switch (column)
    {
    case 0: return c.m_ip;
    case 1: return c.m_mac;
    case 2: return TypeText(c.m_type);
    case 3:
        switch (c.m_status)
        {
        case CLanClient::STATUS_ONLINE: return _("Online");
        case CLanClient::STATUS_OFFLINE: return _("Offline");
        case CLanClient::STATUS_NEW: return _("New");
        }
        return wxString();
    case 4:
        switch (c.m_access)
        {
        case CLanClient::ACCESS_WHITE: return _("White listed");
        case CLanClient::ACCESS_BLACK: return _("Black listed");
        }
        return wxString();
    case 5:
        // List-only records were never seen and keep 0, which would otherwise show as a date in
        // 1970.
        if (c.m_lastSeen == 0)
            return wxString();
        return wxDateTime(static_cast<time_t>(c.m_lastSeen)).Format(_("%c"));
    case 6:
        switch (c.m_schedule)
        {
        case CLanClient::SCHEDULE_ENABLED: return _("Access Enabled");
        case CLanClient::SCHEDULE_BLOCKED: return _("Access Blocked");
        }
        // Without a schedule mark, a white listed client has its schedule switched off, while for
        // others there is none to speak of.
        return c.m_access == CLanClient::ACCESS_WHITE ? _("Disabled") : _("None");
    }
    return wxString();
}

int CLanClients::AccessImage(const CLanClient& c)
{
    switch (c.m_access)
    {
    case CLanClient::ACCESS_BLACK: return 0;
    case CLanClient::ACCESS_WHITE: return 1;
    }
    return 2;
}

wxString CLanClients::StatusReport() const
{
    const std::vector<CLanClient>& all = m_rows.GetAll();
    // The total counts every record, offline and list-only ones too: five records with two offline
    // give "Total: 5" and three descriptions.
    wxString text = _("Devices connected") + wxS(": ") + _("Total") + wxS(": ") +
                    wxString::Format(wxS("%u. "), static_cast<unsigned>(all.size()));
    bool any = false;
    for (const CLanClient& c : all)
    {
        if (c.m_status == CLanClient::STATUS_OFFLINE)
            continue;
        any = true;
        // Stops before column 6, so the schedule is left out of the report.
        for (int column = 0; column < 6; ++column)
        {
            if (column > 0)
                text += wxS(", ");
            text += wxGetTranslation(kTitleKeys[column]) + wxS(": ") + CellText(c, column);
        }
        text += wxS(". ");
    }
    // With every client offline the total is dropped as well.
    return any ? text : _("No connections detected");
}
