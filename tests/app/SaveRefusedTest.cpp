// Saves that the system refuses (here a file-size limit, which fails a write
// as a full disk does, also for root) by every way a document window saves:
// the alert names the file and the system's reason, and the old file stays
// as it was.
#include "DocumentTestSupport.h"

#include "foundation/Objects/ObjectChain.h"
#include "support/FileDialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <functional>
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
StatusCode AsTheMenuRunsIt(TKelObject* window, int16_t command)
{
    UiFileErrorScope fileErrors;
    const StatusCode status = KelSendCommandTo(window, command, 0);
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

} // namespace
