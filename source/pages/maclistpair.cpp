/*
 * Keeps the White List and the Black List consistent with each other and reports changes through
 * hooks. Drops, typed entries and removals end in AddEntries or RemoveEntries, which change one
 * list and then call OnListChanged to update the other list's enabled state, save and apply. Load
 * and Clear call only the changed hook, so they neither store anything nor touch the router.
 * Duplicates are found by exact MAC text, whereas the test for this PC uses IsSameMAC.
 */
#include "pages/maclistpair.h"

#include "core/localpc.h"
#include "core/textutils.h"

#include <wx/intl.h>

#include <algorithm>

bool IsMACAddressText(const wxString& text)
{
    if (text.length() != 17)
        return false;
    for (size_t i = 0; i < text.length(); ++i)
    {
        const wxUniChar c = text[i];
        // Indexes 2, 5, 8, 11 and 14 must be colons and the other twelve upper-case hex digits,
        // which with the length of 17 gives six pairs.
        const bool ok = i % 3 == 2 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!ok)
            return false;
    }
    return true;
}

void CMACListPair::Load(const CMACList& white, const CMACList& black)
{
    // The kind is set again after each copy, so an argument that carries the other kind cannot
    // mislabel the list.
    List(WHITE) = white;
    List(WHITE).m_kind = WHITE;
    List(BLACK) = black;
    List(BLACK).m_kind = BLACK;
    List(BLACK).m_blockOthers = false;
    m_enabled[Index(WHITE)] = !m_unavailable;
    m_enabled[Index(BLACK)] = !m_unavailable && !white.m_blockOthers;
    Changed(WHITE);
    Changed(BLACK);
}

int CMACListPair::Find(int kind, const std::string& mac) const
{
    const Entries& entries = GetList(kind).m_entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].m_mac == mac)
            return static_cast<int>(i);
    return -1;
}

bool CMACListPair::DropText(int kind, const std::string& text)
{
    if (!IsEnabled(kind))
        return false;
    Entries entries;
    for (const std::string& line : SplitLines(text))
    {
        const wxString mac = FindMACAddress(line, ':');
        if (mac.empty())
            continue;
        CMACEntry entry(true);
        entry.m_mac = mac.ToStdString();
        // When the other list has this MAC, its whole entry replaces the new one, so the schedule
        // survives the move; otherwise the fresh entry stays as it is.
        FindInOtherList(kind, entry);
        entries.push_back(entry);
    }
    if (!entries.empty())
        OnDrop(entries, kind);
    return true;
}

void CMACListPair::OnDrop(const Entries& entries, int target)
{
    if (entries.empty())
        return;
    // This test has to precede the removal below. CheckDuplicates would refuse this PC too, but by
    // then its entry would be gone from the White List.
    if (target == BLACK && HoldsThisPC(entries))
    {
        Error(_("You are trying to block your own PC! Operation failed."));
        return;
    }
    Entries added;
    for (const CMACEntry& e : entries)
        if (Find(target, e.m_mac) < 0)
            added.push_back(e);
    // Removal comes before CheckDuplicates, which refuses a MAC still in the other list. Moving A
    // from White to Black: added holds A, White loses it, the check passes and Black gains it. A
    // MAC already in the target is just removed from the other list.
    RemoveEntries(Other(target), entries);
    if (!added.empty() && CheckDuplicates(target, added))
        AddEntries(target, added);
}

bool CMACListPair::FindInOtherList(int kind, CMACEntry& entry) const
{
    const int at = Find(Other(kind), entry.m_mac);
    if (at < 0)
        return false;
    entry = GetList(Other(kind)).m_entries[static_cast<size_t>(at)];
    return true;
}

bool CMACListPair::CheckDuplicates(int kind, const Entries& entries)
{
    // One match refuses the whole batch. Duplicates within the list itself are left to AddEntries.
    for (const CMACEntry& e : entries)
        if (Find(Other(kind), e.m_mac) >= 0)
        {
            Error(_("MAC address already exists!"));
            return false;
        }
    if (kind == BLACK && HoldsThisPC(entries))
    {
        Error(_("You are trying to block your own PC! Operation failed."));
        return false;
    }
    return true;
}

void CMACListPair::AddEntries(int kind, const Entries& entries)
{
    // Find sees the entries appended so far, so a MAC that occurs twice in the batch is added
    // once.
    for (const CMACEntry& e : entries)
        if (Find(kind, e.m_mac) < 0)
            List(kind).m_entries.push_back(e);
    Changed(kind);
    OnListChanged(kind);
}

void CMACListPair::RemoveEntries(int kind, const Entries& entries)
{
    CMACList& list = List(kind);
    for (const CMACEntry& e : entries)
    {
        const int at = Find(kind, e.m_mac);
        if (at >= 0)
            list.m_entries.erase(list.m_entries.begin() + at);
    }
    // An empty list cannot go on blocking all others. The flag is cleared before OnListChanged,
    // which then enables the Black List again when the last White List entry goes.
    if (list.m_entries.empty())
        list.m_blockOthers = false;
    Changed(kind);
    OnListChanged(kind);
}

void CMACListPair::Add(int kind, const CMACEntry& entry)
{
    if (Find(kind, entry.m_mac) >= 0)
    {
        Error(_("MAC address already exists!"));
        return;
    }
    if (CheckDuplicates(kind, {entry}))
        AddEntries(kind, {entry});
}

void CMACListPair::Edit(int kind, size_t row, const CMACEntry* edited)
{
    Entries& entries = List(kind).m_entries;
    // No duplicate check runs here, so the caller must leave the address unchanged.
    if (edited && row < entries.size())
        entries[row] = *edited;
    Changed(kind);
    OnListChanged(kind);
}

void CMACListPair::RemoveRows(int kind, const std::vector<long>& rows)
{
    // Entries are collected first and erased by MAC later, because erasing shifts row numbers:
    // rows 0 and 1 of A, B, C become A and B before anything moves.
    const Entries& entries = GetList(kind).m_entries;
    Entries removed;
    for (long row : rows)
        if (row >= 0 && static_cast<size_t>(row) < entries.size())
            removed.push_back(entries[static_cast<size_t>(row)]);
    RemoveEntries(kind, removed);
}

void CMACListPair::SetBlockOthers(int kind, bool on)
{
    List(kind).m_blockOthers = kind == WHITE && on;
    Changed(kind);
    OnListChanged(kind);
}

void CMACListPair::Clear()
{
    // Nothing in this class resets this flag, so a later Load fills the lists but leaves both
    // disabled, and OnListChanged does not enable them.
    m_unavailable = true;
    for (int kind : {WHITE, BLACK})
    {
        List(kind).m_entries.clear();
        List(kind).m_blockOthers = false;
        m_enabled[Index(kind)] = false;
        Changed(kind);
    }
}

void CMACListPair::OnListChanged(int kind)
{
    if (!m_unavailable)
    {
        // Load and SetBlockOthers keep the Black List's own flag false, so a change there leaves
        // the White List enabled.
        m_enabled[Index(Other(kind))] = !GetList(kind).m_blockOthers;
        Changed(Other(kind));
    }
    if (m_hooks.save)
        m_hooks.save(GetList(kind));
    if (m_hooks.apply)
        m_hooks.apply();
}

bool CMACListPair::HoldsThisPC(const Entries& entries) const
{
    const Entries local = m_hooks.localMACs ? m_hooks.localMACs() : GetLocalMACs();
    for (const CMACEntry& e : entries)
        for (const CMACEntry& pc : local)
            if (IsSameMAC(WidenBytes(e.m_mac), WidenBytes(pc.m_mac)))
                return true;
    return false;
}

void CMACListPair::Error(const wxString& text)
{
    if (m_hooks.error)
        m_hooks.error(text, _("Error"));
}

void CMACListPair::Changed(int kind)
{
    if (m_hooks.changed)
        m_hooks.changed(kind);
}
