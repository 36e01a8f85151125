// The curve editors as a screen drives them: mouse and keys arrive as Qt
// events and the event loop runs after each of them, paints and timers
// included, so whatever a redraw or a paint does between a press and the
// moves, or between two typed keys, takes part. Then the separation's black
// after the editor against the black curve the editor showed.
#include "UiTestSupport.h"
#include "filters/Separation/SeparationDialog.h"
#include "filters/Separation/SeparationGradationDlg.h"
#include "filters/Separation/SeparationTestSupport.h"
#include "ui/Windows/UiStartup.h"
#include "ui/qt/ItemWidgets.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace separation_test;

namespace gradation_screen_test {

constexpr int32_t kBlackInk = 3;
enum : int16_t { kOk = 1, kHoverInput = 6, kHoverOutput = 8, kInputEdit = 10, kOutputEdit = 13 };
constexpr int16_t kFullGradationDialog = 8889;

// The key filter of the program: keys reach the front dialog as they do on
// a screen.
struct ProgramKeys {
    ProgramKeys() { UiPlatformServices(); }
    ~ProgramKeys() { UiRemovePlatformServices(); }
};

std::string TextOf(TDialog* dialog, int16_t item)
{
    char text[64] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

std::vector<double> PointsX(const GradationCurve& curve, int32_t channel)
{
    return std::vector<double>(curve.controlX[channel], curve.controlX[channel] + curve.pointCount[channel]);
}

class GradationEditorOnScreen : public ::testing::Test {
protected:
    void SetUp() override { GradationInstallBlackCurveOps(); }

    // Lets every posted event, paint and timer due run, as between two
    // things a user does.
    static void Settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The mouse at a pixel of the pane: the platform's cursor moves there and
    // the event goes to the pane's window; then the event loop runs.
    void Mouse(QEvent::Type type, TGradationSubDialog* pane, GfxPoint local, bool held)
    {
        const GfxPoint global = pane->LocalToGlobal(local);
        platform.cursorX = GfxPointH(global);
        platform.cursorY = GfxPointV(global);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(GfxPointH(local), GfxPointV(local)), QPointF(platform.cursorX, platform.cursorY),
                          button, held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(WindowWidgetOf(pane), &event);
        Settle();
    }
    void MouseAt(QEvent::Type type, TGradationSubDialog* pane, double x, double y, bool held)
    {
        Mouse(type, pane, pane->ValueToPoint(x, y), held);
    }

    // Text typed into an edit key by key, the event loop running after each.
    static void Type(TDialog* dialog, int16_t edit, const char* text)
    {
        QWidget* widget = ItemWidgetOf(dialog, edit);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        Settle();
        for (const char* c = text; *c != '\0'; ++c) {
            QTest::keyClick(widget, *c);
            Settle();
        }
    }
    static void Tab(TDialog* dialog, int16_t edit)
    {
        QTest::keyClick(ItemWidgetOf(dialog, edit), Qt::Key_Tab);
        Settle();
    }

    // Runs the editor of the given kind with `script` while it is up.
    void RunEditor(bool separationEditor, const std::function<void(TGradationDialog*)>& script, double blackStart = 0)
    {
        if (separationEditor) {
            SettingsPtr record = NewSettings(kSepGCR2, 90, 70, 65, 95, blackStart);
            TSeparationDialog separation(record.get(), 2, nullptr);
            ModalScripts()[kSeparationGradationDialog] = [&](TDialog* editor) {
                Settle();
                script(static_cast<TGradationDialog*>(editor));
                return editor->ItemHit(nullptr, 2);
            };
            ModalScripts()[kSeparationDialog] = [&](TDialog*) {
                separation.ItemHit(nullptr, 41);
                return separation.ItemHit(nullptr, 2);
            };
            separation.RunModal(0, nullptr);
        } else {
            FullGradationDialog dialog;
            ModalScripts()[kFullGradationDialog] = [&](TDialog*) {
                Settle();
                script(&dialog);
                return dialog.ItemHit(nullptr, 2);
            };
            dialog.RunModal(0, nullptr);
        }
    }

    ProgramKeys keys;
    TestPlatform platform;
    ModalScope modal;
};

const struct {
    const char* editor;
    bool separation;
    int32_t channel;  // a channel the editor edits
} kEditors[] = {
    {"the separation's black-curve editor", true, kBlackInk},
    {"the gradation dialog", false, 0},
};

TEST_F(GradationEditorOnScreen, ADraggedPointFollowsTheMouseFromPressToRelease)
{
    for (const auto& kind : kEditors) {
        SCOPED_TRACE(kind.editor);
        RunEditor(kind.separation, [&](TGradationDialog* dialog) {
            TGradationSubDialog* pane = dialog->Pane();
            const GradationCurve* curve = pane->CurrentCurve();
            ASSERT_EQ(pane->AddPoint(50, 50, false, false, false, nullptr, 0), kStatusOk);
            MouseAt(QEvent::MouseButtonPress, pane, 50, 50, true);
            EXPECT_TRUE(pane->IsDragging());
            // Within the neighbours at 0 and 100 the point is where the mouse
            // is; below the chart it stays on the chart's bottom edge.
            const GfxRect chart = pane->ChartRect();
            const GfxPoint steps[] = {pane->ValueToPoint(45, 20), pane->ValueToPoint(62, 71),
                                      pane->ValueToPoint(70, 35),
                                      GfxMakePoint(GfxPointH(pane->ValueToPoint(40, 0)), chart.bottom + 30),
                                      pane->ValueToPoint(55, 60)};
            for (const GfxPoint step : steps) {
                Mouse(QEvent::MouseMove, pane, step, true);
                const GfxPoint clamped =
                    GfxMakePoint(GfxPointH(step), std::min<int32_t>(GfxPointV(step), chart.bottom - 1));
                double expectedX = 0, expectedY = 0, x = 0, y = 0;
                pane->PointToValue(clamped, &expectedX, &expectedY);
                EXPECT_TRUE(pane->GetSelectedPoint(&x, &y));
                EXPECT_EQ(x, expectedX) << GfxPointH(step) << "," << GfxPointV(step);
                EXPECT_EQ(y, expectedY) << GfxPointH(step) << "," << GfxPointV(step);
                EXPECT_EQ(curve->pointCount[kind.channel], 3);
            }
            Mouse(QEvent::MouseButtonRelease, pane, steps[4], false);
            EXPECT_FALSE(pane->IsDragging());
            // Moves after the release leave the point where it was let go.
            const std::vector<double> released = PointsX(*curve, kind.channel);
            MouseAt(QEvent::MouseMove, pane, 30, 30, false);
            EXPECT_EQ(PointsX(*curve, kind.channel), released);
        });
    }
}

TEST_F(GradationEditorOnScreen, TheBlackStartCornerFollowsTheMouseWhileTheSeparationPutsItBack)
{
    // Each step makes the separation rebuild the curve with a corner at the
    // black start again, in front of the dragged one: the drag stays on the
    // corner that was pressed.
    RunEditor(true, [&](TGradationDialog* dialog) {
        TGradationSubDialog* pane = dialog->Pane();
        const GradationCurve* curve = pane->CurrentCurve();
        ASSERT_EQ(curve->pointCount[kBlackInk], 5);
        MouseAt(QEvent::MouseButtonPress, pane, 54, curve->Evaluate(54, kBlackInk), true);
        for (const double x : {60.0, 66.0, 72.0}) {
            const GfxPoint step = pane->ValueToPoint(x, 20);
            Mouse(QEvent::MouseMove, pane, step, true);
            double expectedX = 0, expectedY = 0, selectedX = 0, selectedY = 0;
            pane->PointToValue(step, &expectedX, &expectedY);
            ASSERT_TRUE(pane->GetSelectedPoint(&selectedX, &selectedY));
            EXPECT_EQ(selectedX, expectedX);
            EXPECT_EQ(selectedY, expectedY);
            EXPECT_EQ(curve->pointCount[kBlackInk], 8);
        }
        Mouse(QEvent::MouseButtonRelease, pane, pane->ValueToPoint(72, 20), false);
    }, 54);
}

TEST_F(GradationEditorOnScreen, AValueIsTypedWholeAndTheFieldWrittenWhenLeft)
{
    const struct {
        int16_t edit;
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {kOutputEdit, "60", 60, "60.0"},
        {kInputEdit, "75", 75, "75.0"},
        {kOutputEdit, "20", 20, "20.0"},
        {kInputEdit, "7.25", 7.25, "7.2"},
    };
    for (const auto& kind : kEditors) {
        SCOPED_TRACE(kind.editor);
        RunEditor(kind.separation, [&](TGradationDialog* dialog) {
            TGradationSubDialog* pane = dialog->Pane();
            ASSERT_EQ(pane->AddPoint(40, 30, true, false, false, nullptr, 0), kStatusOk);
            pane->NotifySelection();
            for (const auto& c : cases) {
                SCOPED_TRACE(c.typed);
                double before[2] = {}, after[2] = {};
                ASSERT_TRUE(pane->GetSelectedPoint(&before[0], &before[1]));
                Type(dialog, c.edit, c.typed);
                // While typing the field keeps the keys as typed.
                EXPECT_EQ(TextOf(dialog, c.edit), c.typed);
                ASSERT_TRUE(pane->GetSelectedPoint(&after[0], &after[1]));
                const int axis = c.edit == kInputEdit ? 0 : 1;
                EXPECT_EQ(after[axis], c.value);
                // The other value of the point stays as it was, not as shown.
                EXPECT_EQ(after[1 - axis], before[1 - axis]);
                Tab(dialog, c.edit);
                EXPECT_EQ(TextOf(dialog, c.edit), c.shown);
                ASSERT_TRUE(pane->GetSelectedPoint(&after[0], &after[1]));
                EXPECT_EQ(after[axis], c.value);
            }
        });
    }
}

TEST_F(GradationEditorOnScreen, ATypedOutputMovesTheSelectedPointOnly)
{
    // A point just right of another whose input is its own input as shown:
    // typing its output must neither move it nor touch the other.
    RunEditor(true, [&](TGradationDialog* dialog) {
        TGradationSubDialog* pane = dialog->Pane();
        const GradationCurve* curve = pane->CurrentCurve();
        ASSERT_EQ(pane->AddPoint(50.9, 45, false, false, false, nullptr, 0), kStatusOk);
        ASSERT_EQ(pane->AddPoint(50.93, 40, true, false, false, nullptr, 0), kStatusOk);
        pane->NotifySelection();
        ASSERT_EQ(TextOf(dialog, kInputEdit), "50.9");
        Type(dialog, kOutputEdit, "30");
        Tab(dialog, kOutputEdit);
        EXPECT_EQ(PointsX(*curve, kBlackInk), (std::vector<double>{0, 50.9, 50.93, 100}));
        EXPECT_EQ(curve->controlY[kBlackInk][1], 45);
        EXPECT_EQ(curve->controlY[kBlackInk][2], 30);
    });
}

TEST_F(GradationEditorOnScreen, TheValuesUnderTheMouseGoWhenItLeavesTheCurve)
{
    for (const auto& kind : kEditors) {
        SCOPED_TRACE(kind.editor);
        RunEditor(kind.separation, [&](TGradationDialog* dialog) {
            TGradationSubDialog* pane = dialog->Pane();
            MouseAt(QEvent::MouseMove, pane, 25, 50, false);
            EXPECT_NE(TextOf(dialog, kHoverInput), "-");
            EXPECT_NE(TextOf(dialog, kHoverOutput), "-");
            // Off the curve, over the dialog's own controls: no move reaches
            // the pane, and the dialog sees none either.
            const GfxPoint button = dialog->LocalToGlobal(GfxMakePoint(
                ItemWidgetOf(dialog, kOk)->geometry().center().x(), ItemWidgetOf(dialog, kOk)->geometry().center().y()));
            platform.cursorX = GfxPointH(button);
            platform.cursorY = GfxPointV(button);
            EXPECT_TRUE(QTest::qWaitFor([&] { return TextOf(dialog, kHoverInput) == "-"; }, 5000));
            EXPECT_EQ(TextOf(dialog, kHoverOutput), "-");
        });
    }
}

TEST_F(GradationEditorOnScreen, ThePlusToolShowsThePointItAdds)
{
    RunEditor(true, [&](TGradationDialog* dialog) {
        TGradationSubDialog* pane = dialog->Pane();
        ASSERT_EQ(pane->AddPoint(80, 70, true, false, false, nullptr, 0), kStatusOk);
        pane->NotifySelection();
        QTest::mouseClick(ItemWidgetOf(dialog, 17), Qt::LeftButton);
        Settle();
        MouseAt(QEvent::MouseButtonPress, pane, 30, 50, true);
        MouseAt(QEvent::MouseButtonRelease, pane, 30, 50, false);
        double x = 0, y = 0;
        ASSERT_TRUE(pane->GetSelectedPoint(&x, &y));
        EXPECT_NEAR(x, 30, 0.5);
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", x);
        EXPECT_EQ(TextOf(dialog, kInputEdit), text);
        std::snprintf(text, sizeof text, "%.1f", y);
        EXPECT_EQ(TextOf(dialog, kOutputEdit), text);
    });
}

// The separation's black at 11 grey levels after the editor, against the
// black curve the editor showed at OK: a click adds a point off the curve at
// (80, 79.9) and the "+" tool one on the curve at input 30, or a point makes
// black start before the black start.
TEST_F(GradationEditorOnScreen, TheSeparationUsesTheBlackCurveTheEditorShowed)
{
    struct Added {
        double x, y;
        bool onCurve;
    };
    const struct {
        double start;
        std::vector<Added> added;
    } cases[] = {
        {0, {{80, 79.9, false}, {30, 0, true}}},
        {30, {{80, 79.9, false}, {30, 0, true}}},
        {54, {{80, 79.9, false}, {30, 0, true}}},
        {54, {{30, 20, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "black start " << c.start << ", " << c.added.size() << " points");
        SettingsPtr record = NewSettings(kSepGCR2, 90, 70, 65, 95, c.start, 0.18);
        TSeparationDialog separation(record.get(), 2, nullptr);
        std::vector<double> shown;
        ModalScripts()[kSeparationGradationDialog] = [&](TDialog* d) -> int32_t {
            auto* editor = static_cast<TSeparationGradationDlg*>(d);
            TGradationSubDialog* pane = editor->Pane();
            const GradationCurve* curve = pane->CurrentCurve();
            for (const Added& point : c.added) {
                // A point added on the curve leaves the others where they were.
                std::vector<std::pair<double, double>> others;
                for (int32_t i = 0; i < curve->pointCount[kBlackInk]; ++i)
                    others.emplace_back(curve->controlX[kBlackInk][i], curve->controlY[kBlackInk][i]);
                EXPECT_EQ(pane->AddPoint(point.x, point.y, true, point.onCurve, false, nullptr, 0), kStatusOk);
                Settle();
                for (const auto& [x, y] : others) {
                    const int32_t at = int32_t(std::find(curve->controlX[kBlackInk],
                                                         curve->controlX[kBlackInk] + curve->pointCount[kBlackInk], x) -
                                               curve->controlX[kBlackInk]);
                    EXPECT_LT(at, curve->pointCount[kBlackInk]) << x;
                    if (at < curve->pointCount[kBlackInk]) {
                        EXPECT_EQ(curve->controlY[kBlackInk][at], y) << x;
                    }
                }
            }
            for (int g = 0; g <= 100; g += 10) shown.push_back(curve->Evaluate(g, kBlackInk));
            return editor->ItemHit(nullptr, kOk);
        };
        ModalScripts()[kSeparationDialog] = [&](TDialog*) {
            EXPECT_EQ(separation.ItemHit(nullptr, 41), kStatusOk);
            return separation.ItemHit(nullptr, kOk);
        };
        ASSERT_EQ(separation.RunModal(0, nullptr), kStatusOk);
        ASSERT_EQ(shown.size(), 11u);
        for (int g = 0; g <= 100; g += 10) {
            double inks[4];
            SepSeparateColor(record.get(), g, g, g, inks);
            // Within what the base table's straight pieces between its 100
            // greys make of the curve.
            EXPECT_NEAR(inks[3], shown[g / 10], 0.05) << "grey " << g;
        }
    }
}

}  // namespace gradation_screen_test
