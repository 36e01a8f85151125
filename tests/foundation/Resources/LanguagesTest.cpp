// Language tables: the line format, the text fixes on loading, the lookup
// order loaded language -> English -> "-", overrides from the resource folder,
// and texts that stay valid when another language is loaded.
#include "foundation/Resources/Languages.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Resources.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

MemHandle Block(const std::string& bytes)
{
    MemHandle block = MemAllocMoveable(bytes.size() + 1);
    std::memcpy(MemLock(block), bytes.data(), bytes.size());
    MemUnlock(block);
    return block;
}

std::string Fixed(std::string text, const char* language)
{
    LangFixText(text.data(), language);
    return text;
}

// A resource folder of its own; English is loaded again afterwards.
class Languages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ResSetFolder(folder_.Path().c_str()), kStatusOk); }
    void TearDown() override
    {
        ResSetFolder("");
        LangLoad("English");
    }

    TempFolder folder_;
};

} // namespace

TEST(LanguageText, LineBreaksAndMacRomanLettersByLanguage)
{
    struct Case {
        std::string text;
        const char* language;
        std::string fixed;
    };
    for (const Case& c : {Case{"Two\\nlines\\n", "English", "Two \nlines \n"},
                          Case{"back\\\\n", "English", "back\\ \n"},
                          Case{"\x80\x85\x86\x8A\x9A\x9F\xA7", "German", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF"},
                          Case{"\x88\x8E\x80", "SwissFrench", "\xE0\xE9\x80"},
                          Case{"\x97\x8E", "Spanish", "\xF3\x8E"},
                          Case{"\x80\x8A", "german", "\x80\x8A"},
                          Case{"\x80\x8A", "English", "\x80\x8A"}}) {
        EXPECT_EQ(Fixed(c.text, c.language), c.fixed) << c.text << " " << c.language;
    }
}

TEST(LanguageText, TablesAreReadOneMessageALine)
{
    MemHandle block = Block("WIN\r\n1000\tAll Files\r\n1001\t\"Quoted text\r\n"
                            "1002\tTwo\\nlines, inner  blanks  \r\n1003\n1004\t\x9F\r\n");
    PropertyList* table = LangParseTable(block, "German");
    MemDispose(block);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 6);
    EXPECT_STREQ(PListGetString(table, "WIN", "?"), "");
    EXPECT_STREQ(PListGetString(table, "1000", "?"), "All Files");
    EXPECT_STREQ(PListGetString(table, "1001", "?"), "\"Quoted text");
    EXPECT_STREQ(PListGetString(table, "1002", "?"), "Two \nlines, inner  blanks  ");
    EXPECT_STREQ(PListGetString(table, "1003", "?"), "");
    EXPECT_STREQ(PListGetString(table, "1004", "?"), "\xFC");
    PListFree(table, true);
}

TEST_F(Languages, EnglishMessagesAndMissingOnes)
{
    EXPECT_STREQ(LangGetString(1000), "All Files");
    EXPECT_STREQ(LangGetString(1001 + 32), "Color Exchange Format");
    EXPECT_STREQ(LangGetString(20218), "Cannot resolve the shortcut or alias.");
    EXPECT_STREQ(LangGetString(999), "-");
    EXPECT_TRUE(LangIsLoaded("English"));
    EXPECT_FALSE(LangIsLoaded("Japanese"));
    EXPECT_FALSE(LangIsLoaded(nullptr));

    char buffer[256];
    EXPECT_EQ(LangCopyString(1000, buffer, sizeof buffer), kStatusOk);
    EXPECT_STREQ(buffer, "All Files");
    EXPECT_EQ(LangCopyString(999, buffer, sizeof buffer), kStatusMiscError);
    EXPECT_STREQ(buffer, "-");
    char small[4];
    EXPECT_EQ(LangCopyString(1000, small, sizeof small), kStatusBufferTooSmall);
    EXPECT_STREQ(small, "All");
    EXPECT_EQ(LangCopyString(1000, nullptr, 8), kStatusIllegalArgument);
}

TEST_F(Languages, LoadedLanguageThenEnglishThenMissing)
{
    folder_.Write("GermanLanguage.txt", "WIN\r\n1000\tAlle Dateien  \r\n1001\tTIFF-Bilder f\x9Fr \x80rzte\r\n");
    EXPECT_EQ(LangLoad("German"), kStatusOk);
    EXPECT_TRUE(LangIsLoaded("German"));
    EXPECT_TRUE(LangIsLoaded("English"));
    EXPECT_STREQ(LangGetString(1000), "Alle Dateien");
    EXPECT_STREQ(LangGetString(1001), "TIFF-Bilder f\xFCr \xC4rzte");
    EXPECT_STREQ(LangGetString(1002), "PostScript Files");
    EXPECT_STREQ(LangGetString(999), "-");
}

TEST_F(Languages, WithoutATableTheDefaultTableTakesTheLanguagesName)
{
    EXPECT_EQ(LangLoad("Japanese"), kStatusOk);
    EXPECT_FALSE(LangIsLoaded("Japanese"));
    EXPECT_TRUE(LangIsLoaded("English"));
    EXPECT_STREQ(LangGetString(1000), "All Files");

    folder_.Write("DefaultLanguage.txt", "WIN\r\n1000\tDefault\r\n");
    EXPECT_EQ(LangLoad("Japanese"), kStatusOk);
    EXPECT_TRUE(LangIsLoaded("Japanese"));
    EXPECT_TRUE(LangIsLoaded("English"));
    EXPECT_STREQ(LangGetString(1000), "Default");
    EXPECT_EQ(LangLoad(nullptr), kStatusIllegalArgument);
}

TEST_F(Languages, AFileInTheResourceFolderOverridesEnglish)
{
    folder_.Write("englishlanguage.txt", "WIN\r\n1000\tlower case\r\n");
    LangLoad("English");
    EXPECT_STREQ(LangGetString(1000), "All Files");
    folder_.Write("EnglishLanguage.lang", "WIN\r\n1000\tOverridden\r\n");
    LangLoad("English");
    EXPECT_STREQ(LangGetString(1000), "Overridden");
    EXPECT_STREQ(LangGetString(1001), "-") << "the override replaces the whole table";
}

TEST_F(Languages, TextsStayValidAfterAnotherLoad)
{
    folder_.Write("FrenchLanguage.txt", "WIN\r\n1000\tTous les fichiers\r\n");
    LangLoad("French");
    const char* french = LangGetString(1000);
    const char* english = LangGetString(1002);
    LangLoad("English");
    LangLoad("French");
    LangLoad("English");
    EXPECT_STREQ(french, "Tous les fichiers");
    EXPECT_STREQ(english, "PostScript Files");
    EXPECT_STREQ(LangGetString(1000), "All Files");
    EXPECT_EQ(LangGetString(1002), english) << "the same text is handed out once";
}
