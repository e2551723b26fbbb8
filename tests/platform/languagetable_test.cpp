#include "platform/languagetable.h"

#include <wx/intl.h>

#include <gtest/gtest.h>

TEST(LanguageTable, StoredIdsMapToTheToolkitByCanonicalName)
{
    EXPECT_EQ(LanguageFromStoredId(0), wxLANGUAGE_DEFAULT);
    EXPECT_EQ(wxLocale::GetLanguageCanonicalName(LanguageFromStoredId(58)), wxString("en_GB"));
    EXPECT_EQ(wxLocale::GetLanguageCanonicalName(LanguageFromStoredId(158)), wxString("ru_RU"));
    // The toolkit's own numbers differ from the stored ones.
    EXPECT_NE(LanguageFromStoredId(58), 58);
    EXPECT_NE(LanguageFromStoredId(158), 158);
}

TEST(LanguageTable, UnknownIdsFallBackToTheSystemDefault)
{
    for (int stored : {1, 57, 59, 157, 159, -1, 100000})
        EXPECT_EQ(LanguageFromStoredId(stored), wxLANGUAGE_DEFAULT) << stored;
}

TEST(LanguageTable, ListsTheThreeLanguagesInOrder)
{
    const auto& rows = InterfaceLanguages();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].name, "OS Default");
    EXPECT_STREQ(rows[1].name, "English");
    EXPECT_STREQ(rows[2].name, "Russian");
}

TEST(LanguageTable, AvailabilityOnThisPC)
{
    EXPECT_TRUE(IsStoredLanguageAvailable(0)) << "the system default always is";
    for (int stored : {1, 57, 59, 157, 159, -1, 100000})
        EXPECT_FALSE(IsStoredLanguageAvailable(stored)) << stored;
    // a row is available exactly when the C library can switch to its locale
    for (const LanguageRow& row : InterfaceLanguages())
        if (row.canonical[0])
        {
            EXPECT_EQ(IsStoredLanguageAvailable(row.storedId),
                      wxLocale::IsAvailable(LanguageFromStoredId(row.storedId)))
                << row.canonical;
        }
}
