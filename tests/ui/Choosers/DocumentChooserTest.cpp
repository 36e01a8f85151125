// The document chooser lists the open colour windows whose documents fit a
// colour space, keeps the item number on a refill and never hands out a
// window that has closed since it was listed.
#include "tests/ui/UiTestSupport.h"

#include "colordata/Documents/ColorDocument.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Choosers/DocumentChooser.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// An open colour window of a three-patch document of the space, titled.
std::unique_ptr<TBasicColorDlg> OpenWindow(ColorDataType space, const char* title)
{
    auto window = std::make_unique<TBasicColorDlg>();
    auto* document = new THandleTC();
    EXPECT_EQ(document->Create(0, 3, 3, space), kStatusOk);
    window->SetDocument(document);
    EXPECT_EQ(window->Create(0, nullptr, 0), kStatusOk);
    window->SetTitle(title);
    return window;
}

std::vector<std::string> Items(TVSDocumentChooser* chooser)
{
    std::vector<std::string> items;
    for (int32_t entry = 1; entry <= chooser->Count(); ++entry) {
        char text[256] = {};
        chooser->GetItemText(entry, text, sizeof text);
        items.push_back(text);
    }
    return items;
}

void CloseWindow(std::unique_ptr<TBasicColorDlg>& window)
{
    window->Close();
    window.reset();
    ProcessEvents();
}

} // namespace

TEST(DocumentChooser, ListsFittingWindowsAndForgetsClosedOnes)
{
    RecordingDialog host(902);
    ASSERT_EQ(host.Create(0, nullptr, 0), kStatusOk);
    TVSDocumentChooser chooser;
    ASSERT_EQ(chooser.Attach(&host, 3), kStatusOk);
    ASSERT_EQ(chooser.Fill(kColorLab), kStatusOk);
    EXPECT_EQ(chooser.Count(), 0);
    EXPECT_EQ(chooser.GetSelectedData(), nullptr);

    auto xyz = OpenWindow(kColorXYZ, "xyz");
    auto lch = OpenWindow(kColorLCh, "lch");
    auto cmyk = OpenWindow(kColorCMYK, "cmyk");
    ASSERT_EQ(chooser.Fill(kColorLab), kStatusOk);
    EXPECT_EQ(Items(&chooser), (std::vector<std::string>{"xyz", "lch"}));
    ASSERT_EQ(chooser.Fill(0), kStatusOk);
    EXPECT_EQ(Items(&chooser), (std::vector<std::string>{"xyz", "lch", "cmyk"}));
    ASSERT_EQ(chooser.Fill(kColorCMYK), kStatusOk);
    EXPECT_EQ(Items(&chooser), (std::vector<std::string>{"cmyk"}));

    // Refill keeps the item number, whichever window now stands there.
    ASSERT_EQ(chooser.Fill(0), kStatusOk);
    chooser.SetSelection(2);
    EXPECT_EQ(chooser.GetSelectedDocument(), lch.get());
    EXPECT_EQ(chooser.GetSelectedData(), lch->GetDocument());
    ASSERT_EQ(chooser.Refill(kColorLab), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 2);
    chooser.SetSelection(0);
    ASSERT_EQ(chooser.Refill(0), kStatusOk);
    EXPECT_EQ(chooser.GetSelection(), 1);

    // A listed window that closes is no longer handed out.
    chooser.SetSelection(2);
    CloseWindow(lch);
    EXPECT_EQ(chooser.GetSelectedDocument(), nullptr);
    EXPECT_EQ(chooser.GetSelectedData(), nullptr);
    ASSERT_EQ(chooser.Refill(0), kStatusOk);
    EXPECT_EQ(Items(&chooser), (std::vector<std::string>{"xyz", "cmyk"}));
    EXPECT_EQ(chooser.GetSelectedDocument(), cmyk.get());

    CloseWindow(xyz);
    CloseWindow(cmyk);
    host.Close();
    ProcessEvents();
}
