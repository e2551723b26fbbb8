// The message catalog "velmora" as the program finds it: the lookup prefix "i18n"
// beside the executable, the language of the stored language id.

#include "platform/languagetable.h"
#include "peers/wxtestenvironment.h"

#include <gtest/gtest.h>

#include <wx/intl.h>
#include <wx/translation.h>

namespace {

class Catalog : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString(VELMORA_BUILD_DIR) + "/i18n");
    }

    // A translations object for the language of a stored id, with the catalog added.
    static bool Load(wxTranslations& t, int storedId)
    {
        t.SetLanguage(wxLocale::GetLanguageCanonicalName(LanguageFromStoredId(storedId)));
        return t.AddCatalog("velmora");
    }
};

TEST_F(Catalog, RussianIsFoundForItsStoredId)
{
    ASSERT_EQ(wxLocale::GetLanguageCanonicalName(LanguageFromStoredId(158)), "ru_RU");
    wxTranslations t;
    ASSERT_TRUE(Load(t, 158));
    const wxString* text = t.GetTranslatedString("Program started", "velmora");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, wxString::FromUTF8("Программа запущена"));
}

TEST_F(Catalog, TranslatedFormatKeepsItsArgument)
{
    wxTranslations t;
    ASSERT_TRUE(Load(t, 158));
    const wxString* format = t.GetTranslatedString("System error: %d", "velmora");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(wxString::Format(*format, 5), wxString::FromUTF8("Системная ошибка: 5"));
}

TEST_F(Catalog, TextOutsideTheCatalogHasNoTranslation)
{
    wxTranslations t;
    ASSERT_TRUE(Load(t, 158));
    EXPECT_EQ(t.GetTranslatedString("no such text in the catalog", "velmora"), nullptr);
}

} // namespace
