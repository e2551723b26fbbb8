#pragma once

#include "ui/xmlguiitem.h"

#include <cstddef>
#include <string>
#include <vector>

// The settings panel without its windows: the items of a description ("adslui",
// "wirelessui"), their states, and the "exec" command sets built from them. Commands are
// made by the drivers' own rule (BuildItemCommand), so a set the panel builds is one the
// driver runs.
class CXMLGUIModel
{
public:
    // What the panel lays out, in document order.
    struct Entry
    {
        enum Kind
        {
            ITEM,
            LINE,
            BLOCK
        };
        Kind kind = ITEM;
        size_t item = 0;             // ITEM: the index in GetItems()
        std::string caption;         // BLOCK: its "name" (UTF-8)
        std::vector<Entry> children; // BLOCK: its items and lines
    };

    // Replaces everything by the description's items and forgets the statistics and the
    // modified flag; false (no items) when it does not parse. The first button of every
    // radio group starts selected, as the toolkit's radio buttons do.
    bool Parse(const std::string& description);

    const std::vector<CXMLGUIItem>& GetItems() const { return m_items; }
    const std::vector<Entry>& GetLayout() const { return m_layout; }

    // Checks a box or selects a radio button (the others of its group are cleared);
    // clearing a radio button does nothing, a group always keeps one selected.
    void SetChecked(size_t item, bool on);
    void SetText(size_t item, const std::string& text);
    bool IsStartup() const { return m_startup; }
    void SetStartup(bool on) { m_startup = on; }

    // Set by a change of the user until a button sent the changes; statistics are not
    // shown meanwhile.
    bool IsModified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }

    // Shows the statistics document's values unless it is the last one shown or the
    // items are modified; true when the states were set from it.
    bool UpdateValues(const std::string& statistics);
    // Restores the states and the start-up flag of a stored set; false when it does not
    // parse. Items with ids the set does not name keep their states.
    bool LoadExecSet(const std::string& execSet);

    // The exec item's "value": "true"/"false" for radio buttons and check boxes, the
    // field's text for inputs, empty otherwise.
    std::string GetValue(size_t item) const;
    // The item's command; empty for none.
    std::string GetCommand(size_t item) const;
    // The set of the items (no buttons) of a block, or of all for "all", with the
    // start-up flag; empty when no item gives a command.
    std::string BuildExecXML(const std::string& filter) const;
    // The set a button without a block sends: its own command alone, no start-up flag;
    // empty when it has none.
    std::string BuildButtonExecXML(size_t item) const;

private:
    void ApplyStatistics(const std::string& statistics);

    std::vector<CXMLGUIItem> m_items;
    std::vector<Entry> m_layout;
    std::string m_lastStatistics;
    bool m_startup = false;
    bool m_modified = false;
};
