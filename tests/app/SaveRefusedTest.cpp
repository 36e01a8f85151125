// Saves that the system refuses (here a file-size limit, which fails a write
// as a full disk does, also for root) by every way a document window saves:
// the alert names the file and the system's reason, and the old file stays
// as it was. A save onto a folder is refused so by every kind of save.
#include "DocumentTestSupport.h"

#include "app/StatisticsDialogs.h"
#include "app/documents/DeviceLinkCommand.h"
#include "charts/PDFExport.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/DocumentServices.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Profile/IccStatus.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "support/FileDialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Windows/MainObj.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

class SaveRefused : public DocumentFixture {
protected:
    // A picture far larger than the limit the saves run under.
    static THandlePict* LargePicture()
    {
        auto* picture = new THandlePict;
        EXPECT_EQ(picture->Create(200, 100, 0, kColorRGB), kStatusOk);
        return picture;
    }

    TempFolder folder;
};

// A command as the menu runs it: its failure is shown by the command's alert.
// With a path, as a script sends it.
StatusCode AsTheMenuRunsIt(TKelObject* window, int16_t command, const char* path = nullptr)
{
    UiFileErrorScope fileErrors;
    const StatusCode status = KelSendCommandTo(window, command, reinterpret_cast<intptr_t>(path));
    UiShowError(status, nullptr);
    return status;
}

TEST_F(SaveRefused, TheAlertNamesTheFileAndTheSystemsReason)
{
    const struct {
        const char* name;
        const char* file;
        bool picture;
        std::function<StatusCode(TTestChartDialog*)> save;
    } cases[] = {
        {"Save As", "chart.txt", false, [](TTestChartDialog* w) { return AsTheMenuRunsIt(w, 205); }},
        {"Export", "export.txt", false, [](TTestChartDialog* w) { return AsTheMenuRunsIt(w, 213); }},
        {"a picture's Save As", "picture.tif", true, [](TTestChartDialog* w) { return AsTheMenuRunsIt(w, 205); }},
        {"the close question's Yes", "closing.txt", false,
         [](TTestChartDialog* w) {
             w->GetDocument()->SetModified(1);
             MessageBoxes::answer = UiButton::Yes;
             return KelSendCommandTo(w, 404, 0);
         }},
    };
    TSelectSaveAsDialog* exporter = TVSColorDialog::ExportDialog();
    const int32_t exportType = exporter->GetType();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window =
            OpenWindowOn(c.picture ? static_cast<THandleColor*>(LargePicture()) : MakeLabDocument(400, 20));
        ASSERT_NE(window, nullptr);
        const std::string path = folder.Write(c.file, "old");
        MessageBoxes::shown.clear();
        StatusCode status = kStatusOk;
        {
            FileDialogAnswer answer(path);
            FileSizeLimit limit(4096);
            status = c.save(window);
        }
        EXPECT_NE(status, kStatusOk);
        ASSERT_FALSE(MessageBoxes::shown.empty());
        EXPECT_EQ(MessageBoxes::shown.back().text,
                  std::string(c.file) + " could not be written: File too large. (Error 3004)\n" + path);
        EXPECT_EQ(folder.Read(c.file), "old");
        EXPECT_EQ(folder.EntryCount(), static_cast<size_t>(&c - cases + 1));
        exporter->SetTypeList(1, &exportType, exportType, true);
        CloseAllDocumentWindows();
    }
}

// A save onto a folder, by every kind of save the program makes (a data set's
// Save As and Export, a script's export as measurement text, a picture and a
// PDF chart, a picture's Save As, the close question's Yes, a statistics
// report, a device link), is refused as the system refuses any save: the
// alert names the file and says "Is a directory" with the save's error (the
// profile writer's own for the link, as for a read-only file), and the folder
// keeps what it holds.
TEST_F(SaveRefused, ASaveOntoAFolderSaysWhy)
{
    const char* srgb = "/usr/share/color/icc/sRGB.icc";
    const char* cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    DocumentSetProductName("Vantaris");
    ASSERT_EQ(RegisterPDFExport(), kStatusOk);
    TSelectSaveAsDialog* exporter = TVSColorDialog::ExportDialog();
    const int32_t exportType = exporter->GetType();
    using Save = std::function<StatusCode(TTestChartDialog*, const std::string&)>;
    // A script's export to the path, in the kind chosen last.
    const auto exportAs = [](int32_t kind) -> Save {
        return [kind](TTestChartDialog* w, const std::string& path) {
            TVSColorDialog::ExportDialog()->SetTypeList(1, &kind, kind, true);
            return AsTheMenuRunsIt(w, 213, path.c_str());
        };
    };
    // Each case saves a Lab set, a CMYK set (the PDF chart takes device
    // values only) or a picture; the alert shows the save's status, which the
    // command answers too (a close that the failed save stopped: 20002).
    enum Source { kLabSet, kCmykSet, kPicture };
    const struct {
        const char* name;
        const char* file;
        Source source;
        StatusCode status;
        Save save;
        StatusCode answer = 0;  // 0: the save's status
    } cases[] = {
        {"Save As", "chart.txt", kLabSet, kStatusFileCannotOpen,
         [](TTestChartDialog* w, const std::string&) { return AsTheMenuRunsIt(w, 205); }},
        {"Export", "export.txt", kLabSet, kStatusFileCannotOpen,
         [](TTestChartDialog* w, const std::string&) { return AsTheMenuRunsIt(w, 213); }},
        {"a script's export", "script.txt", kLabSet, kStatusFileCannotOpen, exportAs(kDocFileMeasurement)},
        {"an export as a picture", "copy.tif", kLabSet, kStatusFileCannotOpen, exportAs(kDocFileTiff)},
        {"an export as a PDF chart", "copy.pdf", kCmykSet, kStatusFileCannotOpen, exportAs(kDocFilePdf)},
        {"a picture's Save As", "picture.tif", kPicture, kStatusFileCannotOpen,
         [](TTestChartDialog* w, const std::string&) { return AsTheMenuRunsIt(w, 205); }},
        {"the close question's Yes", "closing.txt", kLabSet, kStatusFileCannotOpen,
         [](TTestChartDialog* w, const std::string&) {
             w->GetDocument()->SetModified(1);
             MessageBoxes::answer = UiButton::Yes;
             return KelSendCommandTo(w, 404, 0);
         },
         kStatusCancelled},
        {"a statistics report", "report.txt", kLabSet, kStatusFileCannotOpen,
         [](TTestChartDialog*, const std::string&) {
             const std::unique_ptr<ColorDataSet, decltype(&DataSetFree)> reference(DataSetCreate(kColorLab, 4, 0),
                                                                                   &DataSetFree);
             TStatisticsDlg statistics;
             EXPECT_EQ(statistics.Create(0, nullptr, 0), kStatusOk);
             EXPECT_EQ(statistics.SetDataSets(reference.get(), reference.get()), kStatusOk);
             UiFileErrorScope fileErrors;
             const StatusCode status = statistics.ItemHit(nullptr, 17);
             UiShowError(status, nullptr);
             statistics.Close();
             return status;
         }},
        {"a device link", "link.icc", kLabSet, kStatusProfileCannotSave,
         [srgb, cmyk](TTestChartDialog*, const std::string&) {
             IccConversionSettings settings{};
             IccInitConversionSettings(&settings, 0, 0);
             PathSet(&settings.profiles[0], srgb);
             PathSet(&settings.profiles[2], cmyk);
             settings.valid[0] = settings.valid[2] = 1;
             IccWriteConversionSettings(&settings, PListGetOrAddList(UiMainPrefs(), "SIPDefaults"));
             ModalScript::answers = {ModalAnswer{}};
             UiFileErrorScope fileErrors;
             const StatusCode status = CreateDeviceLinkProfile();
             UiShowError(status, nullptr);
             return status;
         }},
    };
    ModalScript modals;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status == kStatusProfileCannotSave && !(std::filesystem::exists(srgb) && std::filesystem::exists(cmyk)))
            continue;  // icc-profiles-free or libgs-common is not installed
        TTestChartDialog* window =
            OpenWindowOn(c.source == kPicture ? static_cast<THandleColor*>(LargePicture())
                                              : MakeLabDocument(20, 5, c.source == kCmykSet ? kColorCMYK : kColorLab));
        ASSERT_NE(window, nullptr);
        const std::string path = folder.File(c.file);
        ASSERT_TRUE(std::filesystem::create_directory(path));
        folder.Write(std::string(c.file) + "/inside.txt", "kept");
        MessageBoxes::shown.clear();
        StatusCode status = kStatusOk;
        {
            FileDialogAnswer answer(path);
            status = c.save(window, path);
        }
        EXPECT_EQ(status, c.answer != 0 ? c.answer : c.status);
        ASSERT_FALSE(MessageBoxes::shown.empty());
        EXPECT_EQ(MessageBoxes::shown.back().text, std::string(c.file) + " could not be written: Is a directory. (Error " +
                                                       std::to_string(c.status) + ")\n" + path);
        EXPECT_EQ(folder.Read(std::string(c.file) + "/inside.txt"), "kept");
        EXPECT_EQ(std::filesystem::remove_all(path), 2u) << "no temporary file is left in the folder";
        EXPECT_EQ(folder.EntryCount(), 0u) << "nor beside it";
        exporter->SetTypeList(1, &exportType, exportType, true);
        CloseAllDocumentWindows();
    }
    DocumentSetProductName(nullptr);
}

} // namespace
