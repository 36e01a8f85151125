// A command script run by the program from a folder of its own, with the
// process started in another folder and the program in a private program
// folder (start-up makes that folder current): every relative path the
// script names (open, export, sendcmd, a script it runs, and that script's
// own paths) is a file of the script's folder, an absolute path stays as it
// is, and nothing appears in the program folder or the folder the program
// was started in. A relative export onto a folder fails as a save onto a
// folder does.
#include "AppTestSupport.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every entry below a folder (links not followed) with its size: what a
// run wrote there shows as a new or changed entry.
std::map<std::string, uintmax_t> ScriptPathsSnapshot(const std::string& folder)
{
    std::map<std::string, uintmax_t> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const bool file = it->is_regular_file(error);
        entries[it->path().string()] = file ? it->file_size(error) : 0;
    }
    return entries;
}

class ScriptPathsProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The built program folder, the program linked (or copied) in: the
        // program takes its folder from its own file.
        const fs::path built = fs::path(VANTARIS_PROGRAM).parent_path();
        std::error_code error;
        fs::copy(built, program.Path(), fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
        if (error) {
            error.clear();
            fs::copy(built, program.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        }
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(fs::exists(program.File("vantaris")));
        fs::create_directories(scripts.File("sub"));
        chart = ReadChart();
        scripts.Write("chart.txt", chart);
        scripts.Write("sub/inner.txt", chart);
    }

    static std::string ReadChart()
    {
        TempFolder reader;
        fs::copy_file(std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3", reader.File("chart.txt"));
        return reader.Read("chart.txt");
    }

    // Runs the program on the script with the started-in folder current.
    ProgramRun RunFromElsewhere(const std::string& script)
    {
        return RunProgramProcess(settings.Path(), {"-c", "cd \"$0\" && exec \"$@\"", started.Path().c_str(),
                                                    program.File("vantaris").c_str(), script.c_str()},
                                 {"VANTARIS_TEST_HEADLESS=1", "HOME=" + QString::fromStdString(home.Path())},
                                 "/bin/sh");
    }

    TempFolder program;   // the program folder
    TempFolder started;   // the folder the program is started in
    TempFolder scripts;   // the script's folder
    TempFolder home;      // the user's home folder
    TempFolder settings;  // the run's configuration
    TempFolder elsewhere; // a folder an absolute path names
    std::string chart;
};

TEST_F(ScriptPathsProcess, RelativePathsAreTakenInTheScriptsFolder)
{
    scripts.Write("sub/inner.kelo", "#KeloScript\nopen \"inner.txt\"\nexport \"inner-copy.txt\"\nclose\n");
    const std::string absolute = elsewhere.File("absolute.txt");
    const std::string script = scripts.Write(
        "main.kelo", "#KeloScript\nopen \"" + scripts.File("chart.txt") + "\"\nexport \"exported.txt\"\n"
                     "sendcmd 213 1 \"sent.txt\"\nexport \"" + absolute + "\"\nclose\n"
                     "open \"sub/inner.kelo\"\nopen \"chart.txt\"\nexport \"again.txt\"\nexport \"../" +
                     fs::path(scripts.Path()).filename().string() + "/up.txt\"\nquit\n");
    const auto programBefore = ScriptPathsSnapshot(program.Path());
    const ProgramRun run = RunFromElsewhere(script);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // The nested script's files are of its own folder; after it the outer
    // script's paths are of the outer folder again.
    for (const char* name : {"exported.txt", "sent.txt", "sub/inner-copy.txt", "again.txt", "up.txt"})
        EXPECT_TRUE(fs::is_regular_file(scripts.File(name))) << name;
    EXPECT_TRUE(fs::is_regular_file(absolute));
    EXPECT_EQ(scripts.Read("chart.txt"), chart);
    EXPECT_EQ(ScriptPathsSnapshot(program.Path()), programBefore) << "nothing is written into the program folder";
    EXPECT_EQ(started.EntryCount(), 0u) << "nor into the folder the program was started in";
    EXPECT_EQ(home.EntryCount(), 0u) << "nor into the home folder";
}

// A relative export onto a folder of the script's folder fails the run as a
// save onto a folder does, and the log names the statement as it was written.
TEST_F(ScriptPathsProcess, ARelativeExportOntoAFolderSaysWhy)
{
    const std::string script = scripts.Write("main.kelo", "#KeloScript\nopen \"chart.txt\"\nexport \"sub\"\nquit\n");
    const auto programBefore = ScriptPathsSnapshot(program.Path());
    const ProgramRun run = RunFromElsewhere(script);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find("log: " + script + ":3: export sub: The file cannot be opened! (Error 20204)\n"),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("message: sub could not be written: Is a directory. (Error 20204)\n" +
                                     scripts.File("sub") + "\n"),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("status 20204: sub could not be written: Is a directory.\n"), std::string::npos)
        << run.standardError;
    EXPECT_EQ(scripts.Read("sub/inner.txt"), chart);
    EXPECT_EQ(ScriptPathsSnapshot(program.Path()), programBefore);
    EXPECT_EQ(started.EntryCount(), 0u);
}

} // namespace
