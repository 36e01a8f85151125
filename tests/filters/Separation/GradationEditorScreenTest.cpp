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
#include <QPointingDevice>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace separation_test;

namespace gradation_screen_test {

constexpr int32_t kBlackInk = 3;
enum : int16_t { kOk = 1, kCancel = 2, kHoverInput = 6, kHoverOutput = 8, kInputEdit = 10, kOutputEdit = 13 };
constexpr int16_t kFullGradationDialog = 8889;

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
    // The mouse event is queued as the window system queues it, and the
    // platform's cursor is at that point from now on; the event loop does
    // not run. (Each event comes from a device of its own: events of one
    // device share its point, which the next event would move.)
    void PostMouse(QEvent::Type type, TGradationSubDialog* pane, GfxPoint local, bool held)
    {
        const GfxPoint global = pane->LocalToGlobal(local);
        platform.cursorX = GfxPointH(global);
        platform.cursorY = GfxPointV(global);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        devices.push_back(std::make_unique<QPointingDevice>("queued mouse", qint64(devices.size() + 100),
                                                            QInputDevice::DeviceType::Mouse,
                                                            QPointingDevice::PointerType::Generic,
                                                            QInputDevice::Capability::Position, 1, 3));
        QCoreApplication::postEvent(WindowWidgetOf(pane),
                                    new QMouseEvent(type, QPointF(GfxPointH(local), GfxPointV(local)),
                                                    QPointF(platform.cursorX, platform.cursorY), button,
                                                    held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier,
                                                    devices.back().get()));
    }
    std::vector<std::unique_ptr<QPointingDevice>> devices;
    // A click as a user makes it: the mouse moves there, is pressed and let go.
    void ClickAt(TGradationSubDialog* pane, double x, double y)
    {
        MouseAt(QEvent::MouseMove, pane, x, y, false);
        MouseAt(QEvent::MouseButtonPress, pane, x, y, true);
        MouseAt(QEvent::MouseButtonRelease, pane, x, y, false);
    }

    // A quarter second of the event loop with its timers and idle time, as
    // passes between two keys a person types.
    static void QuarterSecond() { QTest::qWait(250); }
    // A person types into an edit: a click into it, Ctrl+A and the keys, a
    // quarter second apart, each to wherever the focus is then. `eachKey`
    // runs after every key.
    static void TypeAsAPerson(TDialog* dialog, int16_t edit, const char* text, const std::function<void()>& eachKey)
    {
        QWidget* widget = ItemWidgetOf(dialog, edit);
        widget->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window(), 30000));
        QTest::mouseClick(widget, Qt::LeftButton);
        QuarterSecond();
        ASSERT_TRUE(QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 30000));
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QuarterSecond();
        for (const char* c = text; *c != '\0'; ++c) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, *c);
            QuarterSecond();
            eachKey();
        }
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

// The event loop runs between the press and the first move, or the first
// move is queued behind the press before either is handled: the press takes
// the point under it, not the one where the mouse has gone since.
TEST_F(GradationEditorOnScreen, ADraggedPointFollowsTheMouseFromPressToRelease)
{
    for (const bool movedAtOnce : {false, true})
        for (const auto& kind : kEditors) {
            SCOPED_TRACE(testing::Message() << kind.editor << (movedAtOnce ? ", moved at once" : ""));
            RunEditor(kind.separation, [&](TGradationDialog* dialog) {
                TGradationSubDialog* pane = dialog->Pane();
                const GradationCurve* curve = pane->CurrentCurve();
                ASSERT_EQ(pane->AddPoint(50, 50, false, false, false, nullptr, 0), kStatusOk);
                // Within the neighbours at 0 and 100 the point is where the
                // mouse is; below the chart it stays on the chart's bottom edge.
                const GfxRect chart = pane->ChartRect();
                const GfxPoint steps[] = {pane->ValueToPoint(45, 20), pane->ValueToPoint(62, 71),
                                          pane->ValueToPoint(70, 35),
                                          GfxMakePoint(GfxPointH(pane->ValueToPoint(40, 0)), chart.bottom + 30),
                                          pane->ValueToPoint(55, 60)};
                if (movedAtOnce) {
                    PostMouse(QEvent::MouseButtonPress, pane, pane->ValueToPoint(50, 50), true);
                    PostMouse(QEvent::MouseMove, pane, steps[0], true);
                    Settle();
                } else {
                    MouseAt(QEvent::MouseButtonPress, pane, 50, 50, true);
                }
                EXPECT_TRUE(pane->IsDragging());
                for (const GfxPoint step : steps) {
                    if (!movedAtOnce || step != steps[0]) Mouse(QEvent::MouseMove, pane, step, true);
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

TEST_F(GradationEditorOnScreen, TheBlackStartCornerFollowsTheMouseWhileTheSeparationRebuildsTheCurve)
{
    // Each step makes the separation rebuild the curve (its inks and the
    // black's base) from the points as they are: the drag stays on the
    // corner that was pressed, which moves whole and alone.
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
            EXPECT_EQ(curve->pointCount[kBlackInk], 5);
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
                // While typing the field keeps the keys as typed, and the
                // point stays where it was.
                EXPECT_EQ(TextOf(dialog, c.edit), c.typed);
                ASSERT_TRUE(pane->GetSelectedPoint(&after[0], &after[1]));
                EXPECT_EQ(after[0], before[0]);
                EXPECT_EQ(after[1], before[1]);
                const int axis = c.edit == kInputEdit ? 0 : 1;
                Tab(dialog, c.edit);
                EXPECT_EQ(TextOf(dialog, c.edit), c.shown);
                ASSERT_TRUE(pane->GetSelectedPoint(&after[0], &after[1]));
                EXPECT_EQ(after[axis], c.value);
                // The other value of the point stays as it was, not as shown.
                EXPECT_EQ(after[1 - axis], before[1 - axis]);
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

// Points at about 20 and 50 added by clicks, the one at 50 chosen; a value
// typed over it a key at a time, as a person types, with the window's timers
// and idle time running between the keys. No key on the way to the value
// moves, merges or adds a point; the value applies whole when Tab leaves the
// field, as moving the point there by hand would.
TEST_F(GradationEditorOnScreen, AValueTypedAKeyAtATimeMovesNothingUntilTheFieldIsLeft)
{
    const struct {
        int16_t edit;
        const char* typed;
    } cases[] = {
        {kInputEdit, "40"},   // past the neighbour at 20 on the way
        {kInputEdit, "100"},  // onto the end point, by way of 1 and 10
        {kOutputEdit, "80"},
    };
    for (const auto& kind : kEditors)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.editor << ", " << c.typed);
            RunEditor(kind.separation, [&](TGradationDialog* dialog) {
                TGradationSubDialog* pane = dialog->Pane();
                const GradationCurve* curve = pane->CurrentCurve();
                const int32_t ch = kind.channel;
                ClickAt(pane, 20, 30);
                ClickAt(pane, 50, 60);
                ASSERT_EQ(curve->pointCount[ch], 4);
                double x = 0, y = 0;
                ASSERT_TRUE(pane->GetSelectedPoint(&x, &y));
                ASSERT_NEAR(x, 50, 0.5);
                const std::vector<double> inputs = PointsX(*curve, ch);
                const std::vector<double> outputs(curve->controlY[ch], curve->controlY[ch] + curve->pointCount[ch]);
                TypeAsAPerson(dialog, c.edit, c.typed, [&] {
                    EXPECT_EQ(PointsX(*curve, ch), inputs);
                    EXPECT_EQ(std::vector<double>(curve->controlY[ch], curve->controlY[ch] + curve->pointCount[ch]),
                              outputs);
                });
                Tab(dialog, c.edit);
                const double typed = std::atof(c.typed);
                std::vector<double> expected = inputs;
                double expectedY = y;
                if (c.edit == kOutputEdit) {
                    expectedY = typed;
                } else if (typed >= 100) {
                    expected.erase(expected.begin() + 2);  // the end point takes its output
                } else {
                    expected[2] = typed;
                }
                EXPECT_EQ(PointsX(*curve, ch), expected);
                const int32_t at = int32_t(std::find(curve->controlX[ch], curve->controlX[ch] + curve->pointCount[ch],
                                                     c.edit == kInputEdit ? typed : x) -
                                           curve->controlX[ch]);
                ASSERT_LT(at, curve->pointCount[ch]);
                EXPECT_EQ(curve->controlY[ch][at], expectedY);
            });
        }
}

// The values under the mouse are read from the curve as it is after each
// change the mouse makes: a click that adds a point, each step of a drag and
// its release.
TEST_F(GradationEditorOnScreen, TheValuesUnderTheMouseFollowTheCurveItChanges)
{
    for (const auto& kind : kEditors) {
        SCOPED_TRACE(kind.editor);
        RunEditor(kind.separation, [&](TGradationDialog* dialog) {
            TGradationSubDialog* pane = dialog->Pane();
            const GradationCurve* curve = pane->CurrentCurve();
            const auto expectShown = [&](double x, double y) {
                double atX = 0, atY = 0;
                pane->PointToValue(pane->ValueToPoint(x, y), &atX, &atY);
                char input[16], output[16];
                std::snprintf(input, sizeof input, "%.1f", atX);
                std::snprintf(output, sizeof output, "%.1f", curve->Evaluate(atX, kind.channel));
                EXPECT_EQ(TextOf(dialog, kHoverInput), input);
                EXPECT_EQ(TextOf(dialog, kHoverOutput), output);
            };
            MouseAt(QEvent::MouseMove, pane, 30, 50, false);
            expectShown(30, 50);
            MouseAt(QEvent::MouseButtonPress, pane, 30, 50, true);
            ASSERT_EQ(curve->pointCount[kind.channel], 3);
            expectShown(30, 50);
            for (const double x : {38.0, 45.0}) {
                MouseAt(QEvent::MouseMove, pane, x, 70, true);
                expectShown(x, 70);
            }
            MouseAt(QEvent::MouseButtonRelease, pane, 45, 70, false);
            expectShown(45, 70);
        });
    }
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

// A point added in the editor, then a new black start and width set with
// the separation dialog's sliders, and the editor opened again and left
// with OK untouched: the curve it shows is the record's curve, the
// separation's black at each grey is that curve, the edited point stays and
// the corner of the black start stands at the new black start only; the
// untouched editor changes nothing.
TEST_F(GradationEditorOnScreen, ANewBlackStartMovesTheCornerOfTheOneCurveBothUse)
{
    enum : int16_t { kBlackPoint = 41, kStartSlider = 17, kWidthSlider = 29 };
    const struct {
        double start, newStart;
        int32_t newWidth;  // slider position, percent
    } cases[] = {
        {0, 54, 30}, {30, 54, 100}, {54, 0, 100}, {30, 30, 40}, {54, 20, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "black start " << c.start << " to " << c.newStart << ", width "
                                        << c.newWidth);
        SettingsPtr record = NewSettings(kSepGCR2, 90, 70, 65, 95, c.start);
        TSeparationDialog separation(record.get(), 2, nullptr);
        int runs = 0;
        std::vector<double> beforeX, beforeY;
        double beforeMaxK = 0;
        const auto recordPoints = [&](std::vector<double>* x, std::vector<double>* y) {
            int16_t n = kGradationMaxPoints;
            double px[kGradationMaxPoints], py[kGradationMaxPoints];
            SepGetSettings(record.get(), nullptr, nullptr, nullptr, nullptr, &n, px, py);
            x->assign(px, px + n);
            y->assign(py, py + n);
        };
        ModalScripts()[kSeparationGradationDialog] = [&](TDialog* d) -> int32_t {
            auto* editor = static_cast<TSeparationGradationDlg*>(d);
            GradationCurve* curve = editor->Pane()->CurrentCurve();
            if (++runs == 1) {
                EXPECT_EQ(editor->Pane()->AddPoint(75, 60, true, false, false, nullptr, 0), kStatusOk);
                return editor->ItemHit(nullptr, kOk);
            }
            // The curve shown is the record's, point for point, and the
            // separation's black is that curve.
            std::vector<double> x, y;
            recordPoints(&x, &y);
            EXPECT_EQ(PointsX(*curve, kBlackInk), x);
            for (int g = 0; g <= 100; g += 5) {
                double inks[4];
                SepSeparateColor(record.get(), g, g, g, inks);
                EXPECT_NEAR(inks[3], curve->Evaluate(g, kBlackInk), 0.05) << "grey " << g;
            }
            beforeX = x;
            beforeY = y;
            beforeMaxK = record->MaxK;
            return editor->ItemHit(nullptr, kOk);
        };
        ModalScripts()[kSeparationDialog] = [&](TDialog*) {
            EXPECT_EQ(separation.ItemHit(nullptr, kBlackPoint), kStatusOk);
            separation.SetItemValue(kStartSlider, int32_t(c.newStart));
            separation.ItemHit(nullptr, kStartSlider);
            separation.SetItemValue(kWidthSlider, c.newWidth);
            separation.ItemHit(nullptr, kWidthSlider);
            EXPECT_NEAR(record->StartK, c.newStart, 0.5);
            EXPECT_NEAR(record->WidthK, c.newWidth / 100.0, 1e-9);
            // The edited point stays; the corner the editor made at the
            // first black start has moved to the new one (at 0 it is gone).
            std::vector<double> x, y;
            recordPoints(&x, &y);
            EXPECT_NE(std::find(x.begin(), x.end(), 75), x.end());
            const auto pointsAt = [&](double start) {
                return std::count_if(x.begin(), x.end(), [&](double v) { return std::fabs(v - start) <= 0.002; });
            };
            EXPECT_EQ(pointsAt(c.newStart), c.newStart == 0 ? 1 : c.start > 0 ? 3 : 0);
            if (c.start != c.newStart && c.start > 0) {
                EXPECT_EQ(pointsAt(c.start), 0);
            }
            EXPECT_EQ(separation.ItemHit(nullptr, kBlackPoint), kStatusOk);
            // Left untouched, the editor changed nothing.
            std::vector<double> afterX, afterY;
            recordPoints(&afterX, &afterY);
            EXPECT_EQ(afterX, beforeX);
            EXPECT_EQ(afterY, beforeY);
            EXPECT_EQ(record->MaxK, beforeMaxK);
            return separation.ItemHit(nullptr, kOk);
        };
        ASSERT_EQ(separation.RunModal(0, nullptr), kStatusOk);
        EXPECT_EQ(runs, 2);
    }
}

// ---- the editors in their own modal loops ----------------------------------

// How a person ends a curve editor.
enum class EditorEnd { OkClicked, Return, Cancel, Escape, CloseBox };

const char* EditorEndName(EditorEnd end)
{
    switch (end) {
    case EditorEnd::OkClicked: return "OK clicked";
    case EditorEnd::Return: return "Return";
    case EditorEnd::Cancel: return "Cancel clicked";
    case EditorEnd::Escape: return "Escape";
    case EditorEnd::CloseBox: return "close box";
    }
    return "";
}

// The separation dialog once it is the modal dialog in front.
TDialog* FrontSeparationDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    TDialog* dialog = modal != nullptr ? UiDialogOfWindow(UiHandleOfWidget(modal)) : nullptr;
    return dialog != nullptr && dialog->GetId() == kSeparationDialog ? dialog : nullptr;
}

// The editors run in their real modal loops (the separation's editor from
// the separation dialog's "Define Black Point"), and a person answers them
// on the screen, a step every quarter second.
class CurveEditorEndings : public ::testing::Test {
protected:
    void SetUp() override { GradationInstallBlackCurveOps(); }
    void TearDown() override { KelPurgeObjects(); }

    // The step that ends the editor in front as the person does.
    static PersonStep EndStep(EditorEnd end)
    {
        switch (end) {
        case EditorEnd::OkClicked: return ClickItemStep(&FrontCurveEditor, kOk);
        case EditorEnd::Cancel: return ClickItemStep(&FrontCurveEditor, kCancel);
        case EditorEnd::Return: return KeyStep(Qt::Key_Return);
        case EditorEnd::Escape: return KeyStep(Qt::Key_Escape);
        case EditorEnd::CloseBox: break;
        }
        return [] {
            TGradationDialog* editor = FrontCurveEditor();
            if (editor == nullptr) return false;
            WindowWidgetOf(editor)->close();
            return true;
        };
    }

    ProgramKeys keys;
};

// A point clicked onto the curve at (80, 40), a value typed into Input or
// Output a key at a time, and the editor ended at once, the field not left
// before: OK (clicked or by Return) applies what the field shows, as Tab
// would, and the editor's caller gets it; Cancel, Escape and the close box
// drop it.
TEST_F(CurveEditorEndings, OkAndReturnApplyTheFieldAsShownWhileCancelEscapeAndTheCloseBoxDropIt)
{
    const struct {
        int16_t edit;
        const char* typed;
        EditorEnd end;
        bool applies;
    } cases[] = {
        {kOutputEdit, "60", EditorEnd::OkClicked, true}, {kInputEdit, "70", EditorEnd::OkClicked, true},
        {kOutputEdit, "60", EditorEnd::Return, true},    {kInputEdit, "70", EditorEnd::Return, true},
        {kOutputEdit, "60", EditorEnd::Cancel, false},   {kInputEdit, "70", EditorEnd::Escape, false},
        {kOutputEdit, "60", EditorEnd::CloseBox, false},
    };
    constexpr int16_t kBlackPointButton = 41;
    for (const auto& kind : kEditors)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.editor << ", " << (c.edit == kInputEdit ? "Input " : "Output ")
                                            << c.typed << ", " << EditorEndName(c.end));
            double clicked[2] = {-1, -1};
            std::vector<PersonStep> steps;
            if (kind.separation) steps.push_back(ClickItemStep(&FrontSeparationDialog, kBlackPointButton));
            steps.push_back(ClickCurveStep(&FrontCurveEditor, 80, 40));
            std::vector<PersonStep> typing;
            AddTypingSteps(&typing, [] { return FrontCurveEditor(); }, c.edit, c.typed);
            // The point as the click made it, before anything is typed.
            typing[0] = [&clicked, first = typing[0]] {
                TGradationDialog* editor = FrontCurveEditor();
                if (editor == nullptr || !editor->Pane()->GetSelectedPoint(&clicked[0], &clicked[1])) return false;
                return first();
            };
            steps.insert(steps.end(), typing.begin(), typing.end());
            steps.push_back(EndStep(c.end));
            std::vector<double> x, y;
            StatusCode ended = kStatusMiscError;
            if (kind.separation) {
                steps.push_back(ClickItemStep(&FrontSeparationDialog, kOk));
                SettingsPtr record = NewSettings(kSepGCR2, 90, 70, 65, 95);
                TSeparationDialog separation(record.get(), 2, nullptr);
                PersonAtTheScreen person(steps);
                ended = separation.RunModal(0, nullptr);
                EXPECT_TRUE(person.Done());
                int16_t n = kGradationMaxPoints;
                double px[kGradationMaxPoints], py[kGradationMaxPoints];
                SepGetSettings(record.get(), nullptr, nullptr, nullptr, nullptr, &n, px, py);
                x.assign(px, px + n);
                y.assign(py, py + n);
            } else {
                FullGradationDialog dialog;
                PersonAtTheScreen person(steps);
                ended = dialog.RunModal(0, nullptr);
                EXPECT_TRUE(person.Done());
                const GradationCurve& curve = dialog.Curve(0);
                x.assign(curve.controlX[kind.channel], curve.controlX[kind.channel] + curve.pointCount[kind.channel]);
                y.assign(curve.controlY[kind.channel], curve.controlY[kind.channel] + curve.pointCount[kind.channel]);
            }
            ASSERT_NEAR(clicked[0], 80, 0.5);
            double expected[2] = {clicked[0], clicked[1]};
            if (c.applies) expected[c.edit == kInputEdit ? 0 : 1] = std::atof(c.typed);
            if (kind.separation) {
                // The separation dialog ended with OK; a cancelled editor
                // left its settings without a black curve.
                EXPECT_EQ(ended, kStatusOk);
                if (!c.applies) {
                    EXPECT_TRUE(x.empty());
                    continue;
                }
            } else {
                EXPECT_EQ(ended, c.applies ? kStatusOk : kStatusCancelled);
            }
            const auto at = std::find(x.begin(), x.end(), expected[0]);
            if (at == x.end()) {
                ADD_FAILURE() << "no point at input " << expected[0];
                continue;
            }
            EXPECT_EQ(y[size_t(at - x.begin())], expected[1]);
            EXPECT_EQ(x.size(), 3u);
        }
}

}  // namespace gradation_screen_test
