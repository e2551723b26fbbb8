#pragma once

#include "session/execitemrule.h"

#include <string>
#include <vector>

// The commands an "exec" command set may run on the router. A driver never
// runs an item's text as it comes: the command is built again from the driver's own
// settings description, from the item with the exec item's "id", its command texts and
// the exec item's "value", and that value must pass the item's declared type:
//   radio:  "true" gives "value_to" formatted with the item's id ("false": none);
//   check:  "true" gives "value_to_on" (or "value_to" formatted with the id when that is
//           empty), "false" gives "value_to_off" (none when empty);
//   button: "value_to" as it is;
//   input:  "dec" takes a decimal number (optional sign, at most 9 digits), "str" a text
//           of the characters the panel's field admits (digits . , e E + -, at most 31),
//           formatted into "value_to";
// a "value_to" that is formatted must hold exactly one conversion; any other type, value
// or format gives no command, and so does a command over 255 characters. The rebuilt command is run only when
// it is exactly the exec item's text, so a set whose text was changed runs nothing.
struct CExecCommand
{
    std::string id;
    std::string command;
};

// The commands of the set, in document order; *parsed is false when the set does not
// parse or its root is not "exec" (no commands then).
std::vector<CExecCommand> BuildExecCommands(const std::string& description, const std::string& execSet,
                                            bool* parsed = nullptr);

// The command an item gives in a state (the exec item's "value"), by the rules above;
// empty for none. The settings panel builds its sets with it.
std::string BuildItemCommand(const CExecItemRule& item, const std::string& value);

// The characters the settings panel's input field admits.
extern const char kExecInputChars[];

// True when the set parses and its root's "startup" attribute is "true".
bool IsStartupExecSet(const std::string& execSet);

// Fills a description's command format: "%%" is '%'; exactly one conversion, "%s" for a
// text, "%d" "%i" "%u" "%x" "%X" for a number (x and X as 32-bit unsigned, like printf).
// False (out empty) for any other conversion, none or a second one, or more than 255
// characters.
bool FormatTextCommand(const std::string& format, const std::string& text, std::string& out);
bool FormatNumberCommand(const std::string& format, long number, std::string& out);
