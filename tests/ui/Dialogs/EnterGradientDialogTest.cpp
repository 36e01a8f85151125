// The gradient dialog: what OK accepts, what keeps it open, and its look.
#include "tests/ui/UiTestSupport.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "ui/Dialogs/EnterGradientDialog.h"
#include "ui/qt/DialogWindow.h"

#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The path is joined from adjacent literals at compile time, so VANTARIS_SOURCE_DIR has to be
// defined as a string literal.
const char kStoredShot[] = VANTARIS_SOURCE_DIR "/tests/ui/data/867.png";

TEST(EnterGradientDialog, OkReadsEveryFieldOrStaysOpen)
{
    struct Case {
        ColorDataType type;
        const char *start, *end, *count;
        StatusCode status;
        // Compared only in rows whose status is kStatusOk. The 0 in the other rows is a filler.
        int32_t readCount;
    };
    const Case cases[] = {
        {kColorRGB, "0 0 0", "100 100 100", "11", kStatusOk, 11},
        {kColorRGB, "0 0 0", "100 100 100", "2.95", kStatusOk, 3},
        // A count is a whole number taken as every whole-number field takes
        // one: the nearest, halves away from zero.
        {kColorRGB, "0 0 0", "100 100 100", "12,5", kStatusOk, 13},
        {kColorRGB, "0 0 0", "100 100 100", "12.4", kStatusOk, 12},
        {kColorRGB, "0 0 0", "100 100 100", "1.5", kStatusOk, 2},
        {kColorCMYK, "0 0 0 0", "100 100 100 100", "5", kStatusOk, 5},
        {kColorRGB, "0 0 0", "100 100 100", "1", kStatusCancelled, 0},  // said in a message box
        {kColorRGB, "0 0 0", "100 100 100", "-4", kStatusCancelled, 0},
        {kColorRGB, "0 0", "100 100 100", "11", kStatusCancelled, 0},   // two numbers for three channels
        {kColorRGB, "0 0 0", "100 100 100", "many", kStatusCancelled, 0},
        {kColorSpkt, "0", "1", "11", kStatusIllegalColorType, 0},        // spectra are not entered here
    };
    for (const Case& c : cases) {
        TEnterGradientDialog dialog(c.type);
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        // Items 4, 6 and 8 are the start colour, the end colour and the count. Items 1 and 2 are
        // OK and Cancel, and item 9 is the Grid switch.
        dialog.SetItemText(4, c.start);
        dialog.SetItemText(6, c.end);
        dialog.SetItemText(8, c.count);
        // ItemHit is called directly, so the test sees the status the dialog itself returns,
        // before the framework acts on it. ClickOk below takes the longer way through the window.
        EXPECT_EQ(dialog.ItemHit(nullptr, 1), c.status) << c.count;
        // Only an accepted entry closes the dialog. Both a refused text and an unsupported colour
        // type leave it open.
        EXPECT_EQ(dialog.IsOpen(), c.status != kStatusOk) << c.count;
        EXPECT_EQ(dialog.IsAccepted(), c.status == kStatusOk);
        if (c.status == kStatusOk) {
            EXPECT_EQ(dialog.GetCount(), c.readCount);
            // Index 2 exists in RGB and in CMYK, and each accepted row ends that channel at 100.
            EXPECT_EQ(dialog.GetEnd()[2], 100);
        } else {
            // A refused dialog is still open and has to be closed by hand, while an accepted one
            // has closed itself.
            dialog.Close();
        }
        // The events left by the closing run while the dialog object still exists, as it is
        // destroyed at the end of this pass.
        ProcessEvents();
    }
}

// The words of a field's text, split at white space.
std::vector<std::string> Words(TDialog* dialog, int16_t item)
{
    char text[1024] = "";
    dialog->GetItemText(item, text, sizeof text);
    std::istringstream in(text);
    std::vector<std::string> words;
    // The extraction skips any run of white space, so padding between numbers adds no words and a
    // blank field gives an empty vector.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// OK pressed as the user presses it, so that the framework handles what the
// dialog answers.
void ClickOk(TDialog* dialog)
{
    DialogWindow* window = UiDialogWindowOf(dialog->GetWindow());
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // caller's own checks run on without a click having happened.
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->ItemWidget(1), Qt::LeftButton);
    ProcessEvents();
}

TEST(EnterGradientDialog, OpensWithEachChannelsRangeAsNumbersThatOkTakes)
{
    const struct {
        ColorDataType type;
        const char *start, *end; // as the fields show them; null: not checked
    } cases[] = {
        {kColorLab, "0 -128 -128", "100 128 128"}, {kColorRGB, nullptr, nullptr}, {kColorCMYK, nullptr, nullptr},
        {kColorGray, nullptr, nullptr},           {kColor6CLR, nullptr, nullptr}, {kColorACLR, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const int32_t channels = ColorGetChannelCount(c.type);
        SCOPED_TRACE(channels);
        // A new recorder for each row starts with an empty list. Being declared before the dialog,
        // it also outlives it.
        MessageBoxRecorder boxes;
        TEnterGradientDialog dialog(c.type);
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        dialog.Show();
        char text[1024] = "";
        if (c.start != nullptr) {
            dialog.GetItemText(4, text, sizeof text);
            EXPECT_STREQ(text, c.start);
            dialog.GetItemText(6, text, sizeof text);
            EXPECT_STREQ(text, c.end);
        }
        // As many words as channels shows that the numbers are written apart. Digits run together
        // would count as one word.
        EXPECT_EQ(Words(&dialog, 4).size(), size_t(channels));
        EXPECT_EQ(Words(&dialog, 6).size(), size_t(channels));
        // Nothing has been typed, so OK must be able to read back the very texts the dialog wrote
        // into its fields.
        ClickOk(&dialog);
        EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        // This is an ASSERT because the loop below reads colours that only an accepted dialog has
        // to supply.
        ASSERT_TRUE(dialog.IsAccepted());
        EXPECT_FALSE(dialog.IsOpen());
        for (int32_t k = 0; k < channels; ++k) {
            // The comparison is exact, so the ends of a channel's range must survive being written
            // as text and read again.
            EXPECT_EQ(dialog.GetStart()[k], ColorGetChannelMin(c.type, int16_t(k))) << k;
            EXPECT_EQ(dialog.GetEnd()[k], ColorGetChannelMax(c.type, int16_t(k))) << k;
        }
        // The count field was not touched either, so 11 is the count the dialog opens with.
        EXPECT_EQ(dialog.GetCount(), 11);
    }
}

TEST(EnterGradientDialog, AFieldOkCannotTakeIsNamedWithWhatItNeeds)
{
    // With Grid the number of patches is the count raised to the number of channels, and it may
    // not pass 32767. For RGB, 31 steps give 29791 and 32 give 32768, one too many. For CMYK, 13
    // steps give 28561 and 14 give 38416. Ten channels allow only 2 steps, 1024 patches, as 3
    // would give 59049.
    const struct {
        ColorDataType type;
        const char *start, *end, *count;
        bool grid;
        const char* said; // the whole message
    } cases[] = {
        {kColorRGB, "0 0", "255 255 255", "11", false,
         "Start Color: could not be read: enter 3 number(s) separated by blanks."},
        {kColorLab, "0 -128 -128", "100128128", "11", false,
         "End Color: could not be read: enter 3 number(s) separated by blanks."},
        {kColorGray, "", "100", "11", false, "Start Color: could not be read: enter 1 number(s) separated by blanks."},
        {kColorCMYK, "0 0 0 0", "100 100 x 100", "11", false,
         "End Color: could not be read: enter 4 number(s) separated by blanks."},
        {kColorRGB, "0 0 0", "255 255 255", "many", false, "Count: enter a number from 2 to 32767."},
        {kColorRGB, "0 0 0", "255 255 255", "1", false, "Count: enter a number from 2 to 32767."},
        {kColorRGB, "0 0 0", "255 255 255", "32768", false, "Count: enter a number from 2 to 32767."},
        {kColorRGB, "0 0 0", "255 255 255", "32", true,
         "Count: enter a number from 2 to 31. With Grid the steps of all 3 channels are combined, and a chart "
         "holds at most 32767 patches."},
        {kColorCMYK, "0 0 0 0", "100 100 100 100", "14", true,
         "Count: enter a number from 2 to 13. With Grid the steps of all 4 channels are combined, and a chart "
         "holds at most 32767 patches."},
        {kColorACLR, "0 0 0 0 0 0 0 0 0 0", "1 1 1 1 1 1 1 1 1 1", "3", true,
         "Count: enter a number from 2 to 2. With Grid the steps of all 10 channels are combined, and a chart "
         "holds at most 32767 patches."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        MessageBoxRecorder boxes;
        TEnterGradientDialog dialog(c.type);
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        dialog.Show();
        dialog.SetItemText(4, c.start);
        dialog.SetItemText(6, c.end);
        dialog.SetItemText(8, c.count);
        // The switch is set in both directions, so no row depends on the state the dialog opens
        // with.
        dialog.SetItemValue(9, c.grid ? 1 : 0);
        ClickOk(&dialog);
        // One message, the dialog's own: the framework adds no alert of its
        // own status.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.said);
        EXPECT_TRUE(dialog.IsOpen());
        EXPECT_FALSE(dialog.IsAccepted());
        // The refused entry left the dialog open, so Cancel ends it. The outcome is then read from
        // the dialog's result and not from what ItemHit returns.
        dialog.ItemHit(nullptr, 2);
        EXPECT_EQ(dialog.GetResult(), kStatusCancelled);
        ProcessEvents();
    }
    // The largest counts are taken.
    for (const auto& [type, count, grid] :
         {std::tuple{kColorRGB, "31", true}, {kColorCMYK, "13", true}, {kColorGray, "32767", true},
          {kColorRGB, "32767", false}}) {
        MessageBoxRecorder boxes;
        TEnterGradientDialog dialog(type);
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        // Only the count and Grid are set. The colours stay as the dialog filled them in, which OK
        // is known to take from the test above.
        dialog.SetItemText(8, count);
        // Gray has a single channel, so Grid combines nothing and its limit stays at 32767, the
        // same as without Grid.
        dialog.SetItemValue(9, grid ? 1 : 0);
        EXPECT_EQ(dialog.ItemHit(nullptr, 1), kStatusOk) << count;
        EXPECT_EQ(dialog.GetCount(), std::atoi(count));
        EXPECT_TRUE(boxes.shown.empty());
        ProcessEvents();
    }
}

TEST(EnterGradientDialog, LooksAsStored)
{
    TEnterGradientDialog dialog(kColorRGB);
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.Show();
    QWidget* window = WindowWidgetOf(&dialog);
    // At another scale the widget is drawn with a different number of pixels, so a comparison with
    // the stored picture would say nothing.
    if (window->devicePixelRatioF() != 1.0) {
        // GTEST_SKIP returns from the test at once, so the dialog has to be closed before it.
        dialog.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    // update() only asks for a repaint. The paint itself happens when the events are processed,
    // which must come before the comparison.
    window->update();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredShot), 0);
    dialog.Close();
    ProcessEvents();
}

} // namespace
