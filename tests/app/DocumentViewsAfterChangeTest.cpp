// What the views of a document show once it changed under them, driven
// through the event loop as their user drives them: the information window
// after its document's window closed, the 3-D view after the content's colour
// space changed, and a patch typed anew that the window cannot take.
#include "DocumentTestSupport.h"

#include "app/shell/MainFrame.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "support/ModalEntryAnswer.h"
#include "support/Screenshots.h"
#include "support/TempFolder.h"
#include "support/TestGridFilter.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/qt/WindowRegistry.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace document_views {

constexpr int32_t kFileCloseItem = 30505;
constexpr int32_t kFileInfoItem = 30509;
constexpr int16_t kItemSpace = 4, kItemCount = 6, kItemSet = 13;

void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

StatusCode Send(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

QWidget* WidgetOfItem(TDialog* dialog, int16_t item) { return UiWidgetOfHandle(dialog->GetItemWindow(item)); }

std::string ItemText(TDialog* dialog, int16_t item)
{
    char text[64] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

// The squares of every patch in the 3-D view.
std::vector<std::vector<int>> PlaneSquares(TTestChartDialog* window)
{
    std::vector<std::vector<int>> squares;
    const int32_t count = window->GetDocument() != nullptr ? window->GetDocument()->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        GfxRect rect{};
        EXPECT_EQ(window->GetPatchRect(i, &rect), kStatusOk);
        squares.push_back({rect.left, rect.top, rect.right, rect.bottom});
    }
    return squares;
}

// A filter whose result is its source converted into the colour space it is
// set to, so that running it again with another space changes the space of
// the result shown.
class SpaceFilter : public TestGridFilter {
public:
    StatusCode CreateDestination(FilterIORecord* record) override
    {
        StatusCode status = TestGridFilter::CreateDestination(record);
        if (status == kStatusOk) status = DataSetConvertWith(record->destination->GetDataSet(), space, nullptr);
        return status;
    }
    ColorDataType space = kColorLab;
};

class DocumentViewsAfterChange : public MenuDocumentFixture {
protected:
    void SetUp() override
    {
        MenuDocumentFixture::SetUp();
        MessageBoxes::answer = UiButton::No;
    }
    void TearDown() override
    {
        MenuDocumentFixture::TearDown();
        for (TFilterDialog* filter : filters) filter->Release();
    }
    // A window over a Lab chart read from its file, so that Revert has one
    // to read.
    TTestChartDialog* OpenLabChart()
    {
        const std::string path = folder.File("chart.txt");
        TTestChartDialog* writer = OpenWindowOn(MakeLabDocument(60, 10), "chart");
        EXPECT_EQ(Send(writer, 213, reinterpret_cast<intptr_t>(path.c_str())), kStatusOk);
        writer->Close();
        Settle();
        return OpenFileInWindow(path);
    }
    TempFolder folder;
    std::vector<TFilterDialog*> filters;
};

// File > Info shows the front document; once that document's window closes,
// however it closes, the Info window shows no closed document, and its Set
// reaches no window that is gone.
TEST_F(DocumentViewsAfterChange, InfoShowsNoDocumentWhoseWindowClosed)
{
    const struct {
        const char* name;
        std::function<void(TTestChartDialog*)> close;
    } ways[] = {
        {"its close box", [](TTestChartDialog* w) { UiWidgetOfHandle(w->GetWindow())->close(); }},
        {"File > Close", [](TTestChartDialog* w) {
             w->Activate();
             Settle();
             EXPECT_EQ(RouteMenuCommand(kFileCloseItem), kStatusOk);
         }},
        {"a script's close", [](TTestChartDialog* w) { EXPECT_EQ(Send(w, 404), kStatusOk); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TTestChartDialog* other = OpenWindowOn(MakeLabDocument(12, 4), "other");
        TTestChartDialog* closing = OpenWindowOn(MakeLabDocument(6, 3, kColorCMYK), "closing");
        ASSERT_NE(other, nullptr);
        ASSERT_NE(closing, nullptr);
        other->Activate();
        Settle();
        closing->Activate();
        Settle();
        ASSERT_EQ(RouteMenuCommand(kFileInfoItem), kStatusOk);
        Settle();
        THandleColorInfoDlg* info = ColorInfoFindOpen();
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(ItemText(info, kItemSpace), "CMYK");

        way.close(closing);
        Settle();
        ASSERT_EQ(OpenChartWindows(), std::vector<TTestChartDialog*>{other});
        EXPECT_NE(info->GetShownWindow(), static_cast<TDialog*>(closing));
        // The window that came to the front, or nothing at all.
        if (info->GetShownWindow() == other) {
            EXPECT_EQ(ItemText(info, kItemSpace), "Lab ");
            EXPECT_EQ(ItemText(info, kItemCount), "12");
        } else {
            EXPECT_EQ(info->GetShownWindow(), nullptr);
            EXPECT_EQ(ItemText(info, kItemSpace), "");
            EXPECT_EQ(ItemText(info, kItemCount), "");
            EXPECT_FALSE(info->IsItemEnabled(kItemSet));
            QTest::mouseClick(WidgetOfItem(info, kItemSet), Qt::LeftButton);
            Settle();
        }
        EXPECT_TRUE(MessageBoxes::shown.empty());
        info->Close();
        CloseAllDocumentWindows();
    }
}

// With the 3-D view on, every change of the content's colour space fits the
// view as turning it on fits it: the patches stand where a view turned off
// and on again puts them, and the screen shows what a full repaint shows. A
// space the view is not offered for ends it.
TEST_F(DocumentViewsAfterChange, TheThreeDViewIsFittedToEveryNewColourSpace)
{
    using Step = std::function<void(TTestChartDialog*)>;
    const Step modeXYZ = [](TTestChartDialog* w) { ASSERT_EQ(Send(w, 1116, kColorXYZ), kStatusOk); };
    const Step revert = [](TTestChartDialog* w) { ASSERT_EQ(Send(w, 207), kStatusOk); };
    const Step undo = [](TTestChartDialog* w) { ASSERT_EQ(Send(w, 300), kStatusOk); };
    const Step clear = [](TTestChartDialog* w) { ASSERT_EQ(Send(w, 304), kStatusOk); };
    const struct {
        const char* name;
        std::vector<Step> before; // with the grid
        std::vector<Step> after;  // with the 3-D view on
        ColorDataType space;      // of the content at the end
    } cases[] = {
        {"Mode XYZ, the view, Revert", {modeXYZ}, {revert}, kColorLab},
        {"the view, Mode XYZ", {}, {modeXYZ}, kColorXYZ},
        {"Mode XYZ, the view, Undo", {modeXYZ}, {undo}, kColorLab},
        {"the view, Mode XYZ, Undo, Redo", {}, {modeXYZ, undo, undo}, kColorXYZ},
        {"Mode XYZ, the view, Revert, Clear, Undo", {modeXYZ}, {revert, clear, undo}, kColorLab},
        {"Mode XYZ, the view, Clear, a Lab set pasted",
         {modeXYZ},
         {clear,
          [](TTestChartDialog* w) {
              TTestChartDialog* source = OpenWindowOn(MakeLabDocument(8, 4), "source");
              for (int32_t i = 0; i < 8; ++i) source->SetSelected(i, true);
              ASSERT_EQ(Send(source, 302), kStatusOk);
              source->Close();
              Settle();
              ASSERT_EQ(Send(w, 303), kStatusOk);
          }},
         kColorLab},
        {"the view, a filter run again into XYZ",
         {},
         {[this](TTestChartDialog* w) {
              auto* filter = new SpaceFilter;
              filter->Retain();
              filter->SetEnabled(true);
              filters.push_back(filter);
              ASSERT_EQ(w->AttachFilter(filter, true), kStatusOk);
              filter->space = kColorXYZ;
              ASSERT_EQ(filter->Apply(), kStatusOk);
          }},
         kColorXYZ},
        {"the view, Mode CMYK", {}, {[](TTestChartDialog* w) { ASSERT_EQ(Send(w, 1116, kColorCMYK), kStatusOk); }},
         kColorCMYK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenLabChart();
        ASSERT_NE(window, nullptr);
        QWidget* widget = UiWidgetOfHandle(window->GetWindow());
        for (const Step& step : c.before) {
            step(window);
            Settle();
        }
        ASSERT_EQ(Send(window, 1122), kStatusOk);
        ASSERT_TRUE(window->IsPlaneView());
        Settle();
        for (const Step& step : c.after) {
            step(window);
            if (HasFatalFailure()) return;
            Settle();
        }
        ASSERT_NE(window->GetDocument(), nullptr);
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), c.space);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
        if (ColorGetChannelCount(c.space) != 3) {
            EXPECT_FALSE(window->IsPlaneView());
        } else {
            ASSERT_TRUE(window->IsPlaneView());
            const std::vector<std::vector<int>> shown = PlaneSquares(window);
            ASSERT_EQ(Send(window, 1122), kStatusOk);
            ASSERT_EQ(Send(window, 1122), kStatusOk);
            Settle();
            EXPECT_EQ(shown, PlaneSquares(window));
        }
        if (TFilterDialog* filter = window->GetFilter()) filter->Close();
        CloseAllDocumentWindows();
    }
}

// A patch typed anew (a double click, the text, Enter) that holds no number,
// too few, or numbers that are no colour (named on the screen), is refused
// with its error on the screen and the patch as it was; the entry's close box is its Cancel. The entry runs its own modal
// loop and is answered by keys and clicks from a timer.
TEST_F(DocumentViewsAfterChange, ATypedPatchTheWindowCannotTakeIsRefusedAloud)
{
    const UiRunModalHook cancelling = UiSetRunModalHook([](TDialog*) { return kUiRunModalAsUsual; });
    const struct {
        const char* typed;
        bool closeBox;            // the entry ends by its close box instead of Enter
        const char* error;        // in the alert; null: none
        std::vector<double> after; // empty: the patch as it was
    } cases[] = {
        {"abc", false, "20003", {}},
        {"50 -60", false, "20003", {}},
        // Numbers, but no colour: the chart could be neither shown nor saved.
        // The alert names the patch, the numbers and why.
        {"1e300 1e300 1e300", false, "20109", {}},
        {"1e30 0 0", false, "(Error 20109)\nPatch 8 (P7), Lab 1e+30 0 0, is no colour: its lightness L*", {}},
        {"50 900 0", false, "Lab 50 900 0, is no colour: its a* or b*", {}},
        {"-1e30 0 0", false, "Lab -1e+30 0 0, is no colour", {}},
        {"50 -60 60", true, nullptr, {}},
        {"50 -60 60", false, nullptr, {50, -60, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.closeBox ? ", close box" : ", Enter"));
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "typed");
        ASSERT_NE(window, nullptr);
        const std::vector<double> before = ColorOf(window->GetDocument(), 7);
        MessageBoxes::shown.clear();
        bool answered = false;
        AnswerNextModalEntry(c.typed, c.closeBox ? EntryEnd::CloseBox : EntryEnd::Enter, &answered);
        MouseAt(services, window, 7);
        const GfxPoint centre = PatchCentre(window, 7);
        QTest::mouseDClick(UiWidgetOfHandle(window->GetWindow()), Qt::LeftButton, Qt::NoModifier,
                           QPoint(GfxPointH(centre), GfxPointV(centre)));
        Settle();
        EXPECT_TRUE(answered);
        if (c.error != nullptr) {
            ASSERT_EQ(MessageBoxes::shown.size(), 1u);
            EXPECT_NE(MessageBoxes::shown[0].text.find(c.error), std::string::npos) << MessageBoxes::shown[0].text;
        } else {
            EXPECT_TRUE(MessageBoxes::shown.empty());
        }
        EXPECT_EQ(ColorOf(window->GetDocument(), 7), c.after.empty() ? before : c.after);
        EXPECT_EQ(window->GetDocument()->IsModified() != 0, !c.after.empty());
        CloseAllDocumentWindows();
    }
    UiSetRunModalHook(cancelling);
}

} // namespace document_views
