// Numbers typed into the separation dialog and its black-curve editor, read
// as every field of every dialog is read: the whole text is one number or
// none, a number beyond the field's range is limited to it, a text that is
// no number keeps the value held, and a field shows what the record holds.
// A person types a key at a time while the real modal loops run with their
// timers; buttons, trackbars and the editor pressed right after a key read
// the fields as they stand.
#include "UiTestSupport.h"
#include "filters/Separation/SeparationDialog.h"
#include "filters/Separation/SeparationGradationDlg.h"
#include "filters/Separation/SeparationTestSupport.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/TempFolder.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/UiStartup.h"

#include <QApplication>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace separation_test;

namespace separation_fields_test {

enum : int16_t {
    kOk = 1, kCancel = 2, kBlackMax = 7, kMaxC = 15, kSave = 25, kMaxK = 27, kWidthEdit = 28, kTotalEdit = 33,
    kBlackPoint = 41,
};
enum : int16_t { kEditorInput = 10, kEditorOutput = 13 };
constexpr int kFastTypist = 125;

double WidthOf(const SepSettings* record)
{
    double width = -1;
    SepGetSettings(record, nullptr, nullptr, &width, nullptr, nullptr, nullptr, nullptr);
    return width;
}

class SeparationFieldsOnScreen : public ::testing::Test {
protected:
    void SetUp() override { GradationInstallBlackCurveOps(); }
    void TearDown() override { KelPurgeObjects(); }

    // The separation dialog while it is the modal dialog in front.
    static TSeparationDialog* Front()
    {
        QWidget* modal = QApplication::activeModalWidget();
        TDialog* dialog = modal != nullptr ? UiDialogOfWindow(UiHandleOfWidget(modal)) : nullptr;
        return dialog != nullptr && dialog->GetId() == kSeparationDialog ? static_cast<TSeparationDialog*>(dialog)
                                                                          : nullptr;
    }
    static void Type(std::vector<PersonStep>* steps, int16_t item, const char* text)
    {
        AddTypingSteps(steps, [] { return Front(); }, item, text);
    }
    // A step that waits until the apply a second after the last key has run.
    static PersonStep Applied()
    {
        return [] { return Front() != nullptr && !Front()->ApplyPending(); };
    }
    // Runs the dialog over a record of GCR2 90/70/65/95, black width 0.5,
    // while the person takes the steps; the record afterwards.
    SettingsPtr Run(const std::vector<PersonStep>& steps, int periodMs = 250)
    {
        SettingsPtr record = NewSettings(kSepGCR2, 90, 70, 65, 95, 0, 0.5);
        TSeparationDialog dialog(record.get(), 2, nullptr);
        PersonAtTheScreen person(steps, periodMs);
        EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
        EXPECT_TRUE(person.Done());
        return record;
    }

    ProgramKeys keys;
};

// The texts of the table typed into K, and OK clicked at once: a number is
// read whole (never 1 for 1e300, never 50 for 50,5), taken to the nearest
// whole number the field shows and limited to 0..100; a text that is no
// number leaves K as it was. The other maxima stay, the total being within
// the limits.
TEST_F(SeparationFieldsOnScreen, TypedTextsAreReadWholeAndLimitedToTheBlackMaximum)
{
    const struct {
        const char* text;
        double K;
    } cases[] = {{"60", 60}, {"1e300", 100}, {"-5", 0}, {"150", 100}, {"abc", 95}, {"50,5", 51}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<PersonStep> steps;
        Type(&steps, kMaxK, c.text);
        steps.push_back(ClickItemStep([] { return Front(); }, kOk));
        const SettingsPtr record = Run(steps, kFastTypist);
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 70, 65, c.K}));
    }
}

// Black width typed, a second's pause for the apply, then the record and
// the field, and the field again once it is left (Tab): 29 is 0.29 and
// shows 29; a text that is no number keeps 0.29 and, once the field is left,
// shows it again; 1e300 is the whole width and shows 100. While the person
// is still in the field, it shows what was typed: the apply never writes
// over the keys.
TEST_F(SeparationFieldsOnScreen, BlackWidthShowsTheValueTheRecordHolds)
{
    const struct {
        const char* text;
        const char* shown;
        double width;
    } cases[] = {{"29", "29", 0.29}, {"abc", "29", 0.29}, {"1e300", "100", 1}};
    std::vector<PersonStep> steps;
    std::vector<std::string> typed, shown;
    std::vector<double> held;
    for (const auto& c : cases) {
        Type(&steps, kWidthEdit, c.text);
        steps.push_back(Applied());
        steps.push_back([&] {
            typed.push_back(TextOf(Front(), kWidthEdit));
            held.push_back(WidthOf(Front()->Record()));
            return true;
        });
        steps.push_back(KeyStep(Qt::Key_Tab));
        steps.push_back([&] {
            shown.push_back(TextOf(Front(), kWidthEdit));
            return true;
        });
    }
    steps.push_back(ClickItemStep([] { return Front(); }, kOk));
    Run(steps, kFastTypist);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(typed[i], cases[i].text) << cases[i].text;
        EXPECT_EQ(shown[i], cases[i].shown) << cases[i].text;
        EXPECT_NEAR(held[i], cases[i].width, 1e-12) << cases[i].text;
    }
}

// K 60 typed, and before its apply is due (the next step, a quarter second
// after the last key) the settings are saved, or the black-curve editor is
// opened and left with Cancel or untouched with OK; then OK. Whatever reads
// the fields takes K 60 and the total it makes, never the stale total 320
// as if typed: 90/70/65/60 in the record, in the saved file, and in the
// fields shown before OK.
TEST_F(SeparationFieldsOnScreen, SaveOrTheBlackCurveEditorRightAfterTypingReadsTheFieldsAsTheyStand)
{
    TempFolder folder;
    static std::string s_saved;
    s_saved = folder.File("saved.txt");
    const UiFileDialogHook previous = UiSetFileDialogHook([](const UiFileDialogRequest&, UiFileDialogAnswer* answer) {
        answer->path = s_saved;
        return true;
    });
    const struct {
        const char* name;
        int16_t pressed;
        int16_t editorEnd;  // 0: no editor
    } cases[] = {{"Save", kSave, 0}, {"editor, Cancel", kBlackPoint, kCancel}, {"editor, OK", kBlackPoint, kOk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(s_saved.c_str());
        std::vector<PersonStep> steps;
        Type(&steps, kMaxK, "60");
        steps.push_back(ClickItemStep([] { return Front(); }, c.pressed));
        if (c.editorEnd != 0) steps.push_back(ClickItemStep([] { return FrontCurveEditor(); }, c.editorEnd));
        std::string total;
        steps.push_back([&] {
            if (Front() == nullptr) return false;
            total = TextOf(Front(), kTotalEdit);
            return true;
        });
        steps.push_back(ClickItemStep([] { return Front(); }, kOk));
        const SettingsPtr record = Run(steps);
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 70, 65, 60}));
        EXPECT_EQ(total, "285");
        if (c.pressed != kSave) continue;
        PropertyList* list = PListCreate();
        ASSERT_EQ(PListReadFromFile(list, s_saved.c_str()), kStatusOk);
        SettingsPtr saved(SepNewSettings());
        EXPECT_EQ(SepReadSettings(saved.get(), list), kStatusOk);
        PListFree(list, true);
        EXPECT_EQ(Maxima(saved.get()), (std::vector<double>{90, 70, 65, 60}));
        double inks[4] = {};
        SepSeparateColor(saved.get(), 100, 100, 100, inks);
        EXPECT_NEAR(inks[0], 90, 1e-9);
        EXPECT_NEAR(inks[3], 60, 1e-9);
    }
    UiSetFileDialogHook(previous);
}

// C 60 typed, and a quarter second after the last key a click on the black
// maximum's trackbar: the trackbar moves K from where the typed C left the
// total, and C stays 60 instead of going back to 90.
TEST_F(SeparationFieldsOnScreen, ATrackbarClickedRightAfterTypingKeepsTheTypedValue)
{
    std::vector<PersonStep> steps;
    Type(&steps, kMaxC, "60");
    int clickedTo = -1;
    steps.push_back([&] {
        auto* slider = qobject_cast<QSlider*>(DialogItemWidget(Front(), kBlackMax));
        if (slider == nullptr) return false;
        // A click into the groove near its low end pages the handle down.
        const QPoint low = slider->orientation() == Qt::Horizontal ? QPoint(3, slider->height() / 2)
                                                                   : QPoint(slider->width() / 2, slider->height() - 3);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, low);
        clickedTo = Front()->GetItemValue(kBlackMax);
        return true;
    });
    std::string shownC;
    steps.push_back([&] {
        shownC = TextOf(Front(), kMaxC);
        return true;
    });
    steps.push_back(ClickItemStep([] { return Front(); }, kOk));
    const SettingsPtr record = Run(steps);
    ASSERT_GE(clickedTo, 0);
    EXPECT_LT(clickedTo, 95);
    const std::vector<double> maxima = Maxima(record.get());
    EXPECT_EQ(maxima[0], 60);
    EXPECT_EQ(maxima[1], 70);
    EXPECT_EQ(maxima[2], 65);
    EXPECT_NEAR(maxima[3], clickedTo, 1e-9);
    EXPECT_EQ(shownC, "60");
}

// K 60 typed over 95, and at once a click into the black maximum's own
// trackbar groove, below or above its thumb: the typed 60 is taken before
// the trackbar moves, so it pages from 60 (to 50 or 70), never from the 95
// it showed before the typing (85 or 100), and the field shows where it went.
TEST_F(SeparationFieldsOnScreen, ATrackbarClickedRightAfterTypingOnItsOwnRowPagesFromTheTypedValue)
{
    const struct {
        const char* name;
        bool below;
        int K;
    } cases[] = {{"below the thumb", true, 50}, {"above the thumb", false, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PersonStep> steps;
        // The person looks at the dialog once it is the active window.
        steps.push_back([] { return Front() != nullptr && UiWidgetOfHandle(Front()->GetWindow())->isActiveWindow(); });
        Type(&steps, kMaxK, "60");
        int clickedTo = -1;
        std::string shownK;
        steps.push_back([&] {
            // Still typing: the keys went to K, which has the focus.
            if (QApplication::focusWidget() != DialogItemWidget(Front(), kMaxK)) return false;
            auto* slider = qobject_cast<QSlider*>(DialogItemWidget(Front(), kBlackMax));
            if (slider == nullptr) return false;
            // The trackbar stands upright, its minimum at the top: a click
            // below the thumb lowers K, one above raises it, by a page.
            const QPoint at(slider->width() / 2, c.below ? slider->height() - 3 : 3);
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
            clickedTo = Front()->GetItemValue(kBlackMax);
            shownK = TextOf(Front(), kMaxK);
            return true;
        });
        steps.push_back(ClickItemStep([] { return Front(); }, kOk));
        const SettingsPtr record = Run(steps);
        EXPECT_EQ(clickedTo, c.K);
        EXPECT_EQ(shownK, std::to_string(c.K));
        EXPECT_EQ(Maxima(record.get())[3], c.K);
    }
}

// The black-curve editor from Define Black Point: a point clicked onto the
// curve at (80, 40), a text of the table typed into Output (or Input), OK
// in the editor and in the dialog. The record's black curve has the point
// where the text puts it: an output limited to 0..100 (1e300 is 100, never
// 1), an input limited likewise (1e300 is 100, the end point's place, which
// a point of this three-point curve cannot take: it stays at 80 as it does
// for a typed 100, never going to 1), and a text that is no number leaves
// the point where it was clicked (never at 0, which would take the black
// away).
TEST_F(SeparationFieldsOnScreen, TheBlackCurveEditorsFieldsTakeTheTableWholeAndLimited)
{
    constexpr double kKeep = -1;
    const struct {
        int16_t edit;
        const char* text;
        double value;  // the point's new input or output; kKeep: as clicked
    } cases[] = {
        {kEditorOutput, "60", 60},    {kEditorOutput, "1e300", 100}, {kEditorOutput, "-5", 0},
        {kEditorOutput, "150", 100},  {kEditorOutput, "abc", kKeep}, {kEditorOutput, "50,5", 50.5},
        {kEditorInput, "1e300", kKeep}, {kEditorInput, "50,5", 50.5}, {kEditorInput, "abc", kKeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.edit == kEditorInput ? "Input " : "Output ") << c.text);
        double clicked[2] = {-1, -1};
        std::vector<PersonStep> steps = {ClickItemStep([] { return Front(); }, kBlackPoint),
                                         ClickCurveStep(&FrontCurveEditor, 80, 40)};
        steps.push_back([&] {
            TGradationDialog* editor = FrontCurveEditor();
            return editor != nullptr && editor->Pane()->GetSelectedPoint(&clicked[0], &clicked[1]);
        });
        AddTypingSteps(&steps, [] { return FrontCurveEditor(); }, c.edit, c.text);
        steps.push_back(ClickItemStep([] { return FrontCurveEditor(); }, kOk));
        steps.push_back(ClickItemStep([]() -> TDialog* { return FrontCurveEditor() == nullptr ? Front() : nullptr; }, kOk));
        const SettingsPtr record = Run(steps, kFastTypist);
        ASSERT_NEAR(clicked[0], 80, 0.5);
        double expected[2] = {clicked[0], clicked[1]};
        if (c.value != kKeep) expected[c.edit == kEditorInput ? 0 : 1] = c.value;
        int16_t n = kGradationMaxPoints;
        double x[kGradationMaxPoints], y[kGradationMaxPoints];
        SepGetSettings(record.get(), nullptr, nullptr, nullptr, nullptr, &n, x, y);
        bool found = false;
        for (int16_t i = 0; i < n; ++i) found = found || (x[i] == expected[0] && y[i] == expected[1]);
        std::string points;
        for (int16_t i = 0; i < n; ++i) points += " (" + std::to_string(x[i]) + ", " + std::to_string(y[i]) + ")";
        EXPECT_TRUE(found) << "no point at (" << expected[0] << ", " << expected[1] << "):" << points;
        for (int16_t i = 0; i < n; ++i) {
            EXPECT_GE(x[i], 0);
            EXPECT_LE(x[i], 100);
            EXPECT_GE(y[i], 0);
            EXPECT_LE(y[i], 100);
        }
    }
}

}  // namespace separation_fields_test
