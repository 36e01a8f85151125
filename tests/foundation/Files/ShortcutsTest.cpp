// Shortcuts as symbolic links: creation with the ".LNK" name, replacement,
// resolution and the failures that must read as "cannot resolve".
#include "foundation/Files/Shortcuts.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

// Only the end of the path decides, and the dot is required: "lnk" alone is no link name, nor is a
// file inside a folder called "a.lnk".
TEST(Shortcuts, LinkNamesEndInLnkInAnyCase)
{
    struct Case {
        const char* path;
        bool link;
    };
    for (Case c : {Case{"OpenSpecial.lnk", true}, Case{"/a/b.LNK", true}, Case{"x.Lnk", true},
                   Case{"x.lnk.txt", false}, Case{"/a.lnk/b", false}, Case{"lnk", false}, Case{"", false}}) {
        EXPECT_EQ(ShortcutIsLink(c.path), c.link) << c.path;
    }
    EXPECT_FALSE(ShortcutIsLink(nullptr));
}

TEST(Shortcuts, CreateThenResolveAndReplace)
{
    TempFolder folder;
    // The first target is a folder and the second a file, so both kinds have to resolve.
    std::filesystem::create_directory(folder.File("Special"));
    const std::string other = folder.Write("other.txt", "x");

    char link[kPathBufferSize];
    std::snprintf(link, sizeof link, "%s", folder.File("OpenSpecial").c_str());
    // The path is input and output: the call adds ".LNK" in the caller's buffer, which therefore
    // needs room for it and afterwards names the link really made.
    ASSERT_EQ(ShortcutCreate(link, folder.File("Special").c_str(), nullptr), kStatusOk);
    EXPECT_EQ(std::string(link), folder.File("OpenSpecial.LNK"));
    char target[kPathBufferSize];
    ASSERT_EQ(ShortcutResolve(link, target), kStatusOk);
    EXPECT_EQ(std::string(target), folder.File("Special"));

    // A name already ending in .lnk is kept; an existing shortcut is replaced.
    std::snprintf(link, sizeof link, "%s", folder.File("OpenSpecial.LNK").c_str());
    // The link from above still exists under this name. A plain symlink call would fail with
    // EEXIST, so the old link has to give way first.
    ASSERT_EQ(ShortcutCreate(link, other.c_str(), "other.txt"), kStatusOk);
    EXPECT_EQ(std::string(link), folder.File("OpenSpecial.LNK"));
    // The output may be the link path's own buffer.
    ASSERT_EQ(ShortcutResolve(link, link), kStatusOk);
    EXPECT_EQ(std::string(link), other);
}

TEST(Shortcuts, RelativeTargetsAndFailures)
{
    TempFolder folder;
    folder.Write("target.so", "x");
    // The link stores just "target.so". Such a target counts from the link's own folder, not from
    // the working directory, so the result must be the full path there.
    ASSERT_EQ(symlink("target.so", folder.File("relative.lnk").c_str()), 0);
    // symlink does not check its target, so this makes a link that leads nowhere.
    ASSERT_EQ(symlink(folder.File("gone").c_str(), folder.File("broken.lnk").c_str()), 0);
    // An ordinary file with a link's name: the ending alone does not make it resolvable.
    const std::string plain = folder.Write("plain.lnk", "not a link");

    char target[kPathBufferSize];
    ASSERT_EQ(ShortcutResolve(folder.File("relative.lnk").c_str(), target), kStatusOk);
    EXPECT_EQ(std::string(target), folder.File("target.so"));
    EXPECT_EQ(ShortcutResolve(folder.File("broken.lnk").c_str(), target), kStatusShortcutUnresolved);
    EXPECT_EQ(ShortcutResolve(plain.c_str(), target), kStatusShortcutUnresolved);
    EXPECT_EQ(ShortcutResolve(folder.File("missing.lnk").c_str(), target), kStatusShortcutUnresolved);
    char small[8];
    // "/target.so" alone has ten characters, more than the buffer holds. Here a lack of room is
    // reported as unresolved, not as a buffer error.
    EXPECT_EQ(ShortcutResolve(folder.File("relative.lnk").c_str(), small, sizeof small),
              kStatusShortcutUnresolved);

    char link[kPathBufferSize] = {};
    // For the limit of 1023 the name has 1021 characters, and ".LNK" would make it 1025. The
    // refusal must leave the name without a partial ending.
    const std::string longName(kPathMaxLength - 2, 'l');
    longName.copy(link, longName.size());
    EXPECT_EQ(ShortcutCreate(link, "/tmp", nullptr), kStatusBufferTooSmall);
    EXPECT_EQ(std::string(link), longName);
    std::snprintf(link, sizeof link, "%s", folder.File("nofolder/x").c_str());
    // The missing parent folder comes back as a negated errno value, so callers must expect these
    // beside the status constants.
    EXPECT_EQ(ShortcutCreate(link, "/tmp", nullptr), -ENOENT);
}
