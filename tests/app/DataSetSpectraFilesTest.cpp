// Data sets whose file holds more of its spectra than a set keeps: spectra
// at another spacing or range are read reduced to the 36 bands, the log says
// so when the file is opened, and saving over that file asks first (No leaves
// it as it was, byte for byte); percent spectra without their norm are not
// read, and the opening says why, keeping the colours where there are any.
#include "AppearanceTestSupport.h"
#include "SpectralFileText.h"

#include "app/documents/DocumentFromFile.h"
#include "app/documents/DocumentFunctions.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using ChosenPath = appearance_test::ChosenFile;

using SpectraLog = DocumentLogLines;

class DataSetSpectraFiles : public DocumentFixture {
protected:
    THandleColor* Open(const std::string& path, StatusCode* status)
    {
        FileSpec spec;
        EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
        return NewDocumentFromFile(&spec, status);
    }

    TempFolder folder;
};

TEST_F(DataSetSpectraFiles, ReducedSpectraSaySoAndAskBeforeReplacingTheirFile)
{
    SpectraLog log;
    const std::string source = folder.Write("tcs.sp", SpectralFile(Wavelengths(360, 830, 5)));
    const std::string bytes = folder.Read("tcs.sp");
    StatusCode status = kStatusOk;
    THandleColor* document = Open(source, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetColorDataType(), kColorSpkt);
    EXPECT_NE(log.All().find("tcs.sp was opened with its spectra reduced to 36 bands from 380 to 730 nm by 10 nm: "
                             "the file holds 95 bands from 360 to 830 nm."),
              std::string::npos)
        << log.All();
    TTestChartDialog* window = OpenWindowOn(document, "tcs.sp");
    ASSERT_NE(window, nullptr);

    // Saved over its file, by Save and by Save as: asked first, and No keeps
    // the file as it was.
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::No;
    {
        ChosenPath chosen(source);
        EXPECT_EQ(window->SaveDocument(), kStatusCancelled);
    }
    EXPECT_EQ(window->SaveDocumentAs(source.c_str()), kStatusCancelled);
    ASSERT_EQ(MessageBoxes::shown.size(), 2u);
    for (const UiMessageBoxRequest& box : MessageBoxes::shown) {
        EXPECT_NE(box.text.find("tcs.sp was opened with its spectra reduced to 36 bands from 380 to 730 nm by 10 nm"),
                  std::string::npos);
        EXPECT_NE(box.text.find("95 bands from 360 to 830 nm"), std::string::npos) << box.text;
    }
    EXPECT_EQ(folder.Read("tcs.sp"), bytes);

    // Elsewhere: no question.
    {
        ChosenPath chosen(folder.File("copy.txt"));
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(MessageBoxes::shown.size(), 2u);
    EXPECT_NE(folder.Read("copy.txt").find("nm730"), std::string::npos);

    // Yes replaces the file, which then holds these spectra: saving there
    // again asks no more.
    MessageBoxes::answer = UiButton::Yes;
    {
        ChosenPath chosen(source);
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(MessageBoxes::shown.size(), 3u);
    EXPECT_EQ(folder.Read("tcs.sp").find("SPEC_360"), std::string::npos);
    EXPECT_NE(folder.Read("tcs.sp").find("nm730"), std::string::npos);
    {
        ChosenPath chosen(source);
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(MessageBoxes::shown.size(), 3u);
}

// Spectra the 36 bands hold whole are no reduction: silent, saved without a
// question.
TEST_F(DataSetSpectraFiles, SpectraOnTheBandsOpenAndSaveSilently)
{
    const std::pair<const char*, std::string> files[] = {
        {"bands.txt", SpectralFile(Wavelengths(380, 730, 10), "nm")},
        {"narrow.txt", SpectralFile(Wavelengths(400, 700, 10), "SPECTRAL_NM_")},
    };
    SpectraLog log;
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const std::string path = folder.Write(name, text);
        log.lines.clear();
        StatusCode status = kStatusOk;
        THandleColor* document = Open(path, &status);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(log.lines.empty()) << log.All();
        TTestChartDialog* window = OpenWindowOn(document, name);
        MessageBoxes::shown.clear();
        ChosenPath chosen(path);
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
        EXPECT_TRUE(MessageBoxes::shown.empty());
        EXPECT_NE(folder.Read(name).find("nm730"), std::string::npos);
    }
}

// Percent spectra without SPECTRAL_NORM: beside colours the file opens with
// its colours and the log says the spectra were not read and why; alone the
// opening fails with that reason, however the file is opened.
TEST_F(DataSetSpectraFiles, PercentSpectraSayWhyTheyWereNotRead)
{
    SpectraLog log;
    const std::string why = LangGetString(kStatusSpectraInPercent);
    ASSERT_NE(why.find("SPECTRAL_NORM"), std::string::npos);
    const std::string beside = folder.Write("beside.txt", SpectralFile(Wavelengths(380, 730, 10), "nm", 100, true));
    StatusCode status = kStatusOk;
    THandleColor* document = Open(beside, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetColorDataType(), kColorLab);
    EXPECT_EQ(ColorOf(document, 1)[0], 40);
    EXPECT_NE(log.All().find("beside.txt was opened with its colours only: its spectra were not read. " + why),
              std::string::npos)
        << log.All();

    // Opened in a window of its own, the same.
    TTestChartDialog* window = OpenWindowOn(document, "beside.txt");
    log.lines.clear();
    {
        ChosenPath chosen(beside);
        EXPECT_EQ(window->OpenDocument(), kStatusOk);
    }
    EXPECT_NE(log.All().find("its spectra were not read. " + why), std::string::npos) << log.All();
    // With their norm the spectra are percent as said: nothing to note.
    log.lines.clear();
    const std::string normed = folder.Write(
        "normed.txt", SpectralFile(Wavelengths(380, 730, 10), "nm", 100, true, "SPECTRAL_NORM 100\r\n"));
    THandleColor* quiet = Open(normed, &status);
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.All();
    quiet->Release();

    const std::string alone = folder.Write("alone.txt", SpectralFile(Wavelengths(380, 730, 10), "nm", 100));
    EXPECT_EQ(Open(alone, &status), nullptr);
    EXPECT_EQ(status, kStatusSpectraInPercent);
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, alone.c_str()), kStatusOk);
    EXPECT_EQ(OpenDocumentFile(&spec), kStatusSpectraInPercent);
    EXPECT_EQ(window->HandleDroppedFile(nullptr, alone.c_str()), kStatusSpectraInPercent);
}

} // namespace
