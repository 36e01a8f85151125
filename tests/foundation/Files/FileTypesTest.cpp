// File types: recognition by content before extension in the documented order,
// the extension fallback, and the table lookups by code.
#include "foundation/Files/FileTypes.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appends one value at a time, so zero bytes are kept where a plain string literal would end at
// the first one.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// 128 bytes of an ICC profile header: the signature "acsp" at offset 36.
std::string ProfileHeader()
{
    // The signature fills offsets 36 to 39, so a header cut to 39 bytes lacks its last letter and
    // is no longer recognised.
    std::string header(128, '\x01');
    header.replace(36, 4, "acsp");
    return header;
}

// Passes the length along with the pointer, so zero bytes inside the content count as content.
int32_t Detect(const std::string& bytes, const char* name)
{
    return FileTypeFromContent(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), name);
}

} // namespace

TEST(FileTypes, ContentTestsInTheirOrder)
{
    std::string scitex(100, 'x');
    scitex.replace(80, 2, "CT");
    // A measurement text whose second line puts "CT" at the same place.
    std::string text = "CGATS.17\r\nILLUMINATION_NAME \"Emission\"\r\n";
    // The two lines above take 10 and 30 characters, so 40 spaces are added and "CT" lands at
    // offset 80, as in the Scitex sample. Only the rest of the content can tell the two apart.
    text += std::string(80 - text.size(), ' ') + "CT MEASUREMENT\r\n";
    struct Case {
        std::string bytes;
        const char* name;
        int32_t code;
    };
    // Several rows come in pairs that differ in one detail, to pin down a rule. "EPSF" counts on
    // the first line but not after a line break, and "CXF" counts after the XML declaration but
    // not before it. A row that moves to another code usually means that the order of the tests
    // has changed.
    const Case cases[] = {
        {Bytes({0x49, 0x49, 0x2A, 0x00, 7}), "scan.jpg", kFileTypeTiff},
        {Bytes({0x4D, 0x4D, 0x00, 0x2A}), "scan", kFileTypeTiff},
        // The extension tests come before the content tests.
        {ProfileHeader(), "profile.eps", kFileTypeEps},
        {ProfileHeader(), "profile.EPS", kFileTypeEps},
        {"%!PS-Adobe-3.0 EPSF-3.0\n", "page.ps", kFileTypePostScript},
        {"%!PS-Adobe-3.0 EPSF-3.0\r\n", "page.txt", kFileTypeEps},
        {"%!PS-Adobe-3.0\nEPSF", "page.txt", kFileTypePostScript},
        {Bytes({0xC5, 0xD0, 0xD3, 0xC6, 0}), "page", kFileTypeEps},
        {"anything", "print.PRN", kFileTypePostScript},
        {"anything", "doc.pdf", kFileTypePdf},
        {"%PDF-1.4", "doc.bin", kFileTypePdf},
        {Bytes({0xFF, 0xD8, 0xFF, 0xE0}), "photo", kFileTypeJpeg},
        {Bytes({0xFF, 0xD8, 0xFF}), "photo.txt", kFileTypeText},
        {std::string(256, '\0'), "zeros.txt", kFileTypePict},
        {ProfileHeader(), "profile.bin", kFileTypeIccProfile},
        {ProfileHeader().substr(0, 39), "cut.bin", kFileTypeUnknown},
        {scitex, "image", kFileTypeScitexCt},
        {text, "emission.txt", kFileTypeText},
        {"\x89PNG\r\n", "image", kFileTypePng},
        {Bytes({'B', 'M', 1, 2, 3, 4, 0, 0, 0, 0}), "image", kFileTypeBmp},
        {Bytes({'M', 'B', 1, 2, 3, 4, 0, 0, 0}), "image", kFileTypeBmp},
        {Bytes({'B', 'M', 1, 2, 3, 4, 0, 0, 1, 0}), "image", kFileTypeUnknown},
        {"GIF89a", "image", kFileTypeGif},
        {"GIF89", "image", kFileTypeUnknown},
        {"<?xml version=\"1.0\"?><cc:CXF>", "colors", kFileTypeCxf},
        {"<?xml version=\"1.0\"?><doc/>", "colors.txt", kFileTypeXml},
        {"<!-- CXF --><?xml version=\"1.0\"?>", "colors", kFileTypeXml},
        {"Number\tL\ta\tb", "data.txt", kFileTypeText},
        {"Number\tL\ta\tb", "data.TIF", kFileTypeTiff},
        {"Number\tL\ta\tb", "data", kFileTypeUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes, c.name), c.code) << c.name << " " << c.bytes;
}

TEST(FileTypes, DetectReadsOnlyTheFirstBytesOfAFile)
{
    TempFolder folder;
    // Starts at a value that no check below expects, so a call that leaves it unwritten shows up.
    int32_t code = 99;
    EXPECT_EQ(FileTypeDetect(folder.Write("profile.icc", ProfileHeader() + std::string(5000, 'z')).c_str(), &code),
              kStatusOk);
    EXPECT_EQ(code, kFileTypeIccProfile);
    // Text beyond the first 256 bytes is not looked at.
    EXPECT_EQ(FileTypeDetect(folder.Write("late", std::string(300, ' ') + "<?xml CXF").c_str(), &code), kStatusOk);
    // The markup starts at offset 300, past the 256 bytes looked at, and the name "late" has no
    // extension to fall back on.
    EXPECT_EQ(code, kFileTypeUnknown);
    // An empty file takes its code from the extension, with the read status.
    EXPECT_EQ(FileTypeDetect(folder.Write("empty.txt", "").c_str(), &code), kStatusFileReadFailed);
    EXPECT_EQ(code, kFileTypeText);
    // Even when the file can't be opened, the code is still set from the extension; the status
    // alone tells that no content was seen.
    EXPECT_EQ(FileTypeDetect(folder.File("missing.png").c_str(), &code), kStatusFileCannotOpen);
    EXPECT_EQ(code, kFileTypePng);
    EXPECT_EQ(FileTypeDetect("x.tif", nullptr), kStatusIllegalArgument);
}

TEST(FileTypes, DetectReadsOnlyRegularFiles)
{
    // A named pipe with a writer that never closes would hold a reader for
    // ever; detection must refuse it at once instead of waiting for data.
    TempFolder folder;
    // The name and the bytes written below both point to PDF, so the code can't show whether the
    // pipe was read; the returned status does.
    const std::string pipe = folder.File("incoming.pdf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // On Linux, opening a pipe for reading and writing doesn't wait for a partner, while opening
    // it only for writing would block here. The open descriptor also keeps a reader from seeing
    // the end of the data.
    const int writer = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "%PDF", 4), 4);
    int32_t code = -2;
    // Runs on its own thread so that the wait can time out. The thread writes code through a
    // reference, so code must not be read before get() has returned.
    auto detected = std::async(std::launch::async, [&] { return FileTypeDetect(pipe.c_str(), &code); });
    const bool returned = detected.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    close(writer); // lets a blocked reader go, so that the test ends either way
    EXPECT_TRUE(returned) << "detection waited on the pipe";
    EXPECT_EQ(detected.get(), kStatusFileFormat);
    EXPECT_EQ(code, kFileTypePdf) << "the code comes from the extension";

    std::filesystem::create_directory(folder.File("folder.tif"));
    // A folder is refused with the same status as the pipe, and its code again comes from the
    // name.
    EXPECT_EQ(FileTypeDetect(folder.File("folder.tif").c_str(), &code), kStatusFileFormat);
    EXPECT_EQ(code, kFileTypeTiff);
}

TEST(FileTypes, ExtensionOfTheFileNamePart)
{
    struct Case {
        const char* path;
        int32_t code;
    };
    // Only the last dot of the last path part counts: "archive.tar.ai" goes by "ai", while the dot
    // in "/charts.old/" is ignored.
    for (Case c : {Case{"scan.TIF", kFileTypeTiff}, Case{"/a/b/photo.jpeg", kFileTypeJpeg},
                   Case{"profile.icm", kFileTypeIccProfile}, Case{"sheet.csv", 30}, Case{"archive.tar.ai", 21},
                   Case{"noextension", kFileTypeUnknown}, Case{"/charts.old/noextension", kFileTypeUnknown},
                   Case{"x.unknown", kFileTypeUnknown}, Case{"", kFileTypeUnknown}}) {
        EXPECT_EQ(FileTypeFromExtension(c.path), c.code) << c.path;
    }
}

TEST(FileTypes, MacCodesAndExtensionsFromTheFirstRowWithTheCode)
{
    uint32_t type = 0;
    uint32_t creator = 0;
    const char* extension = nullptr;
    ASSERT_EQ(FileTypeGetMacCodes(kFileTypePdf, &type, &creator, &extension), kStatusOk);
    // The four characters are packed with the first in the highest byte: 0x50 'P', 0x44 'D', 0x46
    // 'F', 0x20 space.
    EXPECT_EQ(type, 0x50444620u);   // "PDF "
    EXPECT_EQ(creator, 0x2A2A2A2Au); // "****"
    EXPECT_STREQ(extension, "pdf");
    ASSERT_EQ(FileTypeGetMacCodes(kFileTypeIccProfile, &type, &creator, &extension), kStatusOk);
    EXPECT_EQ(type, 0x70726F66u); // "prof"
    EXPECT_EQ(creator, 0x73796E63u);
    EXPECT_STREQ(extension, "icm");
    // A null output is accepted, so callers can ask for just the values they need. Unknown has a
    // row of its own with an empty extension, unlike code 6 below, which is refused.
    ASSERT_EQ(FileTypeGetMacCodes(kFileTypeUnknown, &type, nullptr, &extension), kStatusOk);
    EXPECT_EQ(type, 0x78787878u);
    EXPECT_STREQ(extension, "");
    EXPECT_EQ(FileTypeGetMacCodes(6, &type, &creator, &extension), kStatusUnknownFileFormat);

    struct Case {
        int32_t code;
        const char* dotted;
    };
    // Code 6 has no extension to give, yet the call succeeds and leaves just the dot.
    for (Case c : {Case{0, ".tif"}, Case{12, ".sct"}, Case{15, ".png"}, Case{18, ".bmp"}, Case{20, ".pdf"},
                   Case{24, ".eps"}, Case{6, "."}}) {
        // Declared inside the loop so that each round starts from an empty name and no earlier
        // extension carries over.
        char name[kPathBufferSize] = "";
        EXPECT_EQ(PathSetExtensionForType(name, c.code, true), kStatusOk);
        EXPECT_STREQ(name, c.dotted) << c.code;
    }
    // An existing extension is replaced, not added to: "page.tif" becomes "page.pdf", not
    // "page.tif.pdf".
    char name[kPathBufferSize] = "page.tif";
    EXPECT_EQ(PathSetExtensionForType(name, kFileTypePdf, true), kStatusOk);
    EXPECT_STREQ(name, "page.pdf");
}
