/*
 * Holds the items of a settings description as plain values and turns them into command sets.
 * Parse builds two views: m_items, a flat list in which an index names an item, and m_layout, the
 * tree to draw, whose entries point into that list. The states then come from statistics, a stored
 * set or the setters, and the two build methods write them out as commands. Indexes hold until the
 * next Parse, which leaves the start-up flag alone.
 */
#include "ui/xmlguimodel.h"

#include "core/xmldoc.h"
#include "session/adslexecset.h"

namespace
{
CXMLGUIItem ReadItem(const CXMLDoc& doc, const std::string& block)
{
    CXMLGUIItem item;
    item.block = block;
    item.type = doc.GetChildAttribute("type");
    item.id = doc.GetChildAttribute("id");
    item.statId = doc.GetChildAttribute("stat_id");
    if (item.statId.empty())
        item.statId = item.id;
    item.valueFrom = doc.GetChildAttribute("value_from");
    item.valueTo = doc.GetChildAttribute("value_to");
    item.btnApplyBlock = doc.GetChildAttribute("btn_apply_block");
    item.valueToOn = doc.GetChildAttribute("value_to_on");
    item.valueToOff = doc.GetChildAttribute("value_to_off");
    item.inputType = doc.GetChildAttribute("input_type");
    item.inputFrom = doc.GetChildAttribute("input_from");
    item.inputTo = doc.GetChildAttribute("input_to");
    item.name = doc.GetChildAttribute("name");
    item.desc = doc.GetChildAttribute("desc");
    return item;
}

bool IsItemType(const std::string& type)
{
    return type == "radio" || type == "check" || type == "button" || type == "input";
}

// The first "stat" child of the statistics document's root, or false.
bool FindStat(CXMLDoc& doc, const std::string& statistics)
{
    return doc.Parse(statistics) && doc.FindElement() && doc.FindChildElement("stat");
}
} // namespace

bool CXMLGUIModel::Parse(const std::string& description)
{
    m_items.clear();
    m_layout.clear();
    m_lastStatistics.clear();
    m_modified = false;
    CXMLDoc doc;
    if (!doc.Parse(description) || !doc.FindElement())
        return false;

    int groups = 0;
    // Reads a "ui" child into the container; a run of radio items makes one group.
    const auto addItem = [&](std::vector<Entry>& to, const std::string& block, bool& inRadioRun) {
        CXMLGUIItem item = ReadItem(doc, block);
        Entry entry;
        if (item.type == "line")
            entry.kind = Entry::LINE;
        else if (IsItemType(item.type))
        {
            if (item.type == "radio")
            {
                if (!inRadioRun)
                {
                    // Groups are numbered through the whole description, so no two runs share a
                    // number: radio, radio, check, radio gives 0, 0, -1, 1.
                    ++groups;
                    item.checked = true;
                }
                item.radioGroup = groups - 1;
            }
            entry.item = m_items.size();
            m_items.push_back(item);
        }
        else
            return;
        // An unknown type has returned above, so it neither shows nor ends a run of radio items; a
        // line or another item type does end it.
        inRadioRun = item.type == "radio";
        to.push_back(entry);
    };

    // Items straight under the root carry the root's block id, so a filter can name them like
    // those of a block.
    const std::string rootBlock = doc.GetAttribute("block_id");
    bool topRadios = false;
    while (doc.FindChildElement())
    {
        const std::string name = doc.GetChildName();
        if (name == "ui")
            addItem(m_layout, rootBlock, topRadios);
        else if (name == "block")
        {
            Entry block;
            block.kind = Entry::BLOCK;
            block.caption = doc.GetChildAttribute("name");
            const std::string id = doc.GetChildAttribute("block_id");
            // A block ends a run at the top: radio items before and after it are separate groups.
            topRadios = false;
            bool radios = false;
            if (doc.EnterElement())
            {
                while (doc.FindChildElement("ui"))
                    addItem(block.children, id, radios);
                doc.LeaveElement();
            }
            m_layout.push_back(block);
        }
    }
    return true;
}

void CXMLGUIModel::SetChecked(size_t item, bool on)
{
    if (item >= m_items.size())
        return;
    CXMLGUIItem& it = m_items[item];
    if (it.type != "radio")
    {
        it.checked = on;
        return;
    }
    if (!on)
        return;
    // The group is cleared first and the choice set after, which leaves one button selected.
    // Searching the whole list is right because group numbers are not shared between blocks.
    for (CXMLGUIItem& other : m_items)
        if (other.radioGroup == it.radioGroup)
            other.checked = false;
    it.checked = true;
}

void CXMLGUIModel::SetText(size_t item, const std::string& text)
{
    if (item < m_items.size())
        m_items[item].text = text;
}

bool CXMLGUIModel::UpdateValues(const std::string& statistics)
{
    // Statistics refused while the items are modified are not remembered, so the same document can
    // still be shown once the flag is cleared.
    if (m_modified || statistics == m_lastStatistics)
        return false;
    // Remembered before it is read, so a document that does not parse is not tried again until it
    // changes.
    m_lastStatistics = statistics;
    ApplyStatistics(statistics);
    return true;
}

void CXMLGUIModel::ApplyStatistics(const std::string& statistics)
{
    CXMLDoc doc;
    if (!FindStat(doc, statistics))
        return;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const CXMLGUIItem& item = m_items[i];
        if (item.valueFrom.empty())
            continue;
        const std::string value = doc.GetChildAttribute(item.valueFrom);
        if (value.empty())
            continue;
        // A value that matches no radio button leaves the selection alone. A check box is on for
        // "true", "ON", "1" or a value that begins with its stat id: "WPA" accepts "WPA2". An
        // empty stat id is ruled out there, since it would match every value.
        if (item.type == "radio")
        {
            if (value == item.statId)
                SetChecked(i, true);
        }
        else if (item.type == "check")
            SetChecked(i, value == "true" || value == "ON" || value == "1" ||
                              (!item.statId.empty() && value.compare(0, item.statId.size(), item.statId) == 0));
        else if (item.type == "input")
            SetText(i, value);
    }
}

bool CXMLGUIModel::LoadExecSet(const std::string& execSet)
{
    CXMLDoc doc;
    // A set that does not parse leaves the states and the start-up flag as they were.
    if (!doc.Parse(execSet) || !doc.FindElement("exec"))
        return false;
    m_startup = doc.GetAttribute("startup") == "true";
    while (doc.FindChildElement("exec_item"))
    {
        const std::string id = doc.GetChildAttribute("id");
        const std::string value = doc.GetChildAttribute("value");
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            const CXMLGUIItem& item = m_items[i];
            if (item.id != id || item.type == "button")
                continue;
            // A stored "false" for a radio button changes nothing, as SetChecked ignores it. The
            // "true" entry of the group makes the switch, wherever it stands in the set.
            if (item.type == "input")
                SetText(i, value);
            else
                SetChecked(i, value == "true");
            break;
        }
    }
    return true;
}

std::string CXMLGUIModel::GetValue(size_t item) const
{
    if (item >= m_items.size())
        return std::string();
    const CXMLGUIItem& it = m_items[item];
    if (it.type == "radio" || it.type == "check")
        return it.checked ? "true" : "false";
    if (it.type == "input")
        return it.text;
    return std::string();
}

std::string CXMLGUIModel::GetCommand(size_t item) const
{
    return item < m_items.size() ? BuildItemCommand(m_items[item], GetValue(item)) : std::string();
}

std::string CXMLGUIModel::BuildExecXML(const std::string& filter) const
{
    CXMLDoc doc;
    doc.AddElement("exec");
    doc.SetAttribute(XML_CURRENT, "startup", m_startup ? "true" : "false");
    bool any = false;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const CXMLGUIItem& item = m_items[i];
        if (item.type == "button" || (filter != "all" && item.block != filter))
            continue;
        const std::string command = GetCommand(i);
        // An item without a command is left out with its value, so loading this set later does not
        // touch that item's state.
        if (command.empty())
            continue;
        doc.AddElement("exec_item", command, true);
        doc.SetAttribute(XML_CHILD, "id", item.id);
        doc.SetAttribute(XML_CHILD, "value", GetValue(i));
        any = true;
    }
    // With no items the document would carry just the start-up flag; the empty string lets the
    // caller tell that there is nothing to run.
    return any ? doc.GetDocument() : std::string();
}

std::string CXMLGUIModel::BuildButtonExecXML(size_t item) const
{
    if (item >= m_items.size() || m_items[item].type != "button")
        return std::string();
    const std::string command = GetCommand(item);
    if (command.empty())
        return std::string();
    CXMLDoc doc;
    doc.AddElement("exec");
    doc.AddElement("exec_item", command, true);
    doc.SetAttribute(XML_CHILD, "id", m_items[item].id);
    doc.SetAttribute(XML_CHILD, "value", std::string());
    return doc.GetDocument();
}
