// File selection: the filter list, the dialog wrapper through its hook, and
// the remembered file choices.
#include "tests/ui/UiTestSupport.h"

#include "support/TempFolder.h"
#include "foundation/Resources/Languages.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/System/SysUtils.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Files/DocumentFileDialog.h"
#include "colordata/DataSet/DataSetChooseAndLoad.h"
#include "colordata/Documents/DocumentServices.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Answers file dialogs in tests: records the request, then accepts with the
// given path and filter or cancels.
struct FileDialogScript {
    static inline std::vector<UiFileDialogRequest> requests;
    static inline bool accept = true;
    static inline std::string path;
    static inline int32_t filterIndex = 0;
    static inline std::string changeFolderTo;

    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        requests.push_back(request);
        if (!changeFolderTo.empty() && chdir(changeFolderTo.c_str()) != 0) {
            return false;
        }
        answer->path = path;
        answer->filterIndex = filterIndex;
        return accept;
    }

    FileDialogScript()
    {
        requests.clear();
        accept = true;
        path.clear();
        filterIndex = 0;
        changeFolderTo.clear();
        previous = UiSetFileDialogHook(&Answer);
    }
    ~FileDialogScript() { UiSetFileDialogHook(previous); }
    UiFileDialogHook previous;
};

std::string FilterList(std::vector<int32_t> codes)
{
    char buffer[1024];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(UiBuildFileFilterList(static_cast<int32_t>(codes.size()), codes.data(), buffer, sizeof buffer), 0);
    size_t length = 0;
    while (length + 1 < sizeof buffer && !(buffer[length] == '\0' && buffer[length + 1] == '\0')) {
        ++length;
    }
    return std::string(buffer, length + 2);
}

// Calls act with the real file dialog as soon as it runs: armed right
// before the call that opens the dialog.
void OnceTheQtDialogRuns(std::function<void(QFileDialog*)> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> self = poll;
    *poll = [self, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr) {
            act(dialog);
            return;
        }
        if (const auto again = self.lock()) QTimer::singleShot(10, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// What the real file dialog shows when it opens for the types in the
// folder: the filters it offers and the files its first filter lists. The
// dialog is then cancelled.
struct ListedByQtDialog {
    QStringList filters;
    QStringList listed;
};

ListedByQtDialog ListWithQtDialog(const std::string& folder, std::vector<int32_t> codes)
{
    UiFileDialogHook previous = UiSetFileDialogHook(nullptr);
    ListedByQtDialog seen;
    OnceTheQtDialogRuns([&](QFileDialog* dialog) {
        seen.filters = dialog->nameFilters();
        // The files the first filter lists, once the folder has been read
        // (the list no longer grows).
        if (auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"))) {
            QElapsedTimer waited;
            waited.start();
            for (int steady = 0; steady < 4 && waited.elapsed() < 5000;) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                QStringList now;
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                    now << view->model()->index(row, 0, view->rootIndex()).data().toString();
                steady = !now.isEmpty() && now == seen.listed ? steady + 1 : 0;
                seen.listed = now;
            }
        }
        dialog->reject();
    });
    char path[1024] = "";
    char start[1024];
    std::snprintf(start, sizeof start, "%s", folder.c_str());
    EXPECT_EQ(UiFileDialog(path, "Open", static_cast<int32_t>(codes.size()), codes.data(), nullptr, nullptr, false,
                           start),
              kStatusCancelled);
    UiSetFileDialogHook(previous);
    seen.listed.sort();
    return seen;
}

} // namespace

TEST(FileDialogs, FilterListBytes)
{
    using namespace std::string_literals;
    const struct {
        std::vector<int32_t> codes;
        std::string bytes;
    } cases[] = {
        {{4, -1}, "ICC profiles (*.icc *.icm)\0*.icc;*.icm\0All Files (*.*)\0*.*\0\0"s},
        {{1, 24}, "PostScript Files (*.ps *.eps)\0*.ps;*.eps\0Encapsulated Postscript Files (*.ps *.eps)\0*.ps;*.eps\0\0"s},
        {{33}, LangGetString(1034) + " (*.tif *.tiff *.jpg *.jpeg, *.sct, *.png, *.gif, *.bmp)\0*.tif;*.tiff;*.jpg;*.jpeg;*.sct;*.png;*.gif;*.bmp\0\0"s},
        {{5}, "Text Files (*.txt *.text *.ti1 *.ti2 *.ti3 *.it8 *.cgats *.sp)\0"
              "*.txt;*.text;*.ti1;*.ti2;*.ti3;*.it8;*.cgats;*.sp\0\0"s},
        {{34}, "Text Files (*.txt *.text *.ti1 *.ti2 *.ti3 *.it8 *.cgats *.sp *.cxf)\0"
               "*.txt;*.text;*.ti1;*.ti2;*.ti3;*.it8;*.cgats;*.sp;*.cxf\0\0"s},
        // Types without patterns of their own list all files under their name.
        {{3, 7}, "PICT\0*.*\0DATA\0*.*\0\0"s},
        // Other codes take the table's extension; unknown ones are left out.
        {{15, 9999, 0}, "PNG Files (*.png)\0*.png\0TIFF images (*.tif *.tiff)\0*.tif;*.tiff\0\0"s},
        {{}, "\0\0"s},
    };
    for (const auto& c : cases) {
        if (c.codes.empty()) {
            char buffer[4] = "xxx";
            EXPECT_EQ(UiBuildFileFilterList(0, nullptr, buffer, sizeof buffer), 0);
            EXPECT_EQ(buffer[0], '\0');
            continue;
        }
        EXPECT_EQ(FilterList(c.codes), c.bytes) << c.codes.front();
    }
}

TEST(FileDialogs, FilterListSizeLimit)
{
    const int32_t codes[] = {4, -1};
    const size_t needed = std::strlen("ICC profiles (*.icc *.icm)") + std::strlen("*.icc;*.icm") +
                          std::strlen("All Files (*.*)") + std::strlen("*.*") + 5;
    std::vector<char> buffer(needed);
    EXPECT_EQ(UiBuildFileFilterList(2, codes, buffer.data(), needed), 0);
    EXPECT_EQ(buffer[needed - 1], '\0');
    EXPECT_EQ(buffer[needed - 2], '\0');
    EXPECT_EQ(UiBuildFileFilterList(2, codes, buffer.data(), needed - 1), kStatusIllegalArgument);
    EXPECT_EQ(UiBuildFileFilterList(2, nullptr, buffer.data(), needed), kStatusIllegalArgument);
    EXPECT_EQ(UiBuildFileFilterList(2, codes, nullptr, needed), kStatusIllegalArgument);
    char entry[256];
    EXPECT_NE(UiBuildFileFilter(entry, 9999), 0);
}

TEST(FileDialogs, OpenDialogRequestAndAnswer)
{
    FileDialogScript script;
    script.path = "/data/profiles/Print.ICM";
    script.filterIndex = 0;
    char path[1024] = "/elsewhere/old.icc";
    char folder[1024] = "/data/start";
    int32_t type = 99;
    const int32_t codes[] = {4, -1};
    ASSERT_EQ(UiFileDialog(path, "Open profile", 2, codes, &type, nullptr, false, folder), 0);
    ASSERT_EQ(script.requests.size(), 1u);
    const UiFileDialogRequest& request = script.requests[0];
    EXPECT_EQ(request.filters, (std::vector<std::string>{"ICC profiles (*.icc *.icm)", "All Files (*.*)"}));
    // A folder without trailing separator is a folder, not a file.
    EXPECT_EQ(request.folder, "/data/start/");
    EXPECT_EQ(request.fileName, "old.icc");
    // The default suffix is the file-type table's extension of the first type.
    EXPECT_EQ(request.defaultSuffix, "icm");
    EXPECT_EQ(request.title, "Open profile");
    EXPECT_FALSE(request.save);
    EXPECT_STREQ(path, "/data/profiles/Print.ICM");
    EXPECT_STREQ(folder, "/data/profiles/");
    EXPECT_EQ(type, 4);

    // The chosen filter gives the type; one outside the list gives -1.
    const struct {
        int32_t index;
        int32_t type;
    } indexes[] = {{1, -1}, {2, -1}, {-1, -1}};
    for (const auto& c : indexes) {
        script.filterIndex = c.index;
        ASSERT_EQ(UiFileDialog(path, nullptr, 2, codes, &type, nullptr, true, nullptr), 0);
        EXPECT_EQ(type, c.type) << c.index;
    }
    EXPECT_TRUE(script.requests.back().save);
    // A profile save without a folder starts in the system's profile folder
    // (the folder chosen above has gone), never in the program's.
    EXPECT_EQ(script.requests.back().folder, "/usr/share/color/icc/");
}

TEST(FileDialogs, DialogsNeverStartInTheProgramFolder)
{
    FileDialogScript script;
    script.path = "/data/out/report.txt";
    char exeFolder[1024] = {};
    ASSERT_EQ(SysGetExeFolder(exeFolder, sizeof exeFolder), kStatusOk);
    const std::string program = exeFolder;
    const std::string home = std::string(std::getenv("HOME")) + "/";
    const int32_t codes[] = {5};
    const struct {
        std::string folder;
        bool save;
        std::string start;
    } cases[] = {
        {"", true, home},
        {program, true, home},
        {program + "/", true, home},
        {program + "/Measurement Files", true, home},
        {"/data/start", true, "/data/start/"},
        // A folder that only begins with the program folder's name is another.
        {program + "-copies", true, program + "-copies/"},
        // Opening too: the program folder holds nothing of the user's.
        {"", false, home},
        {program, false, home},
        {"/data/start", false, "/data/start/"},
    };
    // The text files chosen last lie in a folder that is gone.
    char chosen[1024] = "";
    ASSERT_EQ(UiFileDialog(chosen, nullptr, 1, codes, nullptr, nullptr, true, nullptr), kStatusOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + (c.save ? " save" : " open"));
        char path[1024] = "Untitled";
        char folder[1024] = {};
        std::strcpy(folder, c.folder.c_str());
        ASSERT_EQ(UiFileDialog(path, nullptr, 1, codes, nullptr, nullptr, c.save, folder), kStatusOk);
        EXPECT_EQ(script.requests.back().folder, c.start);
        EXPECT_EQ(script.requests.back().fileName, "Untitled");
    }
}

// A chooser that knows no folder of its own (or only the program's) starts
// where a file of its kind was last chosen, whoever asked; a profile chooser
// that has none starts in the system's profile folder.
TEST(FileDialogs, UnknownFoldersStartWhereTheKindWasLastChosen)
{
    FileDialogScript script;
    TempFolder profiles, reports;
    char exeFolder[1024] = {};
    ASSERT_EQ(SysGetExeFolder(exeFolder, sizeof exeFolder), kStatusOk);
    const int32_t profile[] = {kFileTypeIccProfile, -1};
    const int32_t pdf[] = {kFileTypePdf};
    auto start = [&](const int32_t* codes, int32_t count, bool save, const char* given) {
        char path[1024] = "";
        char folder[1024] = {};
        std::strcpy(folder, given);
        script.accept = false;
        EXPECT_EQ(UiFileDialog(path, nullptr, count, codes, nullptr, nullptr, save, folder), kStatusCancelled);
        script.accept = true;
        return script.requests.back().folder;
    };
    auto choose = [&](const int32_t* codes, int32_t count, bool save, const std::string& file) {
        char path[1024] = "";
        script.path = file;
        ASSERT_EQ(UiFileDialog(path, nullptr, count, codes, nullptr, nullptr, save, nullptr), kStatusOk);
    };

    {
        TempFolder gone;
        choose(profile, 2, false, gone.File("Old.icc"));
    }
    EXPECT_EQ(start(profile, 2, false, exeFolder), "/usr/share/color/icc/");
    choose(profile, 2, false, profiles.File("Print.icc"));
    EXPECT_EQ(start(profile, 2, false, exeFolder), profiles.File(""));
    EXPECT_EQ(start(profile, 2, true, ""), profiles.File("")); // the device link's save
    choose(pdf, 1, true, reports.File("report.pdf"));
    EXPECT_EQ(start(pdf, 1, true, ""), reports.File(""));
    EXPECT_EQ(start(profile, 2, true, ""), profiles.File("")); // each kind its own
    // A folder of the chooser's own still wins.
    EXPECT_EQ(start(pdf, 1, true, "/data/start/"), "/data/start/");
}

TEST(FileDialogs, FilterTypesFollowListedEntries)
{
    FileDialogScript script;
    script.path = "/x/a.tif";
    script.filterIndex = 1;
    // The unknown code takes no place, so the second filter is all files.
    const int32_t codes[] = {9999, 0, -1};
    int32_t type = 99;
    ASSERT_EQ(UiFileDialog(nullptr, nullptr, 3, codes, &type, nullptr, false, nullptr), 0);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(script.requests[0].filters.size(), 2u);
    // Qt reads the patterns blank-separated: the commas of the display name go.
    const int32_t images[] = {33};
    script.filterIndex = 0;
    ASSERT_EQ(UiFileDialog(nullptr, nullptr, 1, images, &type, nullptr, false, nullptr), 0);
    EXPECT_EQ(script.requests.back().filters,
              (std::vector<std::string>{LangGetString(1034) + std::string(" (*.tif *.tiff *.jpg *.jpeg *.sct *.png *.gif *.bmp)")}));
    EXPECT_EQ(type, 33);
}

TEST(FileDialogs, CancelAndTooLongLeaveBuffersAlone)
{
    FileDialogScript script;
    char path[1024] = "/keep/me.txt";
    char folder[1024] = "/keep/";
    int32_t type = 7;
    const int32_t codes[] = {5};
    script.accept = false;
    script.path = "/other/file.txt";
    EXPECT_EQ(UiFileDialog(path, nullptr, 1, codes, &type, nullptr, false, folder), kStatusCancelled);
    script.accept = true;
    script.path = "/" + std::string(1023, 'a');
    EXPECT_EQ(UiFileDialog(path, nullptr, 1, codes, &type, nullptr, false, folder), kStatusBufferTooSmall);
    EXPECT_STREQ(path, "/keep/me.txt");
    EXPECT_STREQ(folder, "/keep/");
    EXPECT_EQ(type, 7);
    // A path of 1023 characters still fits.
    script.path = "/" + std::string(1022, 'a');
    EXPECT_EQ(UiFileDialog(path, nullptr, 1, codes, &type, nullptr, false, folder), 0);
    EXPECT_EQ(std::strlen(path), 1023u);
}

TEST(FileDialogs, CurrentFolderUnchanged)
{
    FileDialogScript script;
    const std::string before = std::filesystem::current_path().string();
    script.changeFolderTo = "/";
    script.path = "/tmp/x.txt";
    EXPECT_EQ(UiGetOpenFileName(nullptr, 5, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    // The single-type dialogs offer the type and all files.
    EXPECT_EQ(script.requests[0].filters.size(), 2u);
}

TEST(FileDialogs, OpenForReadingKeepsPathOnFailure)
{
    FileDialogScript script;
    TempFolder temp;
    const std::string existing = temp.File("in.txt");
    FILE* created = std::fopen(existing.c_str(), "wb");
    ASSERT_NE(created, nullptr);
    std::fclose(created);

    char path[1024] = "start.txt";
    FILE* file = nullptr;
    script.path = temp.File("missing.txt");
    EXPECT_EQ(UiOpenFileForReading(&file, path, 5, nullptr, nullptr), kStatusFileCannotOpen);
    EXPECT_EQ(file, nullptr);
    EXPECT_STREQ(path, "start.txt");
    script.path = existing;
    ASSERT_EQ(UiOpenFileForReading(&file, path, 5, nullptr, nullptr), 0);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(path, existing);
    EXPECT_EQ(UiOpenFileForReading(nullptr, path, 5, nullptr, nullptr), kStatusIllegalArgument);
}

// A save appears only once it is committed; one dropped without a commit
// leaves neither a new file nor a changed old one.
TEST(FileDialogs, CreatedFileAppearsOnlyWhenCommitted)
{
    FileDialogScript script;
    TempFolder temp;
    const std::string existing = temp.Write("in.txt", "");
    char path[1024] = "start.txt";
    script.path = temp.File("out.txt");
    {
        AtomicFile save;
        ASSERT_EQ(UiCreateFileForWriting(&save, path, "Save", 5, nullptr, nullptr), 0);
        EXPECT_EQ(path, temp.File("out.txt"));
        ASSERT_NE(save.Stream(), nullptr);
        std::fputs("partial", save.Stream());
    }
    EXPECT_FALSE(std::filesystem::exists(temp.File("out.txt")));
    script.path = existing;
    {
        AtomicFile save;
        ASSERT_EQ(UiCreateFileForWriting(&save, path, "Save", 5, nullptr, nullptr), 0);
        std::fputs("partial", save.Stream());
    }
    EXPECT_EQ(std::filesystem::file_size(existing), 0u);
    {
        AtomicFile save;
        ASSERT_EQ(UiCreateFileForWriting(&save, path, "Save", 5, nullptr, nullptr), 0);
        std::fputs("whole", save.Stream());
        EXPECT_EQ(save.Commit(), 0);
    }
    EXPECT_EQ(temp.Read("in.txt"), "whole");
    EXPECT_EQ(UiCreateFileForWriting(nullptr, path, "Save", 5, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(temp.EntryCount(), 1u);
}

TEST(FileDialogs, RememberedChoiceCommitAndRevert)
{
    FileDialogScript script;
    PropertyList* prefs = PListCreate();
    ASSERT_NE(prefs, nullptr);
    TSelectDstSrcFileDialog choice;
    choice.Setup("/a/first.txt", "Export", 0, 5, nullptr, "/a", "Export", prefs);
    EXPECT_STREQ(choice.GetPath(), "/a/first.txt");
    EXPECT_STREQ(choice.GetFileName(), "first.txt");

    script.path = "/b/second.txt";
    ASSERT_EQ(choice.ChooseSaveFile(nullptr), 0);
    EXPECT_EQ(script.requests.back().fileName, "first.txt");
    EXPECT_STREQ(choice.GetPath(), "/b/second.txt");
    EXPECT_STREQ(choice.GetFolder(), "/b/");
    EXPECT_STREQ(choice.GetSavedPath(), "/a/first.txt");
    EXPECT_STREQ(PListGetString(prefs, "ExportFile", ""), "/b/second.txt");
    EXPECT_STREQ(PListGetString(prefs, "ExportFolder", ""), "/b/");

    // Cancel after a new name: the working path is the current one again.
    script.accept = false;
    EXPECT_EQ(choice.ChooseSaveFileAs("/c/third.txt"), kStatusCancelled);
    EXPECT_EQ(script.requests.back().fileName, "third.txt");
    EXPECT_STREQ(choice.GetWorkingPath(), "/b/second.txt");
    EXPECT_STREQ(choice.GetPath(), "/b/second.txt");

    choice.Revert();
    EXPECT_STREQ(choice.GetPath(), "/a/first.txt");
    EXPECT_STREQ(choice.GetFolder(), "/a");

    // A new choice on the same key starts from the stored one.
    TSelectFileBase again;
    again.Setup(nullptr, nullptr, nullptr, "/z", "Export", prefs);
    EXPECT_STREQ(again.GetPath(), "/b/second.txt");
    EXPECT_STREQ(again.GetFolder(), "/b/");
    PListFree(prefs, true);
}

TEST(FileDialogs, SaveAsTypes)
{
    FileDialogScript script;
    TSelectSaveAsDialog choice;
    const int32_t types[] = {0, 2, 15};
    choice.Setup("/img/picture.tif", nullptr, 3, types, 0, nullptr, "/img", nullptr, nullptr);
    EXPECT_EQ(choice.GetType(), 0);

    script.path = "/img/picture.jpg";
    script.filterIndex = 1;
    ASSERT_EQ(choice.Choose(), 0);
    // The offered name loses its extension; the chosen filter gives the type.
    EXPECT_EQ(script.requests.back().fileName, "picture");
    EXPECT_EQ(script.requests.back().filters.size(), 3u);
    EXPECT_EQ(choice.GetType(), 2);

    script.accept = false;
    EXPECT_EQ(choice.Choose(), kStatusCancelled);
    EXPECT_EQ(choice.GetType(), 2);
    EXPECT_STREQ(choice.GetWorkingPath(), "/img/picture.jpg");

    // The current type among the new codes stays; force replaces it.
    const int32_t others[] = {2, 4};
    choice.SetTypeList(2, others, 4, false);
    EXPECT_EQ(choice.GetType(), 2);
    choice.SetTypeList(2, others, 4, true);
    EXPECT_EQ(choice.GetType(), 4);
    const int32_t none[] = {5};
    choice.SetTypeList(1, none, 5, false);
    EXPECT_EQ(choice.GetType(), 5);

    choice.Revert();
    EXPECT_EQ(choice.GetType(), 0);
    EXPECT_STREQ(choice.GetPath(), "/img/picture.tif");
}

// A type list names each type once, however often it is given; a name keeps
// its extension on request when the extension is one of the first type's
// (any case), and loses any other.
TEST(FileDialogs, SaveAsTypesOnceAndTheOwnExtensionKept)
{
    FileDialogScript script;
    script.accept = false;
    TSelectSaveAsDialog choice;
    const int32_t repeated[] = {0, 0, 0, 0};
    choice.Setup("/img/picture.tif", nullptr, 4, repeated, 0, nullptr, "/img", nullptr, nullptr);
    EXPECT_EQ(choice.Choose(), kStatusCancelled);
    EXPECT_EQ(script.requests.back().filters.size(), 1u);
    const int32_t mixed[] = {5, 32, 5, 0, 32};
    choice.SetTypeList(5, mixed, 5, true);
    EXPECT_EQ(choice.Choose(), kStatusCancelled);
    const std::vector<std::string> offered = script.requests.back().filters;
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].rfind(LangGetString(1006), 0), 0u) << offered[0];
    EXPECT_EQ(offered[1].rfind(LangGetString(1033), 0), 0u) << offered[1];
    EXPECT_EQ(offered[2].rfind(LangGetString(1001), 0), 0u) << offered[2];

    const struct {
        const char* name;
        bool keep;
        const char* proposed;
    } names[] = {
        {"/d/t1.ti3", true, "t1.ti3"},  {"/d/T1.TI3", true, "T1.TI3"},     {"/d/t1.txt", true, "t1.txt"},
        {"/d/t1.tif", true, "t1"},      {"/d/t1.ti3", false, "t1"},        {"/d/my.charts/t1", true, "t1"},
        {"/d/Untitled", true, "Untitled"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        choice.SetPath(n.name);
        EXPECT_EQ(n.keep ? choice.ChooseKeepingExtension() : choice.Choose(), kStatusCancelled);
        EXPECT_EQ(script.requests.back().fileName, n.proposed);
    }
}

// The name of the file a content lives in, kept as it is, is the file
// written when the user takes it, in the real dialog: whatever its
// extension, none added to a name without one. A name whose extension is
// only kept when it is the first type's takes that type's extension when it
// has none.
TEST(FileDialogs, QtSaveDialogWritesTheNameKeptAsItIs)
{
    TempFolder temp;
    UiFileDialogHook previous = UiSetFileDialogHook(nullptr);
    const struct {
        const char* name;
        bool asItIs;  // else its extension kept only when it is the first type's
        const char* proposed;
        const char* written;
    } cases[] = {
        {"meas.dat", true, "meas.dat", "meas.dat"},   {"ref.cie", true, "ref.cie", "ref.cie"},
        {"meas", true, "meas", "meas"},               {"T1.TI3", true, "T1.TI3", "T1.TI3"},
        {"Untitled", false, "Untitled", "Untitled.txt"}, {"meas.dat", false, "meas", "meas.txt"},
    };
    const int32_t types[] = {5, 32, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.asItIs ? " as it is" : ""));
        TSelectSaveAsDialog choice;
        choice.Setup(temp.File(c.name).c_str(), "Save", 3, types, 5, nullptr, temp.File("").c_str(), nullptr,
                     nullptr);
        QString shown;
        OnceTheQtDialogRuns([&](QFileDialog* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) shown = name->text();
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_EQ(c.asItIs ? choice.ChooseKeepingName() : choice.ChooseKeepingExtension(), kStatusOk);
        EXPECT_EQ(shown.toStdString(), c.proposed);
        EXPECT_STREQ(choice.GetPath(), temp.File(c.written).c_str());
        EXPECT_EQ(choice.GetType(), 5);
    }
    UiSetFileDialogHook(previous);
}

TEST(FileDialogs, QtDialogOffersFiltersAndAnswers)
{
    TempFolder temp;
    for (const char* name : {"PROFILE.ICM", "notes.txt"}) {
        FILE* file = std::fopen(temp.File(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    UiFileDialogHook previous = UiSetFileDialogHook(nullptr);
    QStringList filters;
    QString directory;
    // Answers the dialog once it runs: the second filter and the profile.
    OnceTheQtDialogRuns([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        directory = dialog->directory().absolutePath();
        dialog->selectNameFilter(filters.value(1));
        dialog->selectFile(QString::fromStdString(temp.File("PROFILE.ICM")));
        static_cast<QDialog*>(dialog)->accept();
    });
    char path[1024] = "";
    char folder[1024];
    std::snprintf(folder, sizeof folder, "%s", temp.File("").c_str());
    folder[std::strlen(folder) - 1] = '\0';
    int32_t type = 99;
    const int32_t codes[] = {4, -1};
    ASSERT_EQ(UiFileDialog(path, "Open", 2, codes, &type, nullptr, false, folder), 0);
    EXPECT_EQ(filters, (QStringList{"ICC profiles (*.icc *.icm)", "All Files (*.*)"}));
    EXPECT_EQ(directory.toStdString() + "/", temp.File(""));
    EXPECT_EQ(path, temp.File("PROFILE.ICM"));
    EXPECT_EQ(folder, temp.File(""));
    EXPECT_EQ(type, -1);

    UiSetFileDialogHook(previous);
    // Patterns match ignoring case; the other file is not listed.
    EXPECT_EQ(ListWithQtDialog(folder, {4, -1}).listed.join(' ').toStdString(), "PROFILE.ICM");
}

// Measurement files come under every extension their readers take: the
// dialogs for them (the data-set chooser of the test-chart window and the
// filters among them) list each such file under the first filter, and all
// files under the second.
TEST(FileDialogs, MeasurementFileDialogsListEveryMeasurementFile)
{
    TempFolder temp;
    const QStringList text{"a.txt", "b.text", "c.ti1", "d.ti2", "e.ti3", "F.TI3", "g.it8", "h.cgats", "i.sp"};
    QStringList all = text;
    all << "j.cxf" << "k.tif";
    for (const QString& name : all) temp.Write(name.toStdString(), "");
    QStringList withCxf = text;
    withCxf << "j.cxf";
    const struct {
        int32_t code;
        QStringList listed;
    } cases[] = {{5, text}, {34, withCxf}};
    QString measurementText;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const ListedByQtDialog seen = ListWithQtDialog(temp.File(""), {c.code, -1});
        QStringList expected = c.listed;
        expected.sort();
        EXPECT_EQ(seen.listed.join(' ').toStdString(), expected.join(' ').toStdString());
        ASSERT_EQ(seen.filters.size(), 2);
        EXPECT_EQ(seen.filters[1], "All Files (*.*)");
        if (c.code == 5) measurementText = seen.filters[0];
    }
    // The data-set chooser offers measurement text first.
    FileDialogScript script;
    FileDialogScript::accept = false;
    UiInstallDocumentFileDialog();
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetChooseAndLoad(nullptr, 0, false, false, &set), kStatusCancelled);
    DocumentSetFileDialog(nullptr);
    ASSERT_EQ(FileDialogScript::requests.size(), 1u);
    EXPECT_EQ(FileDialogScript::requests[0].filters,
              (std::vector<std::string>{measurementText.toStdString(), "All Files (*.*)"}));
}

// The name written takes the extension of the type chosen in the list, not
// that of the first type: a name typed without one, and a name proposed with
// the first type's extension (kept while that type stays chosen), so that no
// other form is written under the first type's name.
TEST(FileDialogs, QtSaveDialogGivesTheChosenTypesExtension)
{
    TempFolder temp;
    UiFileDialogHook previous = UiSetFileDialogHook(nullptr);
    const struct {
        const char* proposed;
        const char* typed;  // null: the proposed name is taken
        int32_t filter;     // 0 is shown first
        const char* written;
    } cases[] = {
        {"", "chart", 1, "chart.tif"},   {"", "chart", 2, "chart.jpg"},    {"t1.ti3", nullptr, 0, "t1.ti3"},
        {"t1.ti3", nullptr, 1, "t1.tif"}, {"T1.TI3", nullptr, 2, "T1.jpg"},
    };
    const int32_t codes[] = {5, 0, 2};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed != nullptr ? c.typed : c.proposed) + " as " + std::to_string(codes[c.filter]));
        OnceTheQtDialogRuns([&](QFileDialog* dialog) {
            // The type chosen as a user chooses it, in the list.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            if (c.filter != 0) {
                types->setCurrentIndex(c.filter);
                emit types->activated(c.filter);
                emit types->textActivated(types->itemText(c.filter));
            }
            if (c.typed != nullptr) dialog->selectFile(QString::fromStdString(temp.File(c.typed)));
            static_cast<QDialog*>(dialog)->accept();
        });
        char path[1024] = "";
        std::snprintf(path, sizeof path, "%s", c.proposed);
        char folder[1024] = "";
        std::snprintf(folder, sizeof folder, "%s", temp.File("").c_str());
        int32_t type = 99;
        ASSERT_EQ(UiFileDialog(path, "Save", 3, codes, &type, nullptr, true, folder), 0);
        EXPECT_EQ(path, temp.File(c.written));
        EXPECT_EQ(type, codes[c.filter]);
    }
    UiSetFileDialogHook(previous);
}

// Colour documents ask through their own hook; once installed, it is the
// framework's dialog, with the kinds offered and the chosen path handed back.
TEST(FileDialogs, DocumentsAskThroughTheFrameworkDialog)
{
    FileDialogScript script;
    UiInstallDocumentFileDialog();
    FileSpec path;
    ASSERT_EQ(PathSet(&path, "/tmp/suggested.txt"), 0);
    const int32_t kinds[] = {5, -1};
    int32_t chosen = 99;
    FileDialogScript::path = "/tmp/chosen.txt";
    FileDialogScript::filterIndex = 0;
    EXPECT_EQ(DocumentRunFileDialog(&path, nullptr, 2, kinds, &chosen, 0), kStatusOk);
    EXPECT_STREQ(path.Path(), "/tmp/chosen.txt");
    EXPECT_EQ(chosen, 5);
    ASSERT_EQ(FileDialogScript::requests.size(), 1u);
    EXPECT_FALSE(FileDialogScript::requests[0].save);
    EXPECT_EQ(FileDialogScript::requests[0].fileName, "suggested.txt");

    FileDialogScript::accept = false;
    EXPECT_EQ(DocumentRunFileDialog(&path, nullptr, 2, kinds, &chosen, 1), kStatusCancelled);
    EXPECT_STREQ(path.Path(), "/tmp/chosen.txt");
    DocumentSetFileDialog(nullptr);
}
