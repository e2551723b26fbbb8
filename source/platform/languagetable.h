#pragma once

#include <vector>

// The interface languages. The ids stored in the settings are those of the toolkit
// version the settings format was made with; the current toolkit numbers its languages
// differently, so each stored id is mapped by its canonical name.
struct LanguageRow
{
    int storedId;          // the number in "velmora/lang"
    const char* canonical; // toolkit canonical name; empty for the system default
    const char* name;      // the name shown in the language list (not translated)
};

// "OS Default" (0), "English" (58, en_GB), "Russian" (158, ru_RU), in list order.
const std::vector<LanguageRow>& InterfaceLanguages();

// The toolkit's language for a stored id (the one with the row's canonical name): the
// system default for 0 and for ids not in the table.
int LanguageFromStoredId(int storedId);

// Whether the toolkit can switch to the language of a stored id on this PC: always for
// the system default (0), never for ids not in the table.
bool IsStoredLanguageAvailable(int storedId);
