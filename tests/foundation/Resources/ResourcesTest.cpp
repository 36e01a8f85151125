// The resource folder and the resource search: override files matched by name
// without extension, resource libraries in ten slots, and what this program
// carries. Resource libraries stay loaded for the life of a process, so the
// tests that load them run in a child process of their own.
#include "foundation/Resources/Resources.h"

#include "foundation/System/SysUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string ProgramFolder()
{
    char folder[kPathBufferSize];
    EXPECT_EQ(SysGetExeFolder(folder, sizeof folder), kStatusOk);
    return folder;
}

std::string Folder()
{
    char folder[kResFolderBufferSize];
    EXPECT_EQ(ResGetFolder(folder), kStatusOk);
    return folder;
}

std::string FoundFile(const char* name, int32_t kind = kResKindText)
{
    char path[kPathBufferSize];
    return ResFindFile(nullptr, kind, name, path) == kStatusOk ? std::string(path) : std::string("(none)");
}

std::string Loaded(int32_t kind, ResModule module, const char* name, bool named = true)
{
    MemHandle block = nullptr;
    const StatusCode status = named ? ResLoadNamed(module, kind, name, &block) : ResLoadCopy(kind, module, name, &block);
    if (status != kStatusOk) return "status " + std::to_string(status);
    std::string text(static_cast<const char*>(MemLock(block)));
    EXPECT_EQ(MemGetSize(block), text.size() + 1);
    MemDispose(block);
    return text;
}

std::string Library(const std::string& blocks)
{
    return "VantarisResources 1\n" + blocks;
}

std::string TextBlock(const std::string& name, const std::string& text)
{
    return "TEXT\t" + name + "\t" + std::to_string(text.size()) + "\n" + text + "\n";
}

class Resources : public ::testing::Test {
protected:
    void TearDown() override { ResSetFolder(""); }
};

// Runs the statements in a child process; it fails when any check in the
// child failed.
#define IN_CHILD_PROCESS(statements)                                                                   \
    EXPECT_EXIT(                                                                                       \
        {                                                                                              \
            statements;                                                                                \
            std::exit(::testing::Test::HasFailure() ? 1 : 0);                                          \
        },                                                                                             \
        ::testing::ExitedWithCode(0), "")

} // namespace

TEST_F(Resources, FolderNamesBelowTheProgramOrAsTheyStand)
{
    struct Case {
        const char* name;
        std::string folder;
    };
    for (const Case& c : {Case{"", ""}, Case{"/opt/res", "/opt/res"}, Case{"./res", "./res"},
                          Case{"C:res", "C:res"}, Case{"\\srv\\res", "/srv/res"},
                          Case{"Resources", ProgramFolder() + "/Resources"},
                          Case{"Res\\German", ProgramFolder() + "/Res/German"}}) {
        const StatusCode status = ResSetFolder(c.name);
        EXPECT_TRUE(status == kStatusOk || status == -ENOENT) << c.name << ": " << status;
        EXPECT_EQ(Folder(), c.folder) << c.name;
    }

    // 255 characters fit; 256 are refused and the folder stays.
    const std::string longest = "/" + std::string(254, 'r');
    EXPECT_EQ(ResSetFolder(longest.c_str()), -ENOENT);
    EXPECT_EQ(ResSetFolder((longest + "r").c_str()), kStatusBufferTooSmall);
    EXPECT_EQ(Folder(), longest);
    char small[16] = "x";
    EXPECT_EQ(ResGetFolder(small, sizeof small), kStatusBufferTooSmall);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(ResSetFolder(nullptr), kStatusIllegalArgument);

    char path[kPathBufferSize];
    EXPECT_EQ(ResBuildPath(path, "EnglishLanguage"), kStatusOk);
    EXPECT_EQ(std::string(path), longest + "/EnglishLanguage");
    EXPECT_EQ(ResBuildPath(path, std::string(800, 'n').c_str()), kStatusBufferTooSmall);
    for (const char* leaving : {"..", "../EnglishLanguage", "a/../../b"})
        EXPECT_EQ(ResBuildPath(path, leaving), kStatusIllegalArgument) << leaving;
    ResSetFolder("");
    EXPECT_EQ(ResBuildPath(path, "EnglishLanguage"), kStatusOk);
    EXPECT_STREQ(path, "EnglishLanguage");
}

TEST_F(Resources, OverrideFilesMatchTheNameWithoutExtensionExactly)
{
    TempFolder folder;
    ASSERT_EQ(ResSetFolder(folder.Path().c_str()), kStatusOk);
    const std::string full = std::filesystem::canonical(folder.Path()).string();
    EXPECT_EQ(FoundFile("EnglishLanguage"), "(none)");

    folder.Write("englishlanguage.txt", "lower case");
    folder.Write("EnglishLanguageNoDot", "x");
    EXPECT_EQ(FoundFile("EnglishLanguage"), "(none)");
    folder.Write("EnglishLanguage.txt", "WIN\r\n1000\tOverride\r\n");
    EXPECT_EQ(FoundFile("EnglishLanguage"), full + "/EnglishLanguage.txt");
    // A file of exactly the name comes first, and the name matches it
    // ignoring case as a case-blind file system would.
    folder.Write("ENGLISHLANGUAGE", "whole name");
    EXPECT_EQ(FoundFile("EnglishLanguage"), full + "/ENGLISHLANGUAGE");
    folder.Write("EnglishLanguage", "exact");
    EXPECT_EQ(FoundFile("EnglishLanguage"), folder.Path() + "/EnglishLanguage");

    // Only named (not numbered) resources of kinds 100 to 102, without a
    // module, and only plain names.
    folder.Write("1234.txt", "numbered");
    EXPECT_EQ(FoundFile("1234"), "(none)");
    EXPECT_EQ(FoundFile("EnglishLanguage", 5), "(none)");
    char path[kPathBufferSize];
    EXPECT_EQ(ResFindFile(ResGetOwnModule(), kResKindText, "EnglishLanguage", path), kStatusFileNotFound);
    std::filesystem::create_directory(folder.File("sub"));
    folder.Write("sub/Inner.txt", "x");
    EXPECT_EQ(FoundFile("../sub/Inner"), "(none)");
    EXPECT_EQ(FoundFile("sub/Inner"), "(none)");
}

TEST_F(Resources, NamedLoadsPreferTheFileThenTheProgram)
{
    TempFolder folder;
    ASSERT_EQ(ResSetFolder(folder.Path().c_str()), kStatusOk);
    EXPECT_EQ(Loaded(kResKindText, nullptr, "EnglishLanguage").substr(0, 5), "WIN\r\n");
    folder.Write("EnglishLanguage.lng", "WIN\r\n1000\tOverride\r\n");
    EXPECT_EQ(Loaded(kResKindText, nullptr, "EnglishLanguage"), "WIN\r\n1000\tOverride\r\n");
    // Without the folder's file, or asked for a copy, the program's own.
    EXPECT_EQ(Loaded(kResKindText, nullptr, "EnglishLanguage", false).substr(0, 5), "WIN\r\n");
    EXPECT_NE(Loaded(kResKindText, nullptr, "EnglishLanguage", false), "WIN\r\n1000\tOverride\r\n");
    EXPECT_EQ(Loaded(kResKindText, nullptr, "NoSuchResource"), "status " + std::to_string(-ENOENT));
    EXPECT_EQ(Loaded(kResKindData, nullptr, "EnglishLanguage", false), "status " + std::to_string(-ENOENT));
    EXPECT_EQ(Loaded(12345, nullptr, "EnglishLanguage", false), "status " + std::to_string(-ENOENT));
    EXPECT_EQ(ResFindModuleByKind(kResKindText, "EnglishLanguage"), nullptr) << "the program itself";
}

TEST_F(Resources, LibrariesFillTenSlotsSearchedInOrder)
{
    TempFolder folder;
    folder.Write("a-broken.reslib", "not a library");
    for (int i = 1; i <= 11; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        std::string blocks = TextBlock("Only" + number, number) + TextBlock("Shared", number);
        if (i == 3) blocks += "VERSION\t1\t8\n2.1.3.42\n";
        folder.Write("lib" + number + (i == 4 ? ".RESLIB" : ".reslib"), Library(blocks));
    }
    IN_CHILD_PROCESS({
        ASSERT_EQ(ResSetFolder(folder.Path().c_str()), kStatusOk);
        EXPECT_NE(ResFindModule("TEXT", "Only01"), nullptr);
        EXPECT_NE(ResFindModule("TEXT", "Only04"), nullptr);
        EXPECT_NE(ResFindModule("TEXT", "Only10"), nullptr);
        EXPECT_EQ(ResFindModule("TEXT", "Only11"), nullptr) << "the eleventh library is never searched";
        EXPECT_EQ(Loaded(kResKindText, nullptr, "Shared"), "01");
        EXPECT_EQ(Loaded(kResKindText, nullptr, "Only11"), "status " + std::to_string(-ENOENT));
        ResModule fifth = ResFindModuleByKind(kResKindText, "Only05");
        EXPECT_EQ(Loaded(kResKindText, fifth, "Shared"), "05");
        // The first-searched module comes before the slots.
        ResSetMainModule(ResFindModule("TEXT", "Only07"));
        EXPECT_EQ(Loaded(kResKindText, nullptr, "Shared"), "07");
        EXPECT_EQ(ResFindModule("TEXT", "Shared"), ResGetMainModule());
        EXPECT_EQ(ResGetModuleVersion("LIB03.reslib"), 0x02130000u + 42);
        EXPECT_EQ(ResGetModuleVersion("lib02.reslib"), 0u);
        EXPECT_EQ(ResGetModuleVersion("other.reslib"), 0u);
        ResSetMainModule(ResGetOwnModule());
        EXPECT_EQ(ResGetModuleVersion(nullptr), 0u);
        EXPECT_EQ(Loaded(kResKindText, nullptr, "EnglishLanguage", false).substr(0, 5), "WIN\r\n");
    });
}

TEST_F(Resources, SettingTheSameFolderAgainLoadsNoLibraryTwice)
{
    TempFolder first;
    TempFolder second;
    for (int i = 1; i <= 9; ++i) first.Write("lib" + std::to_string(i) + ".reslib", Library(TextBlock("X", "x")));
    second.Write("last.reslib", Library(TextBlock("Last", "last")));
    IN_CHILD_PROCESS({
        ASSERT_EQ(ResSetFolder(first.Path().c_str()), kStatusOk);
        ASSERT_EQ(ResSetFolder(first.Path().c_str()), kStatusOk);
        ASSERT_EQ(ResSetFolder(second.Path().c_str()), kStatusOk);
        EXPECT_EQ(Loaded(kResKindText, nullptr, "Last", false), "last");
    });
}
