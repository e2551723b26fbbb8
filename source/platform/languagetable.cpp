#include "platform/languagetable.h"

#include <wx/intl.h>

namespace
{
int ToolkitLanguage(const LanguageRow& row)
{
    if (!row.canonical[0])
        return wxLANGUAGE_DEFAULT;
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(row.canonical);
    return info ? info->Language : wxLANGUAGE_UNKNOWN;
}
} // namespace

const std::vector<LanguageRow>& InterfaceLanguages()
{
    static const std::vector<LanguageRow> rows = {
        {0, "", "OS Default"},
        {58, "en_GB", "English"},
        {158, "ru_RU", "Russian"},
    };
    return rows;
}

int LanguageFromStoredId(int storedId)
{
    for (const LanguageRow& row : InterfaceLanguages())
        if (row.storedId == storedId)
        {
            const int language = ToolkitLanguage(row);
            return language == wxLANGUAGE_UNKNOWN ? wxLANGUAGE_DEFAULT : language;
        }
    return wxLANGUAGE_DEFAULT;
}

bool IsStoredLanguageAvailable(int storedId)
{
    for (const LanguageRow& row : InterfaceLanguages())
        if (row.storedId == storedId)
        {
            if (!row.canonical[0])
                return true;
            const int language = ToolkitLanguage(row);
            return language != wxLANGUAGE_UNKNOWN && wxLocale::IsAvailable(language);
        }
    return false;
}
