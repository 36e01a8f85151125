// The clipboard functions over the platform services: text and "CXF" data put
// and taken back, the kinds and arguments they refuse, and an empty clipboard.
#include "foundation/System/Clipboard.h"
#include "foundation/System/Memory.h"
#include "foundation/System/PlatformServices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A clipboard of its own, so that tests do not see each other's data.
class ClipboardPlatform : public PlatformServices {
public:
    // From here the clipboard functions reach this object's map, until the destructor uninstalls
    // it. The object must therefore outlive the calls a test makes.
    ClipboardPlatform() { PlatformInstall(this); }
    ~ClipboardPlatform() override { PlatformInstall(nullptr); }
    // A copy would uninstall the platform on its own destruction while the first object is still
    // in use.
    ClipboardPlatform(const ClipboardPlatform&) = delete;
    ClipboardPlatform& operator=(const ClipboardPlatform&) = delete;

    bool ClipboardHasFormat(const char* format) override { return formats.count(format) != 0; }
    StatusCode ClipboardSet(const char* format, const void* data, size_t size) override
    {
        // Replaces what the format held. The explicit size keeps zero bytes inside the data.
        formats[format].assign(static_cast<const char*>(data), size);
        return 0;
    }
    StatusCode ClipboardGet(const char* format, std::string* data) override
    {
        const auto found = formats.find(format);
        if (found == formats.end()) return kStatusNotHandled;
        *data = found->second;
        return 0;
    }

    std::map<std::string, std::string> formats;
};

} // namespace

TEST(Clipboard, TextAndCxfDataTravelThroughThePlatform)
{
    ClipboardPlatform platform;
    EXPECT_EQ(ClipGet(kClipText), nullptr) << "nothing of the format yet";

    const char text[] = "Lab\t50\r\n";
    ASSERT_EQ(ClipPut(text, sizeof text, kClipText), 0) << "the NUL is counted";
    // Nine bytes go in with the NUL, eight reach the platform.
    EXPECT_EQ(platform.formats["TEXT"], "Lab\t50\r\n") << "plain text ends at its NUL";
    char* back = ClipGet(kClipText);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    // The block ClipGet returns belongs to the caller and goes back through MemDispose.
    MemDispose(back);

    // The NUL in the middle would cut this data to two bytes if it were treated as text.
    const char cxf[] = {'C', 'X', '\0', 'F', '\x01'};
    ASSERT_EQ(ClipPut(cxf, sizeof cxf, kClipCxf), 0);
    char* data = ClipGet(kClipCxf);
    ASSERT_NE(data, nullptr);
    // ClipGet adds a terminating zero after the data: 5 + 1 = 6.
    EXPECT_EQ(MemGetSize(data), sizeof cxf + 1);
    EXPECT_EQ(std::string(data, sizeof cxf), std::string(cxf, sizeof cxf)) << "binary data whole";
    EXPECT_EQ(data[sizeof cxf], '\0');
    MemDispose(data);
}

TEST(Clipboard, RefusesOtherKindsAndMissingData)
{
    ClipboardPlatform platform;
    EXPECT_EQ(ClipPut("x", 2, 3), 21003);
    EXPECT_EQ(ClipPut("x", 2, 0), 21003);
    EXPECT_EQ(ClipPut(nullptr, 2, kClipText), 20002);
    EXPECT_EQ(ClipGet(3), nullptr);
    // The refusals came before the platform was reached, so nothing was stored.
    EXPECT_TRUE(platform.formats.empty());
}
