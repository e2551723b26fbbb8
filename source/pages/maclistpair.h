#pragma once

#include "core/maclist.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// A typed hardware address as the router's shell may take it: six upper-case hex pairs
// joined by ':' and nothing else.
bool IsMACAddressText(const wxString& text);

// The White List and the Black List of the Access page without their windows: a MAC is
// in at most one of them, moving it moves its entry (schedule included), the Black List
// is off while the White List blocks all others, this PC cannot be blocked, and every
// change saves the changed list and applies both on the router.
class CMACListPair
{
public:
    enum { WHITE = CMACList::WHITE_LIST, BLACK = CMACList::BLACK_LIST };
    typedef std::vector<CMACEntry> Entries;

    struct Hooks
    {
        // Stores one list.
        std::function<void(const CMACList& list)> save;
        // Applies the stored lists on the router.
        std::function<void()> apply;
        // An error box: text, caption.
        std::function<void(const wxString& text, const wxString& caption)> error;
        // This PC's adapters (GetLocalMACs when not set).
        std::function<Entries()> localMACs;
        // A list, its flag or whether it may be edited changed: its window shows it again.
        std::function<void(int kind)> changed;
    };

    CMACListPair() = default;
    explicit CMACListPair(Hooks hooks) : m_hooks(std::move(hooks)) {}
    Hooks& GetHooks() { return m_hooks; }

    // The stored lists; the Black List is off while the White List blocks all others.
    void Load(const CMACList& white, const CMACList& black);

    const CMACList& GetList(int kind) const { return m_lists[Index(kind)]; }
    bool IsEnabled(int kind) const { return m_enabled[Index(kind)]; }
    static int Other(int kind) { return kind == WHITE ? BLACK : WHITE; }
    // The first entry with exactly this MAC text; -1 when none.
    int Find(int kind, const std::string& mac) const;

    // Text dropped on a list: the first MAC of each line, with its entry when the other
    // list has it, is dropped there. False (nothing changes) while the list is off.
    bool DropText(int kind, const std::string& text);
    // Entries dropped on the target: taken out of the other list, added to the target.
    void OnDrop(const Entries& entries, int target);
    // The other list's entry with the same MAC text into entry; false when none.
    bool FindInOtherList(int kind, CMACEntry& entry) const;
    // False (with an error box) when the other list has one of them, or the Black List
    // would hold this PC.
    bool CheckDuplicates(int kind, const Entries& entries);
    void AddEntries(int kind, const Entries& entries);
    void RemoveEntries(int kind, const Entries& entries);

    // An entry typed in and confirmed.
    void Add(int kind, const CMACEntry& entry);
    // The entry at row after its dialog: replaced by edited after OK (null after Cancel);
    // saved and applied either way.
    void Edit(int kind, size_t row, const CMACEntry* edited);
    void RemoveRows(int kind, const std::vector<long>& rows);
    void SetBlockOthers(int kind, bool on);
    // The router cannot filter by MAC: both lists emptied and off; nothing is stored.
    void Clear();

    // After every change of a list: the other list on or off, this one saved, both applied.
    void OnListChanged(int kind);

private:
    static int Index(int kind) { return kind == BLACK ? 1 : 0; }
    CMACList& List(int kind) { return m_lists[Index(kind)]; }
    bool HoldsThisPC(const Entries& entries) const;
    void Error(const wxString& text);
    void Changed(int kind);

    Hooks m_hooks;
    CMACList m_lists[2] = {CMACList(CMACList::WHITE_LIST), CMACList(CMACList::BLACK_LIST)};
    bool m_enabled[2] = {true, true};
    bool m_unavailable = false;
};
