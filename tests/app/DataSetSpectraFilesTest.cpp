// Data sets whose file holds more of its spectra than a set keeps: spectra
// at another spacing or range are read reduced to the 36 bands, spectra
// beside colours are not read, the log says so when the file is opened, and
// saving over that file asks first (No leaves it as it was, byte for byte);
// percent spectra without their norm are not read, and the opening says why,
// keeping the colours where there are any.
#include "AppearanceTestSupport.h"
#include "SpectralFileText.h"

#include "app/documents/DocumentFromFile.h"
#include "app/documents/DocumentFunctions.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <filesystem>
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

    // The window's document saved over path by Save as and by Export, each
    // question answered No: both refused. The questions asked.
    std::vector<std::string> DeclineSavingOver(TTestChartDialog* window, const std::string& path)
    {
        MessageBoxes::shown.clear();
        MessageBoxes::answer = UiButton::No;
        {
            ChosenPath chosen(path);
            EXPECT_EQ(window->SaveDocument(), kStatusCancelled);
        }
        EXPECT_EQ(window->SaveDocumentAs(path.c_str()), kStatusCancelled);
        std::vector<std::string> questions;
        for (const UiMessageBoxRequest& box : MessageBoxes::shown) questions.push_back(box.text);
        return questions;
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
    const std::vector<std::string> questions = DeclineSavingOver(window, source);
    ASSERT_EQ(questions.size(), 2u);
    for (const std::string& question : questions) {
        EXPECT_NE(question.find("tcs.sp was opened with its spectra reduced to 36 bands from 380 to 730 nm by 10 nm"),
                  std::string::npos);
        EXPECT_NE(question.find("95 bands from 360 to 830 nm"), std::string::npos) << question;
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

// Spectra beside the colours a file opens with are not read: the log says
// so with their range and band count, and saving over that file, by Save as,
// Export or the close question's Yes, asks first (No leaves it byte for byte).
TEST_F(DataSetSpectraFiles, SpectraBesideColoursSaySoAndAskBeforeReplacingTheirFile)
{
    SpectraLog log;
    const std::string source =
        folder.Write("measured.txt", SpectralFileBeside(&kSpectralFileXyz, Wavelengths(380, 730, 10)));
    const std::string bytes = folder.Read("measured.txt");
    StatusCode status = kStatusOk;
    THandleColor* document = Open(source, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(ColorIsColorimetric(document->GetColorDataType()));
    EXPECT_NE(log.All().find("measured.txt was opened with its colours only: the file also holds spectra of 36 bands "
                             "from 380 to 730 nm, which were not read because the document holds the file's colours. "
                             "Saving writes the colours without the spectra."),
              std::string::npos)
        << log.All();
    TTestChartDialog* window = OpenWindowOn(document, "measured.txt");
    ASSERT_NE(window, nullptr);

    const std::string question = "measured.txt was opened with its colours only: the spectra of 36 bands from 380 to "
                                 "730 nm in this file were not read. Saving it here replaces this file with one that "
                                 "holds no spectra. Save anyway?";
    EXPECT_EQ(DeclineSavingOver(window, source), std::vector<std::string>(2, question));
    EXPECT_EQ(folder.Read("measured.txt"), bytes);

    // Changed and closed: Yes to saving the changes, then No to replacing
    // the spectra keeps the file, and the window.
    ASSERT_EQ(document->SetColor(0, ColorValue{{50, 0, 0}, kColorLab}), kStatusOk);
    window->SetModified(true);
    {
        ChosenPath chosen(source);
        MessageBoxes::shown.clear();
        const UiMessageBoxHook previous = UiSetMessageBoxHook([](const UiMessageBoxRequest& request) {
            MessageBoxes::shown.push_back(request);
            return MessageBoxes::shown.size() == 1 ? UiButton::Yes : UiButton::No;
        });
        EXPECT_EQ(window->AskSaveBeforeClose(nullptr), 0);
        UiSetMessageBoxHook(previous);
    }
    ASSERT_EQ(MessageBoxes::shown.size(), 2u);
    EXPECT_EQ(MessageBoxes::shown[1].text, question);
    EXPECT_EQ(folder.Read("measured.txt"), bytes);

    // Elsewhere: no question, and the colours only.
    {
        ChosenPath chosen(folder.File("copy.txt"));
        EXPECT_EQ(window->SaveDocument(), kStatusOk);
    }
    EXPECT_EQ(MessageBoxes::shown.size(), 2u);
    EXPECT_EQ(folder.Read("copy.txt").find("nm380"), std::string::npos);

    // Yes replaces the file, which then holds no spectra: saving there again
    // asks no more.
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::Yes;
    EXPECT_EQ(window->SaveDocumentAs(source.c_str()), kStatusOk);
    EXPECT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(folder.Read("measured.txt").find("SPEC_380"), std::string::npos);
    EXPECT_EQ(window->SaveDocumentAs(source.c_str()), kStatusOk);
    EXPECT_EQ(MessageBoxes::shown.size(), 1u);
}

// Saved over its file under another spelling of its path (a symbolic link,
// "sub/../") with Yes to the question, by Save as, Export or the close
// question's Yes: the file then holds what the document holds, and saving
// there again, by either spelling, asks no more. The link stays a link.
TEST_F(DataSetSpectraFiles, SavedOverThroughALinkTheFileIsAskedAboutOnce)
{
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"tcs.sp", SpectralFile(Wavelengths(360, 830, 5))},
        {"measured.txt", SpectralFileBeside(&kSpectralFileXyz, Wavelengths(380, 730, 10))},
    };
    enum class Route { SaveAs, Export, CloseYes };
    const auto questions = [] {
        int count = 0;
        for (const UiMessageBoxRequest& box : MessageBoxes::shown)
            count += box.text.find("Save anyway?") != std::string::npos ? 1 : 0;
        return count;
    };
    for (const auto& f : files) {
        for (const bool symbolicLink : {true, false}) {
            for (const Route route : {Route::SaveAs, Route::Export, Route::CloseYes}) {
                SCOPED_TRACE(std::string(f.name) + (symbolicLink ? " through a link" : " through sub/..") +
                             ", route " + std::to_string(int(route)));
                TempFolder place;
                const std::string source = place.Write(f.name, f.text);
                std::filesystem::create_directory(place.File("sub"));
                std::string through = place.File(std::string("sub/../") + f.name);
                if (symbolicLink) {
                    through = place.File(std::string("link-") + f.name);
                    std::filesystem::create_symlink(f.name, through);
                }
                StatusCode status = kStatusOk;
                TTestChartDialog* window = OpenWindowOn(Open(source, &status), f.name);
                ASSERT_NE(window, nullptr);
                const auto save = [&](const std::string& path) {
                    ChosenPath chosen(path);
                    switch (route) {
                    case Route::SaveAs: return window->SaveDocument();
                    case Route::Export: return window->SaveDocumentAs(path.c_str());
                    case Route::CloseYes:
                        window->SetModified(true);
                        return window->AskSaveBeforeClose(nullptr) == 1 ? StatusCode{kStatusOk}
                                                                        : StatusCode{kStatusCancelled};
                    }
                    return StatusCode{kStatusGeneralError};
                };
                MessageBoxes::shown.clear();
                MessageBoxes::answer = UiButton::Yes;
                EXPECT_EQ(save(through), kStatusOk);
                EXPECT_EQ(questions(), 1);
                EXPECT_NE(place.Read(f.name), f.text);
                EXPECT_EQ(save(through), kStatusOk);
                EXPECT_EQ(save(source), kStatusOk);
                EXPECT_EQ(questions(), 1);
                EXPECT_EQ(std::filesystem::is_symlink(through), symbolicLink);
                CloseAllDocumentWindows();
            }
        }
    }
}

// Percent spectra beside colours are not read either: saving over their file
// asks the same.
TEST_F(DataSetSpectraFiles, PercentSpectraBesideColoursAskBeforeReplacingTheirFile)
{
    const std::string source = folder.Write("beside.txt", SpectralFile(Wavelengths(400, 700, 20), "nm", 100, true));
    const std::string bytes = folder.Read("beside.txt");
    StatusCode status = kStatusOk;
    THandleColor* document = Open(source, &status);
    ASSERT_NE(document, nullptr);
    TTestChartDialog* window = OpenWindowOn(document, "beside.txt");
    MessageBoxes::shown.clear();
    MessageBoxes::answer = UiButton::No;
    EXPECT_EQ(window->SaveDocumentAs(source.c_str()), kStatusCancelled);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_NE(MessageBoxes::shown[0].text.find("the spectra of 16 bands from 400 to 700 nm in this file were not read"),
              std::string::npos)
        << MessageBoxes::shown[0].text;
    EXPECT_EQ(folder.Read("beside.txt"), bytes);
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
        EXPECT_EQ(document->GetColorDataType(), kColorSpkt);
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
    // With their norm the spectra are percent as said: they were not read
    // only because the document holds the colours.
    log.lines.clear();
    const std::string normed = folder.Write(
        "normed.txt", SpectralFile(Wavelengths(380, 730, 10), "nm", 100, true, "SPECTRAL_NORM 100\r\n"));
    THandleColor* normedDocument = Open(normed, &status);
    ASSERT_NE(normedDocument, nullptr);
    ASSERT_EQ(log.lines.size(), 1u) << log.All();
    EXPECT_NE(log.All().find("normed.txt was opened with its colours only: the file also holds spectra of 36 bands"),
              std::string::npos)
        << log.All();
    normedDocument->Release();

    const std::string alone = folder.Write("alone.txt", SpectralFile(Wavelengths(380, 730, 10), "nm", 100));
    EXPECT_EQ(Open(alone, &status), nullptr);
    EXPECT_EQ(status, kStatusSpectraInPercent);
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, alone.c_str()), kStatusOk);
    EXPECT_EQ(OpenDocumentFile(&spec), kStatusSpectraInPercent);
    EXPECT_EQ(window->HandleDroppedFile(nullptr, alone.c_str()), kStatusSpectraInPercent);
}

} // namespace
