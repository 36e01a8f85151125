// The build embeds resources/ into every program; the English language table
// must be among them, byte for byte as the file holds it.
#include "foundation/Resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

TEST(EmbeddedResources, CarriesTheEnglishTableUnchanged)
{
    const EmbeddedResource* english = ResFindEmbedded("TEXT", "EnglishLanguage");
    ASSERT_NE(english, nullptr);
    std::ifstream in(std::string(VANTARIS_SOURCE_DIR) + "/resources/languages/EnglishLanguage.txt",
                     std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(english->data), english->size), file);
    EXPECT_EQ(english->data[english->size], 0) << "the bytes are NUL-terminated";
}

TEST(EmbeddedResources, LookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(ResFindEmbedded("TEXT", "englishlanguage"), nullptr);
    EXPECT_EQ(ResFindEmbedded("DIALOG", "EnglishLanguage"), nullptr);
    EXPECT_EQ(ResFindEmbedded(nullptr, "EnglishLanguage"), nullptr);
}
