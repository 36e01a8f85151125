// The resource-library format: counted blocks that can never be read past
// their end, and files that break the format are refused whole.
#include "foundation/Resources/ResourceLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(ResourceLibrary, CountedBlocksHoldAnyBytes)
{
    const std::string bytes = "VantarisResources 1\r\n"
                              "TEXT\tGermanLanguage\t13\r\n"
                              "WIN\r\n1\tEins\r\n\r\n"
                              "\n"
                              "RCDATA\tblob\t5\n"s
                              "a\0\nb\n"s
                              "TEXT\tGermanLanguage\t3\nnew\n"
                              "DIALOG\t1234\t0\n";
    ResourceModule module;
    ASSERT_TRUE(ResourceLibraryParse(bytes, &module));
    ASSERT_EQ(module.entries.size(), 4u);
    const ResourceModule::Entry* german = module.Find("TEXT", "GermanLanguage");
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(german->data), german->size), "WIN\r\n1\tEins\r\n");
    EXPECT_EQ(german->data[german->size], 0);
    const ResourceModule::Entry* blob = module.Find("RCDATA", "blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->data), blob->size), "a\0\nb\n"s);
    const ResourceModule::Entry* dialog = module.Find("DIALOG", "1234");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size, 0u);
    EXPECT_EQ(module.Find("TEXT", "germanlanguage"), nullptr);
    EXPECT_EQ(module.Find("DIALOG", "GermanLanguage"), nullptr);
}

TEST(ResourceLibrary, BrokenFilesAreRefusedWhole)
{
    const std::string header = "VantarisResources 1\n";
    for (const std::string& bytes :
         {""s, "VantarisResources 2\nTEXT\ta\t1\nx\n"s, "VantarisResources 1"s, header + "TEXT\ta\t5\nabc",
          header + "TEXT\ta\n", header + "TEXT\t\t1\nx\n", header + "\ta\t1\nx\n", header + "TEXT\ta\t-1\nx\n",
          header + "TEXT\ta\t1x\nx\n", header + "TEXT\ta\t\nx\n", header + "TEXT\ta\t99999999999999999999999\nx\n",
          header + "TEXT\ta\t1\nx\nno header line", header + "TEXT\ta\tb\t1\nx\n"}) {
        ResourceModule module;
        module.path = "kept";
        EXPECT_FALSE(ResourceLibraryParse(bytes, &module)) << bytes;
        EXPECT_TRUE(module.entries.empty());
        EXPECT_EQ(module.path, "kept");
    }
}
