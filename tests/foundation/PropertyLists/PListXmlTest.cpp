// The XML form of property lists: the exact layout with and without a root
// element, markup characters as entities, and items that cannot be written.
#include "foundation/System/Memory.h"
#include "foundation/PropertyLists/PListXml.h"
#include "tests/foundation/PListTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Builds a new list for each test, so that one test can add an unwritable item without spoiling
// the others. It mixes a string, an int, a bool, a filled and an empty nested list, and a pointer
// item that leaves no trace in the expected XML.
ListPtr ValueTable()
{
    ListPtr list(PListCreate());
    PListSetString(list.get(), "Name", "Curve");
    PListSetInt(list.get(), "Count", 2);
    PropertyList* values = PListGetOrAddList(list.get(), "Values");
    PListSetString(values, "0", "0.5");
    PListSetBool(values, "Smooth", true);
    PListGetOrAddList(values, "Empty");
    PListSet(list.get(), "Pointer", kPListPointer, reinterpret_cast<PListValue>(&values));
    return list;
}

} // namespace

TEST(PListXml, NestedItemsGoOneTabDeeperAndCloseAtTheLineStart)
{
    ListPtr list = ValueTable();
    std::string text;
    ASSERT_EQ(PListWriteXml(list.get(), AppendToString, &text, "gradation"), 0);
    // The root element adds no indent: its items start at the line start, and only those inside
    // "Values" get a tab. Closing tags of lists get none at any depth, which is why "</Empty>"
    // stands further left than "<Empty>".
    EXPECT_EQ(text,
              "<?xml version=\"1.0\"?>\r\n"
              "<gradation>\r\n"
              "<Name>Curve</Name>\r\n"
              "<Count>2</Count>\r\n"
              "<Values>\r\n"
              "\t<0>0.5</0>\r\n"
              "\t<Smooth>true</Smooth>\r\n"
              "\t<Empty>\r\n"
              "</Empty>\r\n"
              "</Values>\r\n"
              "</gradation>\r\n");

    // AppendToString only adds to the text, so the first result has to be cleared away before the
    // second call.
    text.clear();
    ASSERT_EQ(PListWriteXml(list.get(), AppendToString, &text, nullptr), 0);
    // Without a root name the items follow the XML declaration directly.
    const std::string start = "<?xml version=\"1.0\"?>\r\n<Name>Curve</Name>\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
}

TEST(PListXml, MarkupCharactersAreEscaped)
{
    ListPtr list(PListCreate());
    PListSetString(list.get(), "Note", "a < b && c > d");
    // Keys become element names and are escaped like values, the same way in the opening and the
    // closing tag.
    PListSetInt(list.get(), "x<y", 1);
    std::string text;
    ASSERT_EQ(PListWriteXml(list.get(), AppendToString, &text, nullptr), 0);
    EXPECT_NE(text.find("<Note>a &lt; b &amp;&amp; c &gt; d</Note>"), std::string::npos) << text;
    EXPECT_NE(text.find("<x&lt;y>1</x&lt;y>"), std::string::npos) << text;
}

TEST(PListXml, AnItemThatCannotBeWrittenStopsBeforeWriting)
{
    ListPtr list = ValueTable();
    // The block lies inside "Values", behind items that could be written. As not even the XML
    // declaration comes out, the whole list must be checked before the first byte.
    PListSet(PListGetList(list.get(), "Values"), "Block", kPListBlock, 0);
    std::string text;
    EXPECT_EQ(PListWriteXml(list.get(), AppendToString, &text, "root"), 20003);
    EXPECT_EQ(text, "");
    PListWriter writer;
    writer.write = AppendToString;
    writer.context = &text;
    EXPECT_EQ(PListWriteXmlItem(&writer, "k", 9, 0), 20003);
    EXPECT_EQ(text, "");

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plist-xml-" + std::to_string(::getpid()) + ".xml");
    EXPECT_EQ(PListWriteXmlFile(list.get(), path.c_str(), "root"), 20003);
    // The refusal comes before any file is left at the path, so a caller finds either a whole file
    // or none.
    EXPECT_FALSE(std::filesystem::exists(path));
    ListPtr good = ValueTable();
    ASSERT_EQ(PListWriteXmlFile(good.get(), path.c_str(), "gradation"), 0);
    std::stringstream written;
    written << std::ifstream(path, std::ios::binary).rdbuf();
    // 36 is the length of the two lines: 21 + 2 bytes for the declaration and 11 + 2 for the root
    // tag, each with its CR LF.
    EXPECT_EQ(written.str().substr(0, 36), "<?xml version=\"1.0\"?>\r\n<gradation>\r\n");
    std::filesystem::remove(path);
}
