// The program as processes: a second start hands its files (made absolute)
// to the first and ends, also while the first is still starting; a long
// command line arrives whole; a stale socket is recovered; another user's
// connection is not taken; start failures end the run; shut-down keeps the
// settings; the running program's services are installed.
#include "AppTestSupport.h"

#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "app/shell/SingleInstance.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "icc/IccTestBytes.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorTags.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// Fixture that runs the built program as child processes around one folder per test. Launch points
// each child's settings, runtime folder and instance socket into that folder, so the starts of one
// test meet each other rather than a program already running on the machine. A test launches,
// follows the standard output through WaitForOutput and collects the exit code with Finish. What
// still runs at the end is stopped in TearDown.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(runtime_.File("run").c_str(), 0700);
        // Only the path is fixed here. The file itself appears when a launched program listens on
        // it, or when a test binds it by hand.
        socket_ = runtime_.File("run") + "/instance";
    }
    // Runs even when an ASSERT_ has left the test body early, so programs that are still running
    // at that point are ended here and tests never delete a QProcess themselves.
    void TearDown() override
    {
        for (QProcess* process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                // The wait lets the killed child end before its QProcess is deleted and before
                // runtime_, whose files it may have open, is destroyed along with the fixture.
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    // Starts the program without a shell, so each argument arrives exactly as given. It returns
    // once the process runs, which is earlier than the end of its start-up; a test that needs a
    // listening program waits for "started" first. The fixture owns the returned process. An empty
    // folder means that the program works in runtime_.
    QProcess* Launch(const QStringList& args, const QStringList& extraEnvironment = {},
                     const std::string& folder = std::string())
    {
        auto* process = new QProcess;
        processes_.push_back(process);
        QStringList environment = QProcess::systemEnvironment();
        environment << "QT_QPA_PLATFORM=offscreen"
                    << "XDG_CONFIG_HOME=" + QString::fromStdString(runtime_.File("config"))
                    << "XDG_RUNTIME_DIR=" + QString::fromStdString(runtime_.File("run"))
                    << "VANTARIS_INSTANCE=" + QString::fromStdString(socket_) << "VANTARIS_NONINTERACTIVE=1"
                    << "VANTARIS_TEST_OPENER=1";
        // An extra setting takes the place of the one of the same name.
        for (const QString& extra : extraEnvironment) {
            // The '=' belongs to the compared prefix: "VANTARIS_TEST_OPENER=0" gives
            // "VANTARIS_TEST_OPENER=", which removes the "VANTARIS_TEST_OPENER=1" set above.
            // Without it, a variable whose longer name merely begins the same way would be removed
            // too.
            const QString name = extra.section('=', 0, 0) + '=';
            environment.erase(std::remove_if(environment.begin(), environment.end(),
                                             [&name](const QString& entry) { return entry.startsWith(name); }),
                              environment.end());
            environment << extra;
        }
        // This replaces the whole environment of the child, which is why the list began as a copy
        // of the test's own. It has to be set before start().
        process->setEnvironment(environment);
        // Relative file arguments are resolved against this folder, so tests that pass them also
        // pass the folder holding the files.
        process->setWorkingDirectory(QString::fromStdString(folder.empty() ? runtime_.File("") : folder));
        process->start(VANTARIS_PROGRAM, args);
        // ASSERT_ macros need a function that returns void, so a failed start is only recorded
        // here and the test goes on to its own checks.
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Waits until the process's output holds the text; the output so far.
    static bool WaitForOutput(QProcess* process, const QString& text, QString* output, int milliseconds = 20000)
    {
        // The output is appended to and not cleared, so text read by an earlier call still counts:
        // waiting for something already seen succeeds on the first pass, and the order in which a
        // test waits for two texts does not matter.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            *output += QString::fromUtf8(process->readAllStandardOutput());
            if (output->contains(text)) return true;
            if (process->state() == QProcess::NotRunning) break;
            // Short slices of 200 ms let the loop look again at the clock and at whether the
            // process has ended. The wait also collects the pipe's data, as no event loop runs
            // here.
            process->waitForReadyRead(200);
        }
        *output += QString::fromUtf8(process->readAllStandardOutput());
        // The read just before this picks up what arrived between the loop's last look and the end
        // of the process or of the time, so a text printed right before exit is still found.
        return output->contains(text);
    }

    // The exit code, or -1 when the wait fails or the process crashed. The tests compare with 0 or
    // 1, so -1 fails them in both cases.
    static int Finish(QProcess* process, int milliseconds = 20000)
    {
        if (!process->waitForFinished(milliseconds)) return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    // Shared by the programs of one test: it holds their "config" and "run" folders, so a later
    // start sees the settings an earlier one saved.
    TempFolder runtime_;
    std::string socket_;
    // Owning pointers, deleted in TearDown, so what Launch returned stays valid through the whole
    // test body.
    std::vector<QProcess*> processes_;
};

// The first program works in runtime_ and the second in another folder. "relative.txt" can
// therefore reach the first under its right path only if the second start makes it absolute before
// handing it over.
TEST_F(Program, ASecondStartHandsItsAbsoluteFilesToTheFirst)
{
    QProcess* first = Launch({});
    QString output;
    ASSERT_TRUE(WaitForOutput(first, "started", &output)) << output.toStdString();

    TempFolder work;
    work.Write("relative.txt", "x");
    const std::string absolute = work.Write("absolute.txt", "y");
    QProcess* second = Launch({"relative.txt", "-option", QString::fromStdString(absolute)}, {}, work.File(""));
    EXPECT_EQ(Finish(second), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(WaitForOutput(first, QString::fromStdString("opened: " + absolute), &output)) << output.toStdString();
    // No further wait is needed: relative.txt comes before absolute.txt among the arguments, so
    // its line is expected to be in the output by the time the later one has been seen.
    EXPECT_TRUE(output.contains(QString::fromStdString("opened: " + work.File("relative.txt"))))
        << output.toStdString();
    // The output is the first program's, so this shows that "-option" was not handed over as if it
    // were a file.
    EXPECT_FALSE(output.contains("option"));

    // A command line far longer than 4095 characters arrives whole.
    QStringList many;
    // Each name has 96 or 97 characters: "file-", 90 equal letters and the index. Sixty of them
    // make 5810 characters even without their folder. The index keeps the names distinct, as the
    // letters repeat after 26 files.
    for (int i = 0; i < 60; ++i)
        many << QString::fromStdString(work.Write("file-" + std::string(90, 'a' + i % 26) + std::to_string(i), "z"));
    QProcess* third = Launch(many);
    EXPECT_EQ(Finish(third), 0);
    EXPECT_TRUE(WaitForOutput(first, "opened: " + many.back(), &output));
    // The newline ends the path. File 2 and file 28 both use the letter 'c' (28 % 26 = 2), so the
    // path ending in "c2" is also the beginning of the one ending in "c28" and would be found
    // there without it.
    for (const QString& path : many) EXPECT_TRUE(output.contains("opened: " + path + "\n")) << path.toStdString();
}

TEST_F(Program, NamesWithQuotesAndBlanksStayOnePathAtStartAndHandOver)
{
    TempFolder work;
    const std::string atStart = work.Write("first \"quoted\" name.txt", "x");
    // The programs work in this folder, so a bare piece "quoted" would name an existing file and
    // be opened, which the check at the end would notice.
    const std::string decoy = work.Write("quoted", "d");  // a piece of the name, if it were split
    QProcess* first = Launch({QString::fromStdString(atStart)}, {}, work.File(""));
    QString output;
    ASSERT_TRUE(WaitForOutput(first, QString::fromStdString("opened: " + atStart), &output)) << output.toStdString();

    const std::string handed = work.Write("say \"hi\" there.txt", "y");
    QProcess* second = Launch({QString::fromStdString(handed)}, {}, work.File(""));
    EXPECT_EQ(Finish(second), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(WaitForOutput(first, QString::fromStdString("opened: " + handed), &output)) << output.toStdString();
    EXPECT_FALSE(output.contains(QString::fromStdString("opened: " + decoy))) << output.toStdString();
    // One opening from the first command line and one from the hand-over; a name split into
    // several pieces that open would raise the count.
    EXPECT_EQ(output.count("opened:"), 2) << output.toStdString();
}

TEST_F(Program, FilesHandedOverDuringStartUpAreOpenedAfterIt)
{
    // The long start-up leaves the second program time to hand over its file while the first is
    // not yet ready.
    QProcess* first = Launch({}, {"VANTARIS_TEST_STARTUP_MS=3000"});
    // The first start listens before it starts up.
    QElapsedTimer clock;
    // The socket file is the sign that the first program has taken its place, since "started"
    // comes too late for this test. Launching the second before that could make it the first
    // instance instead.
    clock.start();
    while (!QFile::exists(QString::fromStdString(socket_)) && clock.elapsed() < 10000) usleep(20000);
    TempFolder work;
    const std::string file = work.Write("early.txt", "e");
    QProcess* second = Launch({QString::fromStdString(file)});
    EXPECT_EQ(Finish(second), 0) << second->readAllStandardError().toStdString();
    QString output;
    ASSERT_TRUE(WaitForOutput(first, QString::fromStdString("opened: " + file), &output)) << output.toStdString();
    // Both texts stand in one output stream, so the smaller position is the earlier event.
    EXPECT_LT(output.indexOf("started"), output.indexOf("opened:"));
}

TEST_F(Program, AStaleSocketIsRecovered)
{
    // bind() creates the socket file, and closing the descriptor does not remove it; only
    // unlinking would. That is what a program leaves behind when it ends without tidying up.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale); // the file stays, nobody listens
    QProcess* first = Launch({});
    QString output;
    ASSERT_TRUE(WaitForOutput(first, "started", &output)) << first->readAllStandardError().toStdString();
    QProcess* second = Launch({});
    // Ending with 0 shows that the first program really listens on the recovered path. A second
    // start that found nobody there would stay running as the first instance, and Finish would
    // give -1.
    EXPECT_EQ(Finish(second), 0);
}

TEST_F(Program, AnotherUserCannotHandOver)
{
    // Only root may switch to an arbitrary user id, which the child does below.
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    QProcess* first = Launch({});
    QString output;
    ASSERT_TRUE(WaitForOutput(first, "started", &output));
    // Lets other users pass through the run folder, so that this folder's own mode is not what
    // stops the child.
    chmod(runtime_.File("run").c_str(), 0755);
    const pid_t child = fork();
    if (child == 0) {
        // The child's exit code carries the result: 3 when it could not change user, 1 when it got
        // a connection, 0 when it was refused. _exit skips the exit handlers and stream flushing
        // that the forked copy shares with the test process.
        if (setuid(65534) != 0) _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
        // The socket is the owner's alone.
        _exit(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Nothing is expected to come, so the whole 500 ms pass on each successful run.
    EXPECT_FALSE(WaitForOutput(first, "opened:", &output, 500));
}

// A headless run beside a running program of the same user runs its own
// script and reports its own result: a script that opens a missing file
// exits 1 with the status, and the running program is handed nothing. Nor
// does a headless run take over the socket: a start after it still hands
// over to the program that runs.
TEST_F(Program, AHeadlessRunBesideARunningProgramReportsItsOwnResult)
{
    QProcess* first = Launch({});
    QString output;
    ASSERT_TRUE(WaitForOutput(first, "started", &output)) << output.toStdString();

    TempFolder work;
    const std::string missing = work.File("missing.txt");
    const std::string failing = work.Write("failing.kelo", "#KeloScript\nopen \"" + missing + "\"\n");
    // Documents open for real in the headless run.
    const QStringList headlessRun = {"VANTARIS_TEST_HEADLESS=1", "VANTARIS_TEST_OPENER=0"};
    // The opener setting in headlessRun replaces the "=1" that Launch puts in by default; the
    // other children in this test keep that default.
    QProcess* headless = Launch({QString::fromStdString(failing)}, headlessRun, work.File(""));
    // A start that hands its file over ends with 0, so 1 shows that this run executed the script
    // itself.
    EXPECT_EQ(Finish(headless), 1);
    const QString reported = QString::fromUtf8(headless->readAllStandardError());
    EXPECT_TRUE(reported.contains("status 20204: ")) << reported.toStdString();

    const std::string passing = work.Write("passing.kelo", "#KeloScript\necho fine\n");
    QProcess* succeeding = Launch({QString::fromStdString(passing)}, headlessRun, work.File(""));
    EXPECT_EQ(Finish(succeeding), 0) << succeeding->readAllStandardError().toStdString();

    const std::string file = work.Write("later.txt", "x");
    // A plain start after both headless runs: it ends with 0 and its file is opened by the first
    // program, so the socket still leads there.
    QProcess* second = Launch({QString::fromStdString(file)});
    EXPECT_EQ(Finish(second), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(WaitForOutput(first, QString::fromStdString("opened: " + file), &output)) << output.toStdString();
    // The output has been collected since the first program began, so these two checks cover both
    // headless runs. "kelo" matches the names of both scripts.
    EXPECT_FALSE(output.contains("missing.txt")) << output.toStdString();
    EXPECT_FALSE(output.contains("kelo")) << output.toStdString();
}

// Without a user, a file of the command line that is refused fails the run.
TEST_F(Program, AFailingCommandLineEndsAHeadlessRun)
{
    // No other program runs in this test, so the failure can only come from this start's own
    // handling of the file.
    QProcess* missing = Launch({QString::fromStdString(runtime_.File("no-such-file.txt"))},
                               {"VANTARIS_TEST_HEADLESS=1"});
    EXPECT_EQ(Finish(missing), 1);
    EXPECT_TRUE(QString::fromUtf8(missing->readAllStandardError()).contains("File not found error."));
}

// With a user, a refused file of the command line is said, the files after
// it are opened, and the program goes on running.
TEST_F(Program, ARefusedCommandLineFileIsSaidAndTheProgramGoesOn)
{
    const std::string good = runtime_.File("good.txt");
    std::ofstream(good) << "x";
    // The refused file comes first on purpose: the good one is reached only if the refusal does
    // not stop the rest of the list.
    QProcess* program = Launch({QString::fromStdString(runtime_.File("no-such-file.txt")), QString::fromStdString(good)});
    QString output;
    EXPECT_TRUE(WaitForOutput(program, "started", &output)) << output.toStdString();
    // Checked without another wait: files of the command line are expected to be opened before
    // "started" is printed, unlike files handed over during start-up.
    EXPECT_TRUE(output.contains(QString::fromStdString("opened: " + good))) << output.toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
    QString said;
    // The message goes to standard error, which WaitForOutput does not read. qWaitFor repeats the
    // check while running the event loop, so the data keeps coming in.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        said += QString::fromUtf8(program->readAllStandardError());
        return said.contains("message: File not found error.");
    }, 20000)) << said.toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(Program, ShutDownKeepsRecentFilesAndPlacement)
{
    const std::string file = runtime_.Write("doc.txt", "d");
    // The program has to quit by itself here, because the kill in TearDown would give it no chance
    // to save anything.
    QProcess* first = Launch({QString::fromStdString(file)}, {"VANTARIS_TEST_QUIT_AFTER_MS=500"});
    EXPECT_EQ(Finish(first), 0) << first->readAllStandardError().toStdString();
    // The path follows from the XDG_CONFIG_HOME that Launch sets. It is read only after Finish,
    // when the program can no longer write to it.
    std::ifstream stored(runtime_.File("config") + "/Kelo/Vantaris/Settings.txt");
    std::stringstream text;
    text << stored.rdbuf();
    EXPECT_NE(text.str().find("RecentFiles"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(file), std::string::npos);
    EXPECT_NE(text.str().find("Framework"), std::string::npos);
    EXPECT_NE(text.str().find("Window"), std::string::npos);
}

// Settings that cannot be saved at quit (a read-only settings file, a full
// disk) are said once, naming the file and the system's reason, as every
// other failed save is; the file stays as it was.
TEST_F(Program, SettingsThatCannotBeSavedAtQuitAreSaid)
{
    const std::string settings = runtime_.File("config") + "/Kelo/Vantaris/Settings.txt";
    // This ordinary run creates the settings file that the cases below try to replace.
    QProcess* first = Launch({}, {"VANTARIS_TEST_QUIT_AFTER_MS=300"});
    ASSERT_EQ(Finish(first), 0);
    ASSERT_TRUE(std::filesystem::exists(settings));
    // A file-size limit fails the write as a full disk does: 64 bytes fail
    // the settings and leave the machine settings' short file, 1 byte fails
    // both, and the file named is still the one whose change was lost.
    const struct {
        const char* what;
        bool readOnly;
        int full;  // the file-size limit in bytes, 0 for none
        // The message expected on standard error, or null when the save must succeed without one.
        const char* said;
    } cases[] = {
        {"read-only", true, 0, "message: Settings.txt could not be written: Permission denied."},
        {"full", false, 64, "message: Settings.txt could not be written: File too large."},
        {"full for the machine settings too", false, 1,
         "message: Settings.txt could not be written: File too large."},
        {"writable", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ifstream before(settings);
        std::stringstream kept;
        kept << before.rdbuf();
        // Set anew for each case, so the "full" cases after the read-only one have a writable file
        // again and can fail through the size limit alone.
        std::filesystem::permissions(settings, c.readOnly ? std::filesystem::perms(0444) : std::filesystem::perms(0644));
        QProcess* run = nullptr;
        {
            // The limit is in force while the child is launched and runs, and is lifted at the end
            // of the block, before the test goes on. With 0 the pointer stays empty and no limit
            // applies.
            std::unique_ptr<FileSizeLimit> limit(c.full > 0 ? new FileSizeLimit(c.full) : nullptr);
            run = Launch({}, {"VANTARIS_TEST_QUIT_AFTER_MS=300"});
            EXPECT_EQ(Finish(run), 0);
        }
        const std::string errors = run->readAllStandardError().toStdString();
        const std::string key = "could not be written";
        size_t said = 0;
        // Counts the occurrences by searching again one character after each hit, since a message
        // said twice is as wrong as one left out.
        for (size_t at = errors.find(key); at != std::string::npos; at = errors.find(key, at + 1)) ++said;
        if (c.said == nullptr) {
            EXPECT_EQ(said, 0u) << errors;
            // The writable case may rewrite the file, so the comparison with the kept text below
            // does not apply to it.
            continue;
        }
        EXPECT_EQ(said, 1u) << errors;
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        EXPECT_NE(errors.find(settings), std::string::npos) << errors;
        // With the 1-byte limit the machine settings fail too, yet their path must not appear in
        // place of the user's settings.
        EXPECT_EQ(errors.find("/Machine/"), std::string::npos) << errors;
        std::ifstream after(settings);
        std::stringstream now;
        now << after.rdbuf();
        EXPECT_EQ(now.str(), kept.str());
    }
}

// The settings' folder cannot be made (a file stands where it belongs): the
// quit says which file could not be written and why, as for a read-only file.
TEST_F(Program, SettingsWhoseFolderCannotBeMadeAreSaidWithTheirFile)
{
    const std::string folder = runtime_.File("config") + "/Kelo";
    // No program has run in this test yet, so the config folder does not exist and must be made
    // before a plain file can take the place of its "Kelo" subfolder.
    std::filesystem::create_directories(runtime_.File("config"));
    std::ofstream(folder) << "a file";
    QProcess* run = Launch({}, {"VANTARIS_TEST_QUIT_AFTER_MS=300"});
    EXPECT_EQ(Finish(run), 0);
    const std::string errors = run->readAllStandardError().toStdString();
    EXPECT_NE(errors.find("message: Settings.txt could not be written: Not a directory."), std::string::npos)
        << errors;
    // The message itself gives just the file's name; the full path is expected elsewhere in the
    // error output.
    EXPECT_NE(errors.find(folder + "/Vantaris/Settings.txt"), std::string::npos) << errors;
    std::filesystem::remove(folder);
}

TEST_F(Program, TheRunningProgramReadsProfileTargets)
{
    // Two data rows stand between BEGIN_DATA and END_DATA, which is where the 2 in the expected
    // "dataset: 0 2" comes from.
    const std::string target =
        "BEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n1 95 0 -2\r\n"
        "2 48 74 -3\r\nEND_DATA\r\n";
    // The text of an ICC text tag ends with a zero byte, added here by U8(0).
    const std::vector<uint8_t> tag = BigEndianBytes().Type("text").Text(target).U8(0).Bytes();
    const std::vector<uint8_t> profile = BuildProfile({{IccSig("targ"), tag}});
    const std::string path = runtime_.Write("target.icc", std::string(profile.begin(), profile.end()));
    QProcess* first =
        Launch({}, {"VANTARIS_TEST_LOAD_DATASET=" + QString::fromStdString(path), "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "dataset: 0 2", &output)) << output.toStdString();
    EXPECT_EQ(Finish(first), 0);
}

TEST_F(Program, StartUpRegistersTheChartExport)
{
    QProcess* first = Launch({}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "component: PDFExport", &output)) << output.toStdString();
    // Works whichever component is listed first, because the output read by the wait above is
    // searched as well.
    EXPECT_TRUE(WaitForOutput(first, "component: LTICCProfileTrafo.1", &output)) << output.toStdString();
    EXPECT_EQ(Finish(first), 0);
}

} // namespace

// The program lists the filter classes whose constructors it binds.
TEST_F(Program, StartUpListsTheBoundAppearanceFilters)
{
    QProcess* first = Launch({}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "filter: TCIECAM97PI", &output)) << output.toStdString();
    EXPECT_TRUE(output.contains("filter: TColorAppearanceDialog\n")) << output.toStdString();
    // A class without a bound constructor is not listed.
    InstallFilterBindings();
    int32_t rows = 0;
    // The bindings were installed in the test process just above, separately from the launched
    // program, so that the registry can be asked here which classes have a constructor. Rows that
    // have one are skipped; the others must be absent from the program's list.
    const FilterRegistryRow* row = FilterRegistryRows(&rows);
    for (int32_t i = 0; i < rows; ++i) {
        if (FilterRegistryConstructor(row[i].command) != nullptr) continue;
        EXPECT_FALSE(output.contains(QString("filter: ") + row[i].className + "\n")) << row[i].className;
    }
    EXPECT_EQ(Finish(first), 0);
}

// The colorimetric filter classes are bound in the running program.
TEST_F(Program, StartUpListsTheBoundColorimetricFilters)
{
    QProcess* first = Launch({}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "filter: TMatrixTrafo", &output)) << output.toStdString();
    // The prefix and the newline fix both ends of a name, so "TMatrixTrafo" is not satisfied by
    // the line for "TCIEMatrixTrafo" and each class must have a line of its own.
    for (const char* name : {"TRelativeCIEDialog", "TCIEBlackWhiteTrafo", "TMatrixTrafo", "TCIEMatrixTrafo",
                             "TEditColorPI", "TCalcPI", "TCCIECorrDialog"})
        EXPECT_TRUE(output.contains(QString("filter: ") + name + "\n")) << name << output.toStdString();
    EXPECT_EQ(Finish(first), 0);
}

// The multicolour filters and the optimiser are bound in the running program.
TEST_F(Program, StartUpListsTheBoundMulticolourFilters)
{
    QProcess* first = Launch({}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "filter: TOptimizerPI", &output)) << output.toStdString();
    // The class waited for is in the list again because the wait matched only the beginning of its
    // line; here the whole line is compared.
    for (const char* name :
         {"TOptimizerPI", "TMCSeparationPI", "TMultiColor2CIEPI", "TCheckSmoothnessPI", "TCheckSensitivityPI"})
        EXPECT_TRUE(output.contains(QString("filter: ") + name + "\n")) << name << output.toStdString();
    EXPECT_EQ(Finish(first), 0);
}

// The patch tools and the scripted filter are bound in the running program.
TEST_F(Program, StartUpListsTheBoundPatchTools)
{
    QProcess* first = Launch({}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "filter: TLUAFilter", &output)) << output.toStdString();
    // As in the tests above, the wait finds one class and this loop then looks for the complete
    // line of each.
    for (const char* name : {"TChaotifyPI", "TChangeTypePI", "TSwapRowColumnPI", "TMirrorColumnsPI", "TCSearchPI",
                             "TCSubsetPI", "TDeleteNearPatchesPI", "TLUAFilter"})
        EXPECT_TRUE(output.contains(QString("filter: ") + name + "\n")) << name << output.toStdString();
    EXPECT_EQ(Finish(first), 0);
}

// The strip definition filter is bound in the running program.
TEST_F(Program, StartUpListsTheStripDefinition)
{
    QProcess* first = Launch({}, {"VANTARIS_TEST_COMPONENTS=1", "VANTARIS_TEST_QUIT_AFTER_MS=200"});
    QString output;
    EXPECT_TRUE(WaitForOutput(first, "filter: TDefineStripsPI", &output)) << output.toStdString();
    EXPECT_EQ(Finish(first), 0);
}

// The developers' switch of the table engine: the engine's bare status for
// a pair it refuses, a refused separation method, a missing profile and a
// CMYK pair it builds.
TEST_F(Program, TheTableEngineSwitchPrintsItsStatus)
{
    const std::string gs = "/usr/share/color/icc/ghostscript/";
    // Builds the text file the switch reads. The extra part goes in as it is, so it must bring its
    // own line end. All cases share one output path, since only the printed status is compared.
    auto block = [&](const std::string& source, const std::string& extra) {
        return "Source = \"" + source + "\"\nDestination = \"" + gs + "default_cmyk.icc\"\nIntent = 1\n" + extra +
               "Input = \"/usr/share/color/icc/FOGRA39L.ti3\"\nOutput = \"" + runtime_.File("out.ti3") + "\"\n";
    };
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"lab.txt", block(gs + "lab.icc", ""), "tableengine: 3\n"},
        {"method3.txt", block(gs + "default_cmyk.icc", "SeparationMethod = 3\n"), "tableengine: 2002\n"},
        {"missing.txt", block(gs + "missing.icc", ""), "tableengine: 5001\n"},
        {"cmyk.txt", block(gs + "default_cmyk.icc", ""), "tableengine: 0\n"},
    };
    for (const auto& c : cases) {
        const std::string path = runtime_.Write(c.name, c.text);
        // Each case gets a program of its own, as the file is named in the environment at launch.
        // The newline in the expected text keeps status 3 from matching a longer number that
        // begins with 3.
        QProcess* process = Launch({}, {"VANTARIS_TEST_TABLE_ENGINE=" + QString::fromStdString(path),
                                        "VANTARIS_TEST_QUIT_AFTER_MS=200"});
        QString output;
        EXPECT_TRUE(WaitForOutput(process, c.expected, &output)) << c.name << output.toStdString();
        // A refused pair shows in the printed status only; the program itself still ends with 0.
        EXPECT_EQ(Finish(process), 0);
    }
}

namespace {

// The loader hands out the set as a raw pointer that has to go back through DataSetFree, not
// through delete.
struct ProcessSetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using CmykSet = std::unique_ptr<ColorDataSet, ProcessSetFree>;

// A failed load is recorded but does not stop the test, and the result may then be empty, so
// callers check it before use.
CmykSet LoadCmyk(const std::string& path)
{
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetLoadDeviceFile(path.c_str(), kColorCMYK, true, false, &set), kStatusOk) << path;
    return CmykSet(set);
}

// An empty path stands for the built-in Lab profile, which has a D50 white when given none. The
// profiles can be closed at once because an lcms transform does not need them after it is made.
// The caller deletes the transform.
cmsHTRANSFORM LcmsTransform(const std::string& from, cmsUInt32Number fromFormat, const std::string& to,
                            cmsUInt32Number toFormat)
{
    cmsHPROFILE a = from.empty() ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromFile(from.c_str(), "r");
    cmsHPROFILE b = to.empty() ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromFile(to.c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(a, fromFormat, b, toFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return t;
}

}  // namespace

// FOGRA39L's CMYK set through an optimised link from the FOGRA39 profile to
// default_cmyk.icc: the printed colours are the source's where the
// destination can print them, K-only patches stay K-only, and a profile
// linked to itself gives the set back.
TEST_F(Program, TheTableEngineLinksFogra39LsSet)
{
#ifndef VANTARIS_FOGRA39_PROFILE
    GTEST_SKIP() << "no FOGRA39 profile";
#else
    const std::string fogra = VANTARIS_FOGRA39_PROFILE, input = "/usr/share/color/icc/FOGRA39L.ti3";
    const std::string defaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    if (!std::filesystem::exists(input) || !std::filesystem::exists(fogra)) GTEST_SKIP() << "no FOGRA39 data";
    // Runs one link in a program of its own and loads the set it wrote. The name goes into both
    // the settings file and the output file, so the two runs do not overwrite each other's
    // results.
    auto run = [&](const std::string& name, const std::string& destination) {
        const std::string text = "Source = \"" + fogra + "\"\nDestination = \"" + destination +
                                 "\"\nIntent = 1\nInput = \"" + input + "\"\nOutput = \"" +
                                 runtime_.File(name + ".ti3") + "\"\n";
        const std::string path = runtime_.Write(name + ".txt", text);
        QProcess* process = Launch({}, {"VANTARIS_TEST_TABLE_ENGINE=" + QString::fromStdString(path),
                                        "VANTARIS_TEST_QUIT_AFTER_MS=200"});
        QString output;
        EXPECT_TRUE(WaitForOutput(process, "tableengine: 0\n", &output)) << name << output.toStdString();
        EXPECT_EQ(Finish(process), 0);
        return LoadCmyk(runtime_.File(name + ".ti3"));
    };
    const CmykSet source = LoadCmyk(input);
    const CmykSet linked = run("linked", defaultCmyk);
    const CmykSet same = run("same", fogra);
    ASSERT_TRUE(source && linked && same);
    // Patches are compared by index below, so the counts have to agree before anything is read.
    ASSERT_EQ(linked->patchCount, source->patchCount);
    ASSERT_EQ(same->patchCount, source->patchCount);

    // sourceLab gives the colour a patch has in the source, destinationLab the colour given ink
    // values print in the destination, and destinationDevice the inks lcms itself would choose for
    // a colour. The last serves only to judge what the destination can print.
    cmsHTRANSFORM sourceLab = LcmsTransform(fogra, TYPE_CMYK_DBL, "", TYPE_Lab_DBL);
    cmsHTRANSFORM destinationLab = LcmsTransform(defaultCmyk, TYPE_CMYK_DBL, "", TYPE_Lab_DBL);
    cmsHTRANSFORM destinationDevice = LcmsTransform("", TYPE_Lab_DBL, defaultCmyk, TYPE_CMYK_DBL);
    double sum = 0, worst = 0;
    int inside = 0, kOnly = 0;
    for (int i = 0; i < source->patchCount; ++i) {
        // The values lie patch after patch in one array: with four channels, patch 2 begins at
        // value 8. The factors are widened before multiplying so that the product is not formed in
        // int.
        const double* in = &source->values[size_t(i) * size_t(source->channelCount)];
        const double* out = &linked->values[size_t(i) * size_t(linked->channelCount)];
        const double* back = &same->values[size_t(i) * size_t(same->channelCount)];
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(back[c], in[c], 0.005) << i << " " << c;
        // Patches with black ink and no other; bare paper is left out by in[3] > 0. The link must
        // keep the other three inks at exactly 0, without a tolerance.
        if (in[0] == 0 && in[1] == 0 && in[2] == 0 && in[3] > 0) {
            ++kOnly;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], 0) << i;
        }
        cmsCIELab target, printed, roundTrip;
        cmsDoTransform(sourceLab, in, &target, 1);
        double device[4];
        cmsDoTransform(destinationDevice, &target, device, 1);
        cmsDoTransform(destinationLab, device, &roundTrip, 1);
        // The target goes to destination inks and back. If it returns more than 1 dE00 away, the
        // destination cannot print it and the patch is left out of the colour statistics. The
        // checks above have already been made for it, so they cover the whole set.
        if (cmsCIE2000DeltaE(&target, &roundTrip, 1, 1, 1) > 1) continue;
        // The linked inks are turned into the colour they print, which is then compared with the
        // colour the source patch had.
        cmsDoTransform(destinationLab, out, &printed, 1);
        const double d = cmsCIE2000DeltaE(&target, &printed, 1, 1, 1);
        sum += d;
        worst = std::max(worst, d);
        ++inside;
    }
    cmsDeleteTransform(sourceLab);
    cmsDeleteTransform(destinationLab);
    cmsDeleteTransform(destinationDevice);
    // The divisor is at least 1, so the summary can be printed even when no patch was counted.
    std::printf("FOGRA39L through the FOGRA39 -> default_cmyk link: dE00 mean %.3f max %.3f over %d patches inside "
                "default_cmyk; %d K-only patches\n",
                sum / std::max(inside, 1), worst, inside, kOnly);
    EXPECT_GT(kOnly, 10);
    // These minimum counts keep the mean and the maximum from passing on a handful of patches.
    // With none inside, 0 / 0 is not a number and the check of the mean fails as well.
    EXPECT_GT(inside, 800);
    EXPECT_LE(sum / inside, 1.0);
    EXPECT_LE(worst, 4.0);
#endif
}
