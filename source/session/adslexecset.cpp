#include "session/adslexecset.h"

#include "core/charclass.h"
#include "core/xmldoc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kExecInputChars[] = "0123456789.,eE+-";

namespace
{
const size_t kMaxCommand = 255; // the panel's command buffer holds 255 characters
const size_t kMaxDecDigits = 9;
const size_t kMaxStrValue = 31;

CExecItemRule ReadItem(const CXMLDoc& doc)
{
    CExecItemRule item;
    item.type = doc.GetChildAttribute("type");
    item.id = doc.GetChildAttribute("id");
    item.valueTo = doc.GetChildAttribute("value_to");
    item.valueToOn = doc.GetChildAttribute("value_to_on");
    item.valueToOff = doc.GetChildAttribute("value_to_off");
    item.inputType = doc.GetChildAttribute("input_type");
    return item;
}

// The "ui" items of a description: those under the root and those inside its blocks.
std::vector<CExecItemRule> ReadDescription(const std::string& description)
{
    std::vector<CExecItemRule> items;
    CXMLDoc doc;
    doc.Parse(description);
    if (!doc.FindElement())
        return items;
    while (doc.FindChildElement())
    {
        const std::string name = doc.GetChildName();
        if (name == "ui")
            items.push_back(ReadItem(doc));
        else if (name == "block" && doc.EnterElement())
        {
            while (doc.FindChildElement("ui"))
                items.push_back(ReadItem(doc));
            doc.LeaveElement();
        }
    }
    return items;
}

// A decimal number as the panel's "dec" field may hold it.
bool ReadDecValue(const std::string& value, long& number)
{
    size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        ++i;
    const size_t digits = value.size() - i;
    if (digits == 0 || digits > kMaxDecDigits)
        return false;
    for (size_t k = i; k < value.size(); ++k)
        if (!charclass::IsDigit(static_cast<unsigned char>(value[k])))
            return false;
    number = std::strtol(value.c_str(), nullptr, 10);
    return true;
}

// The characters the panel's input field admits.
bool IsStrValue(const std::string& value)
{
    if (value.empty() || value.size() > kMaxStrValue)
        return false;
    for (const char c : value)
        if (c == '\0' || !std::strchr(kExecInputChars, c))
            return false;
    return true;
}

bool Fail(std::string& out)
{
    out.clear();
    return false;
}

// One conversion at most; kinds lists the conversion letters allowed.
bool Format(const std::string& format, const char* kinds, const std::string& text, long number,
            std::string& out)
{
    out.clear();
    bool converted = false;
    for (size_t i = 0; i < format.size(); ++i)
    {
        const char c = format[i];
        if (c != '%')
        {
            out += c;
            continue;
        }
        if (i + 1 >= format.size())
            return Fail(out);
        const char k = format[++i];
        if (k == '%')
        {
            out += '%';
            continue;
        }
        bool allowed = false;
        for (const char* p = kinds; *p; ++p)
            allowed |= *p == k;
        if (!allowed || converted)
            return Fail(out);
        converted = true;
        char buffer[32];
        switch (k)
        {
        case 's':
            out += text;
            break;
        case 'd':
        case 'i':
            std::snprintf(buffer, sizeof buffer, "%ld", number);
            out += buffer;
            break;
        case 'u':
            std::snprintf(buffer, sizeof buffer, "%u", static_cast<unsigned>(number));
            out += buffer;
            break;
        case 'x':
            std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(number));
            out += buffer;
            break;
        case 'X':
            std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(number));
            out += buffer;
            break;
        }
    }
    if (!converted || out.size() > kMaxCommand)
        return Fail(out);
    return true;
}

} // namespace

std::string BuildItemCommand(const CExecItemRule& item, const std::string& value)
{
    std::string command;
    if (item.type == "radio")
    {
        if (value == "true")
            FormatTextCommand(item.valueTo, item.id, command);
    }
    else if (item.type == "check")
    {
        if (value == "true")
        {
            if (!item.valueToOn.empty())
                command = item.valueToOn;
            else
                FormatTextCommand(item.valueTo, item.id, command);
        }
        else if (value == "false")
            command = item.valueToOff;
    }
    else if (item.type == "button")
        command = item.valueTo;
    else if (item.type == "input")
    {
        long number = 0;
        if (item.inputType == "dec" && ReadDecValue(value, number))
            FormatNumberCommand(item.valueTo, number, command);
        else if (item.inputType == "str" && IsStrValue(value))
            FormatTextCommand(item.valueTo, value, command);
    }
    return command.size() > kMaxCommand ? std::string() : command;
}

bool FormatTextCommand(const std::string& format, const std::string& text, std::string& out)
{
    return Format(format, "s", text, 0, out);
}

bool FormatNumberCommand(const std::string& format, long number, std::string& out)
{
    return Format(format, "diuxX", std::string(), number, out);
}

std::vector<CExecCommand> BuildExecCommands(const std::string& description, const std::string& execSet, bool* parsed)
{
    std::vector<CExecCommand> commands;
    CXMLDoc doc;
    const bool ok = doc.Parse(execSet) && doc.FindElement("exec");
    if (parsed)
        *parsed = ok;
    if (!ok)
        return commands;
    const std::vector<CExecItemRule> items = ReadDescription(description);
    while (doc.FindChildElement("exec_item"))
    {
        const std::string text = doc.GetChildText();
        if (text.empty())
            continue;
        const std::string id = doc.GetChildAttribute("id");
        for (const CExecItemRule& item : items)
        {
            if (item.id != id)
                continue;
            const std::string command = BuildItemCommand(item, doc.GetChildAttribute("value"));
            if (!command.empty() && command == text)
                commands.push_back({id, command});
            break; // the first item with the id decides
        }
    }
    return commands;
}

bool IsStartupExecSet(const std::string& execSet)
{
    CXMLDoc doc;
    return doc.Parse(execSet) && doc.FindElement() && doc.GetAttribute("startup") == "true";
}
