// File references: paths, memory-file descriptors, and that no path text can
// pass for a descriptor.
#include "foundation/Files/FileSpec.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// The bytes that mark a descriptor, as they lie in memory.
const std::string kMagicBytes("\x53\xE4\xDC\xFB", 4);

} // namespace

TEST(FileSpec, EmptyReferenceAndPathClear)
{
    FileSpec spec;
    EXPECT_TRUE(MemFileIsPath(&spec));
    EXPECT_STREQ(spec.Path(), "");
    EXPECT_EQ(spec.Memory(), nullptr);

    char range[4] = {};
    MemFileInitMemory(range, sizeof range, &spec);
    PathClear(&spec);
    EXPECT_TRUE(MemFileIsPath(&spec));
    EXPECT_STREQ(spec.Path(), "");
    PathClear(nullptr);
    EXPECT_FALSE(MemFileIsPath(nullptr));
}

TEST(FileSpec, PathSetKeepsPathsUpTo1023Characters)
{
    FileSpec spec;
    EXPECT_EQ(PathSet(&spec, "/tmp/a.txt"), kStatusOk);
    EXPECT_STREQ(spec.Path(), "/tmp/a.txt");

    std::string longest(kPathMaxLength, 'x');
    EXPECT_EQ(PathSet(&spec, longest), kStatusOk);
    EXPECT_EQ(std::string(spec.Path()), longest);

    // Refused paths leave the empty reference, never a cut path.
    EXPECT_EQ(PathSet(&spec, longest + "y"), kStatusBufferTooSmall);
    EXPECT_STREQ(spec.Path(), "");
    EXPECT_EQ(PathSet(&spec, "/tmp/a.txt"), kStatusOk);
    EXPECT_EQ(PathSet(&spec, std::string("/tmp/a\0b", 8)), kStatusIllegalArgument);
    EXPECT_STREQ(spec.Path(), "");
    EXPECT_EQ(PathSet(nullptr, "x"), kStatusIllegalArgument);
    EXPECT_EQ(PathSet(&spec, "/tmp/a.txt"), kStatusOk);
    EXPECT_EQ(PathSet(&spec, static_cast<const char*>(nullptr)), kStatusIllegalArgument);
    EXPECT_STREQ(spec.Path(), "");
}

TEST(FileSpec, InitMemoryFillsAFreshDescriptor)
{
    unsigned char range[16] = {};
    FileSpec spec;
    MemFileInitMemory(range, sizeof range, &spec);
    ASSERT_FALSE(MemFileIsPath(&spec));
    const MemFile* descriptor = spec.Memory();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->magic, kMemFileMagic);
    EXPECT_EQ(descriptor->mode, kMemFileModeFresh);
    EXPECT_EQ(descriptor->size, 16u);
    EXPECT_EQ(descriptor->position, 0u);
    EXPECT_STREQ(descriptor->name, "MemFile");
    EXPECT_EQ(descriptor->stream, nullptr);
    EXPECT_EQ(descriptor->data, range);
    EXPECT_EQ(descriptor->block, nullptr);
    // A descriptor never opens as a file.
    EXPECT_STREQ(spec.Path(), "");

    MemFileInitMemory(range, sizeof range, nullptr);
}

TEST(FileSpec, CopyTakesEitherKindWhole)
{
    char range[8] = {};
    FileSpec memory;
    MemFileInitMemory(range, sizeof range, &memory);
    FileSpec path;
    ASSERT_EQ(PathSet(&path, "/x/y.icc"), kStatusOk);

    FileSpec copy;
    MemFileCopy(&memory, &copy);
    ASSERT_FALSE(MemFileIsPath(&copy));
    EXPECT_EQ(copy.Memory()->data, range);
    MemFileCopy(&path, &copy);
    ASSERT_TRUE(MemFileIsPath(&copy));
    EXPECT_STREQ(copy.Path(), "/x/y.icc");

    MemFileCopy(&memory, nullptr);
    MemFileCopy(nullptr, &copy);
    EXPECT_STREQ(copy.Path(), "/x/y.icc");
}

// A path from outside that begins with the descriptor's marker bytes (and
// continues like a descriptor would) is still a path: it opens as a file and
// never makes a reader touch memory.
TEST(FileSpec, PathBeginningWithTheMarkerStaysAPath)
{
    TempFolder folder;
    std::string name = kMagicBytes + std::string("\x03\x01\x01\x01", 4) + "name";
    folder.Write(name, "file bytes");

    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, name), kStatusOk);
    EXPECT_TRUE(MemFileIsPath(&spec));
    EXPECT_EQ(spec.Memory(), nullptr);

    // Opened relative to the folder holding the file.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    MemFile* handle = nullptr;
    StatusCode status = MemFileOpen(&spec, 1, &handle);
    EXPECT_EQ(chdir(previous), 0);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_NE(handle->stream, nullptr);
    char text[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(MemFileRead(handle, 10, &got, text), kStatusOk);
    EXPECT_STREQ(text, "file bytes");
    MemFileClose(handle);

    // The same bytes under a name that does not exist: the open fails.
    ASSERT_EQ(PathSet(&spec, kMagicBytes + "missing"), kStatusOk);
    handle = reinterpret_cast<MemFile*>(1);
    EXPECT_EQ(MemFileOpen(&spec, 1, &handle), kStatusFileCannotOpen);
    EXPECT_EQ(handle, nullptr);
}
