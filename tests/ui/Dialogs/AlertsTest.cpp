// The message box's answers, the error alert's texts and online help.
#include "tests/ui/UiTestSupport.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/StatusDetail.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Alerts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

std::vector<std::string> g_opened;
StatusCode RecordHelp(const std::string& path, const std::string&)
{
    g_opened.push_back(path);
    return kStatusOk;
}

// The help folder lies beside the test program, which other copies of this
// program and the other suites built beside it share while they run: the
// holder of this lock alone creates, reads and removes it.
class ProgramFolderLock {
public:
    explicit ProgramFolderLock(const std::filesystem::path& file)
        : descriptor_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (descriptor_ >= 0) flock(descriptor_, LOCK_EX);
    }
    ~ProgramFolderLock()
    {
        if (descriptor_ >= 0) close(descriptor_);
    }
    ProgramFolderLock(const ProgramFolderLock&) = delete;
    ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

private:
    int descriptor_;
};

} // namespace

TEST(Alerts, MessageBoxAnswersByButton)
{
    MessageBoxRecorder boxes;
    const struct {
        UiButton button;
        StatusCode answer;
    } cases[] = {{UiButton::Yes, 0}, {UiButton::No, 20001}, {UiButton::Cancel, 20002}, {UiButton::Ok, 0}};
    for (const auto& c : cases) {
        boxes.answer = c.button;
        EXPECT_EQ(UiMessageBox("Sure?", 3, "Question", nullptr, 0, 0), c.answer);
    }
    UiMessageBox("x", 4, nullptr, nullptr, 0, 2);
    EXPECT_EQ(boxes.shown.back().defaultButton, 3);
    UiMessageBox("x", 2, nullptr, nullptr, 0, 2);
    EXPECT_EQ(boxes.shown.back().defaultButton, 2);
    UiSetAppTitle("Lab");
    UiMessageBox("x", 1, nullptr, nullptr, 0, 0);
    EXPECT_EQ(boxes.shown.back().caption, "Lab");
    EXPECT_TRUE(boxes.shown.back().applicationModal);
    UiSetAppTitle(nullptr);
}

TEST(Alerts, ErrorTexts)
{
    MessageBoxRecorder boxes;
    UiShowError(kStatusFileFormat, nullptr);
    UiShowError(-5, nullptr);
    UiShowError(31111, nullptr);
    EXPECT_EQ(UiShowError(kStatusCancelled, nullptr), kStatusOk);
    EXPECT_EQ(UiShowError(0, nullptr), kStatusOk);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "Error in file format. (Error 20203)");
    EXPECT_EQ(boxes.shown[0].kind, 1);
    EXPECT_EQ(boxes.shown[1].text, "System error: -5");
    EXPECT_EQ(boxes.shown[2].text, "Unknown error: 31111");
}

TEST(Alerts, StatusesWithInternalNamesAreShownInWords)
{
    MessageBoxRecorder boxes;
    const struct {
        StatusCode status;
        const char* shown;
    } cases[] = {
        {kStatusFileReadFailed, "The file could not be read. (Error 3003)"},
        {5041, "The device colour space of the display profile is not supported. (Error 5041)"},
        {5012, "The size of the ICC profile is not valid. (Error 5012)"},
        {kStatusMathDivZero, "Math error: division by zero. (Error 20113)"},
    };
    for (const auto& c : cases) {
        UiShowError(c.status, nullptr);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().text, c.shown);
    }
}

// The headless status line and the alert read a status in the same words.
TEST(Alerts, StatusWordsAreTheAlertsText)
{
    const struct {
        StatusCode status;
        bool known;
        const char* words;
        const char* message;
    } cases[] = {
        {kStatusFileCannotOpen, true, "The file cannot be opened!", "The file cannot be opened! (Error 20204)"},
        {5012, true, "The size of the ICC profile is not valid.", "The size of the ICC profile is not valid. (Error 5012)"},
        {31111, false, "", "Unknown error: 31111"},
        {-5, false, "", "System error: -5"},
    };
    for (const auto& c : cases) {
        std::string words = "stale";
        EXPECT_EQ(UiStatusWords(c.status, &words), c.known) << c.status;
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(UiStatusMessage(c.status), c.message);
    }
}

// A status text longer than an alert's room is cut after a whole word and
// keeps its closing advice; one that fits is shown whole.
TEST(Alerts, LongStatusTextsAreShortenedAtAWordWithTheAdviceKept)
{
    const std::string advice = "Write it again with the norm stated.";
    const std::string head = "The values go far beyond what a reflectance holds, and nothing in the file says which "
                             "scale they were written in, so they cannot be read.";
    const struct {
        std::string text;
        size_t limit;
        std::string shortened;
    } cases[] = {
        {"Short enough.", 255, "Short enough."},
        {head + " " + advice, 90, "The values go far beyond what a reflectance holds... " + advice},
        // Advice that leaves no room for the explanation is not kept apart.
        {head + " " + advice, 60, "The values go far beyond what a reflectance holds, and..."},
        {"Onewordwithoutanyblankatall", 10, "Oneword..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.limit));
        const std::string shortened = UiShortenedAlertText(c.text, c.limit);
        EXPECT_EQ(shortened, c.shortened);
        EXPECT_LE(shortened.size(), c.limit);
    }
    // The longest status text of the tables keeps its advice.
    std::string words;
    ASSERT_TRUE(UiStatusWords(kStatusSpectraInPercent, &words));
    EXPECT_LE(words.size(), kUiAlertStatusTextLimit);
    const std::string full = LangGetString(kStatusSpectraInPercent);
    ASSERT_GT(full.size(), kUiAlertStatusTextLimit);
    const std::string ending = "needs SPECTRAL_NORM 100.";
    EXPECT_EQ(words.substr(words.size() - ending.size()), ending) << words;
    const size_t cut = words.find("...");
    ASSERT_NE(cut, std::string::npos) << words;
    EXPECT_EQ(full.compare(0, cut, words, 0, cut), 0) << words;
    EXPECT_EQ(full[cut], ' ') << words;
}

// An operation on a file (a script run, say) that failed on another file
// inside it with the same status notes that one; otherwise its own. Either
// way the note reaches the scope around the operation, which names it.
TEST(Alerts, AFailureInsideAnOperationNamesTheFileThatFailed)
{
    MessageBoxRecorder boxes;
    const struct {
        StatusCode inside;  // noted by the operation for "/data/inner.txt"
        StatusCode answered;
        const char* named;
    } cases[] = {
        {kStatusFileCannotOpen, kStatusFileCannotOpen, "/data/inner.txt"},
        {kStatusFileFormat, kStatusFileCannotOpen, "/data/script.kelo"},
        {kStatusOk, kStatusFileFormat, "/data/script.kelo"},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        UiFileErrorScope scope;
        const StatusCode status = UiNoteFileErrorOf("/data/script.kelo", [&c] {
            UiNoteFileError(c.inside, "/data/inner.txt");
            return c.answered;
        });
        EXPECT_EQ(status, c.answered);
        EXPECT_EQ(UiNotedFileError(c.answered), c.named);
        UiShowError(status, nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, UiStatusMessage(c.answered) + "\n" + c.named);
    }
    // Success notes nothing.
    UiFileErrorScope scope;
    EXPECT_EQ(UiNoteFileErrorOf("/data/script.kelo", [] { return StatusCode{kStatusOk}; }), kStatusOk);
    EXPECT_EQ(UiNotedFileError(kStatusOk), "");
}

TEST(Alerts, FileErrorsNameTheFileBelowTheText)
{
    MessageBoxRecorder boxes;
    const struct {
        StatusCode status;
        const char* path;
        const char* text;
    } cases[] = {
        {kStatusFileFormat, "/data/FOGRA39L.ti3", "Error in file format. (Error 20203)\n/data/FOGRA39L.ti3"},
        {kStatusFileFormat, "", "Error in file format. (Error 20203)"},
        {kStatusFileFormat, nullptr, "Error in file format. (Error 20203)"},
        {-5, "/data/a.txt", "System error: -5\n/data/a.txt"},
        {31111, "/data/a.txt", "Unknown error: 31111\n/data/a.txt"},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        UiShowFileError(c.status, c.path, nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
    }
    // A later alert without a file names none.
    UiShowError(kStatusFileFormat, nullptr);
    EXPECT_EQ(boxes.shown.back().text, "Error in file format. (Error 20203)");
    boxes.shown.clear();
    EXPECT_EQ(UiShowFileError(kStatusCancelled, "/data/a.txt", nullptr), kStatusOk);
    EXPECT_TRUE(boxes.shown.empty());
}

// The words noted with a refusal (the value refused, and why) stand below
// the status's text and above the file, once; a note of another status, or
// one from before the command began, is never shown with a failure.
TEST(Alerts, ARefusalsDetailStandsBelowItsText)
{
    MessageBoxRecorder boxes;
    const std::string words = "Patch 2 (A2), Lab 1e+30 0 0, is no colour: why.";
    StatusNoteDetail(kStatusFileFormat, words);
    UiShowFileError(kStatusFileFormat, "/data/absurd.txt", nullptr);
    UiShowError(kStatusFileFormat, nullptr);
    StatusNoteDetail(kStatusMathOutOfRange, words);
    UiShowError(kStatusFileFormat, nullptr);
    {
        const UiFileErrorScope command;
        UiShowError(kStatusMathOutOfRange, nullptr);
    }
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[0].text, "Error in file format. (Error 20203)\n" + words + "\n/data/absurd.txt");
    EXPECT_EQ(boxes.shown[1].text, "Error in file format. (Error 20203)");
    EXPECT_EQ(boxes.shown[2].text, "Error in file format. (Error 20203)");
    EXPECT_EQ(boxes.shown[3].text, "Math error: a value is out of range. (Error 20109)");
}

// A save that the system refused is shown with the file and the system's
// reason in place of "The file could not be written": by an alert that
// names the file, by one that names none (the command's own alert), and
// through a note on the script that ran the save. A failure of another file
// keeps its own text, and a refusal from before the command began is never
// taken for the reason of a later failure.
TEST(Alerts, ASaveRefusedByTheSystemIsShownWithItsReason)
{
    MessageBoxRecorder boxes;
    TempFolder folder;
    const std::string path = folder.Write("chart.txt", "old");
    const std::string missing = folder.File("missing/copy.txt");
    const std::string large(20000, 'n');
    const std::string tooLarge = "chart.txt could not be written: File too large. (Error 3004)\n" + path;
    const std::string noFolder = "copy.txt could not be written: No such file or directory. (Error 20204)\n" + missing;
    const struct {
        const char* name;
        std::function<StatusCode()> save;
        std::function<void(StatusCode)> show;
        std::string text;
    } cases[] = {
        {"named", [&] { return AtomicSaveBytes(missing.c_str(), "x", 1); },
         [&](StatusCode status) { UiShowFileError(status, missing.c_str(), nullptr); }, noFolder},
        {"unnamed",
         [&] {
             FileSizeLimit limit(4096);
             return AtomicSaveBytes(path.c_str(), large.data(), large.size());
         },
         [](StatusCode status) { UiShowError(status, nullptr); }, tooLarge},
        {"noted on the script",
         [&] {
             FileSizeLimit limit(4096);
             return UiNoteFileErrorOf("/data/script.kelo",
                                      [&] { return AtomicSaveBytes(path.c_str(), large.data(), large.size()); });
         },
         [](StatusCode status) { UiShowError(status, nullptr); }, tooLarge},
        {"another file",
         [&] {
             FileSizeLimit limit(4096);
             EXPECT_EQ(AtomicSaveBytes(path.c_str(), large.data(), large.size()), kStatusFileWriteFailed);
             return StatusCode{kStatusFileFormat};
         },
         [](StatusCode status) { UiShowFileError(status, "/data/a.txt", nullptr); },
         "Error in file format. (Error 20203)\n/data/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        {
            UiFileErrorScope command;
            c.show(c.save());
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(folder.Read("chart.txt"), "old");
        // The next command's failure is its own.
        UiFileErrorScope next;
        EXPECT_EQ(UiSaveFailureWords(kStatusFileWriteFailed, nullptr), "");
    }
}

TEST(Alerts, HelpWithoutTopicTextOpensNothing)
{
    g_opened.clear();
    UiHelpLauncherHook previous = UiSetHelpLauncherHook(RecordHelp);
    // Help number 1 has no message: nothing opens, whatever the folder holds.
    EXPECT_EQ(UiShowHelp(1, nullptr, nullptr), kStatusOk);
    EXPECT_TRUE(g_opened.empty());
    UiSetHelpLauncherHook(previous);
}

TEST(Alerts, HelpOpensTheStartPageOrATopicOfTheHelpFolder)
{
    char exe[1024];
    ASSERT_EQ(SysGetExeFolder(exe, sizeof exe), kStatusOk);
    const std::filesystem::path folder = std::filesystem::path(exe) / "Documentation" / "English";
    const ProgramFolderLock lock(std::filesystem::path(exe) / ".help-folder.lock");
    std::error_code ignored;
    const bool existed = std::filesystem::exists(folder / "index.html");
    g_opened.clear();
    UiHelpLauncherHook previous = UiSetHelpLauncherHook(RecordHelp);
    if (!existed) {
        // Without the start page nothing opens.
        EXPECT_EQ(UiShowHelp(0, "colours.html", nullptr), kStatusOk);
        EXPECT_TRUE(g_opened.empty());
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "index.html") << "<html></html>";
    }
    EXPECT_EQ(UiShowHelp(0, nullptr, nullptr), kStatusOk);
    EXPECT_EQ(UiShowHelp(0, "colours.html", nullptr), kStatusOk);
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[0], (folder / "index.html").string());
    EXPECT_EQ(g_opened[1], (folder / "colours.html").string());
    UiSetHelpLauncherHook(previous);
    if (!existed) std::filesystem::remove_all(std::filesystem::path(exe) / "Documentation", ignored);
}
