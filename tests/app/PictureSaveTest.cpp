// Pictures saved from their window: the save dialog lists the picture
// formats, a file holds the format its name says (the name takes the chosen
// format's extension; a format pictures are not written in is refused with
// where it is written), a picture opened reduced says so when it is opened
// and saved, and asks before it replaces the full picture in its file, and a
// 16-bit picture is refused with the reason in words.
#include "DocumentTestSupport.h"

#include "app/SettingsDialog.h"
#include "app/documents/DocumentFromFile.h"
#include "app/documents/FilterBindings.h"
#include "filters/Conversion/ConversionFilters.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "support/TiffWriting.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers the file dialog with a path and a filter, keeping the filters offered.
struct PictureFileAnswer {
    PictureFileAnswer(std::string chosen, int32_t filter) : previous(UiSetFileDialogHook(Answer))
    {
        path = std::move(chosen);
        index = filter;
        offered.clear();
    }
    ~PictureFileAnswer() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        offered = request.filters;
        answer->path = path;
        answer->filterIndex = index;
        return true;
    }
    static inline std::string path;
    static inline int32_t index = 0;
    static inline std::vector<std::string> offered;
    UiFileDialogHook previous;
};

// The size of the picture in a file, as its header says.
std::pair<int32_t, int32_t> SizeOf(const std::string& path)
{
    FileSpec spec;
    int32_t width = 0, height = 0;
    EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    EXPECT_EQ(ImageFileGetInfo(&spec, nullptr, &width, &height), kStatusOk) << path;
    return {width, height};
}

class PictureSave : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The filters a picture window runs.
        InstallFilterBindings();
        PListSetInt(UiMainPrefs(), kPrefImageMaxWidth, 64);
        ImageBuffer* image = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&image, 100, 200, 0, kColorRGB, 8), kStatusOk);
        original = folder.File("large.tif");
        ASSERT_EQ(ImageFileWrite(original.c_str(), image, 0, nullptr, 0), kStatusOk);
        ImageBufferFree(image);
    }

    TTestChartDialog* Open(const std::string& path) { return OpenFileInWindow(path); }

    TempFolder folder;
    std::string original;
};

TEST_F(PictureSave, AReducedPictureSaysSoAndAsksBeforeReplacingItsFile)
{
    DocumentLogLines log;
    TTestChartDialog* window = Open(original);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(log.Has("large.tif was opened reduced to 64 x 32 pixels: the file holds 200 x 100 pixels"));
    // A filter's result is the same reduction.
    ASSERT_EQ(KelSendCommandTo(window, kModeConvert, kColorLab), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);

    // Saved over its file: asked first, and No keeps the full picture.
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::No;
    {
        PictureFileAnswer answer(original, 0);
        EXPECT_EQ(window->SaveDocument(), kStatusCancelled);
    }
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_NE(MessageBoxes::shown[0].text.find("reduced to 64 x 32 pixels"), std::string::npos);
    EXPECT_NE(MessageBoxes::shown[0].text.find("200 x 100"), std::string::npos);
    EXPECT_EQ(SizeOf(original), std::make_pair(200, 100));

    // Elsewhere: no question, and the log names the reduced size.
    log.lines.clear();
    {
        PictureFileAnswer answer(folder.File("small.tif"), 0);
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(SizeOf(folder.File("small.tif")), std::make_pair(64, 32));
    EXPECT_TRUE(log.Has("small.tif was saved at the reduced size of 64 x 32 pixels"));

    // Yes replaces the file, which then holds this picture.
    MessageBoxes::answer = UiButton::Yes;
    {
        PictureFileAnswer answer(original, 0);
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(MessageBoxes::shown.size(), 2u);
    EXPECT_EQ(SizeOf(original), std::make_pair(64, 32));
}

TEST_F(PictureSave, TheFileHoldsTheFormatItsNameSays)
{
    TTestChartDialog* window = Open(original);
    ASSERT_NE(window, nullptr);
    const std::string tiff = LangGetString(1001), jpeg = LangGetString(1003);
    const struct {
        const char* chosen;
        int32_t filter;  // 0 TIFF, 1 JPEG
        StatusCode status;
        const char* written;
        const char* magic;
    } cases[] = {
        {"plain", 0, kStatusOk, "plain.tif", "II*"},
        {"plain", 1, kStatusOk, "plain.jpg", "\xff\xd8\xff"},
        {"named.jpg", 1, kStatusOk, "named.jpg", "\xff\xd8\xff"},
        {"other.jpg", 0, kStatusOk, "other.tif", "II*"},
        {"chart.pdf", 0, kStatusPictureFormatNotWritten, nullptr, nullptr},
        {"chart.eps", 1, kStatusPictureFormatNotWritten, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        {
            PictureFileAnswer answer(folder.File(c.chosen), c.filter);
            EXPECT_EQ(window->SaveDocument(), c.status);
            ASSERT_EQ(PictureFileAnswer::offered.size(), 2u);
            EXPECT_EQ(PictureFileAnswer::offered[0].rfind(tiff, 0), 0u) << PictureFileAnswer::offered[0];
            EXPECT_EQ(PictureFileAnswer::offered[1].rfind(jpeg, 0), 0u) << PictureFileAnswer::offered[1];
        }
        if (c.written == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(folder.File(c.chosen)));
            continue;
        }
        EXPECT_EQ(folder.Read(c.written).substr(0, std::string(c.magic).size()), c.magic);
    }
    // The refusal says where a chart is written as PDF.
    EXPECT_NE(std::string(LangGetString(kStatusPictureFormatNotWritten)).find("Export"), std::string::npos);
}

// A 16-bit picture is refused (20005) by every way it is saved, and the
// alert and the log say why: pictures are saved with 8 bits per sample.
// Nothing is written.
TEST_F(PictureSave, ASixteenBitPictureIsRefusedInWords)
{
    const std::string deep = folder.File("deep.tif");
    std::vector<uint16_t> red(20 * 10 * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 65535;
    ASSERT_EQ(WriteSixteenBitTiff(deep, kColorRGB, 20, 10, red), kStatusOk);
    TTestChartDialog* window = Open(deep);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetDocument()->GetImage()->bitsPerSample, 16);
    const std::string reason =
        " was not saved: pictures are saved with 8 bits per sample, and this picture holds 16 bits per sample.";
    DocumentLogLines log;

    // Save As from the menu: the alert the command's failure shows, as the
    // menu route shows it.
    {
        PictureFileAnswer answer(folder.File("copy.tif"), 0);
        UiFileErrorScope scope;
        const StatusCode status = window->SaveDocument();
        EXPECT_EQ(status, kStatusNotDefined);
        MessageBoxes::shown.clear();
        UiShowError(status, nullptr);
    }
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    const std::string alert = MessageBoxes::shown[0].text;
    EXPECT_EQ(alert, "copy.tif" + reason + " (Error 20005)\n" + folder.File("copy.tif"));
    EXPECT_TRUE(log.Has("copy.tif" + reason));
    EXPECT_FALSE(std::filesystem::exists(folder.File("copy.tif")));

    // A script's export names the file: the status and the log line.
    log.lines.clear();
    const std::string exported = folder.File("export.jpg");
    EXPECT_EQ(KelSendCommandTo(window, 213, reinterpret_cast<intptr_t>(exported.c_str())), kStatusNotDefined);
    EXPECT_TRUE(log.Has("export.jpg" + reason));
    EXPECT_FALSE(std::filesystem::exists(exported));

    // Closing a changed picture asks to save it; the save (as Save As saves
    // a picture) is refused, the refusal is shown with its reason and the
    // window stays open.
    window->GetDocument()->SetModified(1);
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::Yes;
    {
        PictureFileAnswer answer(folder.File("closing.tif"), 0);
        EXPECT_EQ(window->Close(), kStatusCancelled);
    }
    ASSERT_EQ(MessageBoxes::shown.size(), 2u);
    EXPECT_EQ(MessageBoxes::shown[1].text.find("closing.tif" + reason + " (Error 20005)"), 0u)
        << MessageBoxes::shown[1].text;
    EXPECT_TRUE(window->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(folder.File("closing.tif")));
    window->GetDocument()->SetModified(0);
}

// The settings dialog answered as its user answers it while its modal loop
// runs: the width typed into its field, then OK clicked.
void AnswerSettings(const std::string& width, bool* answered, int tries = 400)
{
    QTimer::singleShot(5, [width, answered, tries] {
        TDialog* dialog = UiDialogOfWindow(UiHandleOfWidget(QApplication::activeModalWidget()));
        auto* field = dialog != nullptr && dialog->GetId() == kSettingsDialog
                          ? qobject_cast<QLineEdit*>(UiWidgetOfHandle(dialog->GetItemWindow(4)))
                          : nullptr;
        if (field == nullptr) {
            if (tries > 0) AnswerSettings(width, answered, tries - 1);
            return;
        }
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(width));
        QTest::mouseClick(UiWidgetOfHandle(dialog->GetItemWindow(1)), Qt::LeftButton);
        *answered = true;
    });
}

// How libtiff reads a file: its size, and whether every row decodes.
struct LibtiffRead {
    bool opened = false;
    uint32_t width = 0, height = 0;
    bool rowsRead = false;
};

LibtiffRead ReadWithLibtiff(const std::string& path)
{
    LibtiffRead read;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return read;
    read.opened = true;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &read.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &read.height);
    std::vector<uint8_t> row(size_t(std::max<tsize_t>(TIFFScanlineSize(tiff), 1)));
    read.rowsRead = read.width > 0 && read.height > 0;
    for (uint32_t y = 0; y < read.height && read.rowsRead; ++y) read.rowsRead = TIFFReadScanline(tiff, row.data(), y) >= 0;
    TIFFClose(tiff);
    return read;
}

// A picture width limit typed into Settings (Ctrl+Y) and taken with OK,
// then a 60 x 40 TIFF opened, and saved over its own file with Yes to the
// question: 0 and -5 are kept as typed and mean no limit (the picture opens
// whole, as a -5 stored by an earlier version opens it), 1 reduces the
// picture to 1 x 1, never to a side of 0. The file written back is a TIFF
// that libtiff (and tiffinfo, where it is installed) reads.
TEST_F(PictureSave, AWidthLimitOfZeroOrBelowOpensWholeAndNothingSavesASideOfZero)
{
    const struct {
        const char* typed;
        int32_t stored;
        int32_t width, height;
    } cases[] = {{"0", 0, 60, 40}, {"-5", -5, 60, 40}, {"1", 1, 1, 1}, {"64", 64, 60, 40}};
    ImageBuffer* picture = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&picture, 40, 60, 0, kColorRGB, 8), kStatusOk);
    const bool tiffinfo = std::system("command -v tiffinfo >/dev/null 2>&1") == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string path = folder.File(std::string("w") + c.typed + ".tif");
        ASSERT_EQ(ImageFileWrite(path.c_str(), picture, 0, nullptr, 0), kStatusOk);
        bool answered = false;
        AnswerSettings(c.typed, &answered);
        EXPECT_EQ(RunSettingsDialog(), kStatusOk);
        ASSERT_TRUE(answered);
        EXPECT_EQ(PListGetInt(UiMainPrefs(), kPrefImageMaxWidth, 800), c.stored);

        TTestChartDialog* window = Open(path);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetDocument()->GetWidth(), c.width);
        EXPECT_EQ(window->GetDocument()->GetHeight(), c.height);
        window->GetDocument()->SetModified(1);
        MessageBoxes::answer = UiButton::Yes;
        {
            PictureFileAnswer answer(path, 0);
            EXPECT_EQ(window->SaveDocument(), kStatusOk);
        }
        const LibtiffRead read = ReadWithLibtiff(path);
        EXPECT_TRUE(read.opened);
        EXPECT_TRUE(read.rowsRead);
        EXPECT_EQ(read.width, uint32_t(c.width));
        EXPECT_EQ(read.height, uint32_t(c.height));
        if (tiffinfo) EXPECT_EQ(std::system(("tiffinfo -D '" + path + "' >/dev/null 2>&1").c_str()), 0);
        window->Close();
    }
    ImageBufferFree(picture);
}

} // namespace
