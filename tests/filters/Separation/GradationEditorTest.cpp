// The gradation dialog, its curve pane and the separation's black-curve
// editor, run modally through the framework's hooks: point limits, picks and
// drags by the mouse, typed and stepped values, the curve-set question, and
// the separation dialog's live rebuilding of the inks from the black curve.
#include "UiTestSupport.h"
#include "filters/Separation/SeparationDialog.h"
#include "filters/Separation/SeparationGradationDlg.h"
#include "filters/Separation/SeparationTestSupport.h"

#include "foundation/System/SysUtils.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace separation_test;

namespace {

constexpr int32_t kBlack = 3;

std::vector<double> PointsX(const GradationCurve& curve, int32_t channel)
{
    return std::vector<double>(curve.controlX[channel], curve.controlX[channel] + curve.pointCount[channel]);
}

// A CMYK curve with identity channels; C has a point of its own at 40.
std::unique_ptr<GradationCurve> ReferenceCurve()
{
    auto curve = std::make_unique<GradationCurve>();
    curve->Init(kColorCMYK, 2, -1);
    curve->pointCount[0] = 3;
    curve->controlX[0][1] = 40;
    curve->controlY[0][1] = 70;
    curve->controlX[0][2] = 100;
    curve->controlY[0][2] = 100;
    curve->Fit(-1);
    return curve;
}

class GradationEditor : public ::testing::Test {
protected:
    void SetUp() override { GradationInstallBlackCurveOps(); }

    // The mouse over a chart value of the pane.
    void MouseAt(TGradationSubDialog* pane, double x, double y)
    {
        const GfxPoint global = pane->LocalToGlobal(pane->ValueToPoint(x, y));
        platform.cursorX = GfxPointH(global);
        platform.cursorY = GfxPointV(global);
    }
    void MouseAtPixel(TGradationSubDialog* pane, int32_t h, int32_t v)
    {
        const GfxPoint global = pane->LocalToGlobal(GfxMakePoint(h, v));
        platform.cursorX = GfxPointH(global);
        platform.cursorY = GfxPointV(global);
    }
    static void Press(TGradationSubDialog* pane)
    {
        TKelEvent event;
        event.kind = kKelEventMouseDown;
        pane->OnMouseDown(&event);
    }
    static void Move(TGradationSubDialog* pane)
    {
        TKelEvent event;
        event.kind = kKelEventMouseMove;
        pane->OnMouseMove(&event);
    }
    static void Release(TGradationSubDialog* pane)
    {
        TKelEvent event;
        event.kind = kKelEventMouseUp;
        pane->OnMouseUp(&event);
    }

    TestPlatform platform;
    ModalScope modal;
};

TEST_F(GradationEditor, PointLimitsAndAnExistingInput)
{
    auto caller = ReferenceCurve();
    TSeparationGradationDlg dialog(kSeparationGradationDialog, kGradationPaneDialog, 3, caller.get());
    ModalScripts()[kSeparationGradationDialog] = [&](TDialog*) {
        TGradationSubDialog* pane = dialog.Pane();
        GradationCurve* curve = pane->CurrentCurve();
        EXPECT_EQ(curve, &dialog.Curve(0));
        // Adding at an input that has a point only moves that point's output.
        EXPECT_EQ(pane->AddPoint(100, 60, true, false, false, nullptr, 0), kStatusOk);
        EXPECT_EQ(curve->pointCount[kBlack], 2);
        EXPECT_EQ(curve->controlY[kBlack][1], 60);
        for (int k = 1; k <= 29; ++k) EXPECT_EQ(pane->AddPoint(k * 3.0, k * 2.0, true, false, false, nullptr, 0), kStatusOk);
        EXPECT_EQ(curve->pointCount[kBlack], 31);
        EXPECT_EQ(pane->AddPoint(99, 50, true, false, false, nullptr, 0), kStatusIllegalArgument);
        EXPECT_EQ(curve->pointCount[kBlack], 31);
        // Only K is visible, so only K took the points.
        EXPECT_EQ(curve->pointCount[0], 3);
        EXPECT_EQ(curve->pointCount[1], 2);
        return dialog.ItemHit(nullptr, 2);
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
    // Cancel leaves the caller's curve as it was.
    EXPECT_EQ(caller->Equals(*ReferenceCurve(), -1), 1);
}

TEST_F(GradationEditor, MouseAddsPicksAndDragsOnlyTheBlackCurve)
{
    auto caller = ReferenceCurve();
    TSeparationGradationDlg dialog(kSeparationGradationDialog, kGradationPaneDialog, 3, caller.get());
    ModalScripts()[kSeparationGradationDialog] = [&](TDialog*) {
        TGradationSubDialog* pane = dialog.Pane();
        GradationCurve* curve = pane->CurrentCurve();
        // A click on C's own point adds a K point instead of picking C's.
        MouseAt(pane, 40, 70);
        Press(pane);
        Release(pane);
        EXPECT_EQ(curve->pointCount[0], 3);
        EXPECT_EQ(curve->pointCount[kBlack], 3);
        const double added = curve->controlX[kBlack][1];
        EXPECT_NEAR(added, 40, 1);
        // Picking the new point and dragging it within its neighbours moves it.
        MouseAt(pane, added, curve->controlY[kBlack][1]);
        Press(pane);
        EXPECT_TRUE(pane->IsDragging());
        MouseAt(pane, 70, 20);
        Move(pane);
        Release(pane);
        EXPECT_EQ(curve->pointCount[kBlack], 3);
        EXPECT_NEAR(curve->controlX[kBlack][1], 70, 1);
        EXPECT_NEAR(curve->controlY[kBlack][1], 20, 1);
        // With three points a drag out of the chart or past the neighbour
        // keeps all three.
        const double draggedX = curve->controlX[kBlack][1], draggedY = curve->controlY[kBlack][1];
        MouseAt(pane, draggedX, draggedY);
        Press(pane);
        const GfxRect chart = pane->ChartRect();
        MouseAtPixel(pane, chart.right + 20, chart.top + 10);
        Move(pane);
        Release(pane);
        EXPECT_EQ(PointsX(*curve, kBlack), (std::vector<double>{0, draggedX, 100}));
        EXPECT_EQ(curve->controlY[kBlack][1], draggedY);
        // With a fourth the dragged point goes.
        EXPECT_EQ(pane->AddPoint(85, 50, false, false, false, nullptr, 0), kStatusOk);
        MouseAt(pane, draggedX, draggedY);
        Press(pane);
        MouseAtPixel(pane, chart.right + 20, chart.top + 10);
        Move(pane);
        Release(pane);
        EXPECT_EQ(PointsX(*curve, kBlack), (std::vector<double>{0, 85, 100}));
        // A selected point moved past its neighbour outside a pick is taken
        // out and put in again at its new place.
        EXPECT_EQ(pane->AddPoint(50, 40, true, false, false, nullptr, 0), kStatusOk);
        EXPECT_EQ(pane->AddPoint(70, 60, false, false, false, nullptr, 0), kStatusOk);
        const std::vector<double> before = PointsX(*curve, kBlack);
        EXPECT_EQ(pane->MoveSelectedTo(90, 45), kStatusOk);
        const std::vector<double> after = PointsX(*curve, kBlack);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_NE(std::find(after.begin(), after.end(), 90.0), after.end());
        EXPECT_EQ(std::find(after.begin(), after.end(), 50.0), after.end());
        return dialog.ItemHit(nullptr, 1);
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    // OK hands the edited curve back.
    EXPECT_EQ(caller->pointCount[kBlack], 5);
    EXPECT_EQ(caller->pointCount[0], 3);
}

TEST_F(GradationEditor, RemovingKeepsMoreThanThreePointsAndTwoDistinctOnes)
{
    // K's points (a triple added around its middle input when given), the
    // input removed, and whether it goes; only K is visible.
    const struct {
        const char* what;
        std::vector<double> points;
        double triple;
        double remove;
        bool removed;
    } cases[] = {
        {"three distinct points", {0, 50, 100}, -1, 50, false},
        {"four distinct points", {0, 30, 60, 100}, -1, 30, true},
        {"a triple and an end: two distinct", {100}, 40, 100, false},
        {"a triple between the ends: three distinct", {0, 100}, 40, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto caller = ReferenceCurve();
        TSeparationGradationDlg dialog(kSeparationGradationDialog, kGradationPaneDialog, 3, caller.get());
        ModalScripts()[kSeparationGradationDialog] = [&](TDialog*) {
            TGradationSubDialog* pane = dialog.Pane();
            GradationCurve* curve = pane->CurrentCurve();
            curve->pointCount[kBlack] = 0;
            for (double x : c.points) {
                curve->controlX[kBlack][curve->pointCount[kBlack]] = x;
                curve->controlY[kBlack][curve->pointCount[kBlack]++] = x;
            }
            curve->Fit(kBlack);
            if (c.triple >= 0) {
                EXPECT_EQ(pane->AddPoint(c.triple, c.triple, false, false, true, nullptr, 0), kStatusOk);
            }
            std::vector<double> expected = PointsX(*curve, kBlack);
            if (c.removed) expected.erase(std::find(expected.begin(), expected.end(), c.remove));
            EXPECT_EQ(pane->RemovePoint(c.remove, 0, nullptr, nullptr), c.removed ? kStatusOk : kStatusIllegalArgument);
            EXPECT_EQ(PointsX(*curve, kBlack), expected);
            return dialog.ItemHit(nullptr, 2);
        };
        dialog.RunModal(0, nullptr);
    }
}

TEST_F(GradationEditor, AltAddsOnTheCurveAndAltShiftAddsACorner)
{
    auto caller = ReferenceCurve();
    TSeparationGradationDlg dialog(kSeparationGradationDialog, kGradationPaneDialog, 3, caller.get());
    ModalScripts()[kSeparationGradationDialog] = [&](TDialog*) {
        TGradationSubDialog* pane = dialog.Pane();
        GradationCurve* curve = pane->CurrentCurve();
        platform.keys = {kKeyAlt};
        MouseAt(pane, 30, 90);
        Press(pane);
        Release(pane);
        // On the curve: the output is the curve's own value there.
        EXPECT_EQ(curve->pointCount[kBlack], 3);
        EXPECT_NEAR(curve->controlY[kBlack][1], curve->controlX[kBlack][1], 1e-9);
        platform.keys = {kKeyAlt, kKeyShift};
        MouseAt(pane, 60, 10);
        Press(pane);
        Release(pane);
        EXPECT_EQ(curve->pointCount[kBlack], 6);
        EXPECT_EQ(pane->DistinctPoints(kBlack), 4);
        // The corner goes as a whole.
        EXPECT_EQ(pane->RemovePoint(curve->controlX[kBlack][3], 0, nullptr, nullptr), kStatusOk);
        EXPECT_EQ(curve->pointCount[kBlack], 3);
        platform.keys.clear();
        return dialog.ItemHit(nullptr, 2);
    };
    dialog.RunModal(0, nullptr);
}

TEST(GradationPane, InitCurvesWithoutACurvePassesOverSpacesThatHaveNone)
{
    GradationCurve first, second;
    std::memset(static_cast<void*>(&first), 0, sizeof first);
    std::memset(static_cast<void*>(&second), 0, sizeof second);
    first.colorSpace = second.colorSpace = kColorRGB;
    GradationCurve* list[2] = {&first, &second};
    TGradationSubDialog pane(kGradationPaneDialog, list, 2, nullptr, 3, 0);
    EXPECT_EQ(pane.InitCurves(nullptr, -1, 40, 2), kStatusOk);
    EXPECT_EQ(first.pointCount[0], 32);
    EXPECT_EQ(second.pointCount[2], 32);
    EXPECT_EQ(pane.Slot(kColorCMYK, 0), nullptr);
    KelPurgeObjects();
}

TEST_F(GradationEditor, TypedCommaValuesAndRgbStepsOfOne255th)
{
    FullGradationDialog dialog;
    ModalScripts()[8889] = [&](TDialog*) {
        dialog.SetItemValue(20, 2);  // RGB
        dialog.ItemHit(nullptr, 20);
        TGradationSubDialog* pane = dialog.Pane();
        GradationCurve* curve = pane->CurrentCurve();
        EXPECT_EQ(curve, &dialog.Curve(2));
        EXPECT_TRUE(ItemWidgetOf(&dialog, 25)->isHidden());  // three channels only
        EXPECT_EQ(pane->AddPoint(50, 50, true, false, false, nullptr, 0), kStatusOk);
        dialog.SetItemText(10, "25,5");
        dialog.SetItemText(13, "300");
        dialog.ItemHit(nullptr, 10);
        char input[32], output[32];
        dialog.GetItemText(10, input, sizeof input);
        dialog.GetItemText(13, output, sizeof output);
        // The edits typed in keep their texts, and the point its place,
        // until they are left.
        EXPECT_STREQ(input, "25,5");
        EXPECT_STREQ(output, "300");
        double x = 0, y = 0;
        EXPECT_TRUE(pane->GetSelectedPoint(&x, &y));
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 50);
        // The spin leaves them: 25.5 and 255 (300 clamped) of the RGB range
        // apply, then a step down of the output is one 255th of the range.
        TKelEvent down;
        down.SetNotifyCode(kKelNotifySpinUp);
        dialog.ItemHit(&down, 14);
        EXPECT_TRUE(pane->GetSelectedPoint(&x, &y));
        EXPECT_NEAR(x, 10, 1e-9);
        EXPECT_NEAR(y, 100 - 100.0 / 255, 1e-9);
        dialog.GetItemText(10, input, sizeof input);
        dialog.GetItemText(13, output, sizeof output);
        EXPECT_STREQ(input, "25.5");
        EXPECT_STREQ(output, "254.0");
        return dialog.ItemHit(nullptr, 1);
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
}

TEST_F(GradationEditor, GoingBackToLinkedCurvesAsksWhenTheyDiffer)
{
    FullGradationDialog dialog;
    MessageBoxRecorder boxes;
    ModalScripts()[8889] = [&](TDialog*) {
        TGradationSubDialog* pane = dialog.Pane();
        dialog.SetItemValue(27, 2);  // the first CMYK curve alone
        dialog.ItemHit(nullptr, 27);
        EXPECT_EQ(pane->CurveChoice(kColorCMYK), 0);
        EXPECT_EQ(pane->AddPoint(50, 20, true, false, false, nullptr, 0), kStatusOk);
        // Cancel keeps the list where it was.
        MessageBoxRecorder::answer = UiButton::Cancel;
        dialog.SetItemValue(27, 1);
        dialog.ItemHit(nullptr, 27);
        EXPECT_EQ(dialog.GetItemValue(27), 2);
        EXPECT_EQ(pane->CurveChoice(kColorCMYK), 0);
        EXPECT_EQ(boxes.shown.size(), 1u);
        if (!boxes.shown.empty()) {
            EXPECT_NE(boxes.shown[0].text.find("CMYK"), std::string::npos);
            EXPECT_EQ(boxes.shown[0].caption, "Warning");
        }
        // OK copies the edited curve onto the other.
        MessageBoxRecorder::answer = UiButton::Ok;
        dialog.SetItemValue(27, 1);
        dialog.ItemHit(nullptr, 27);
        EXPECT_EQ(pane->CurveChoice(kColorCMYK), 2);
        EXPECT_EQ(dialog.Curve(1).Equals(dialog.Curve(0), -1), 1);
        EXPECT_EQ(dialog.Curve(1).pointCount[0], 3);
        return dialog.ItemHit(nullptr, 1);
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(GradationEditor, TheSeparationRebuildsItsInksFromEachBlackCurveChange)
{
    SettingsPtr record = NewSettings(kSepGCR2, 95, 85, 85, 90, 20, 0.8);
    TSeparationDialog separation(record.get(), 2, nullptr);
    std::vector<double> xs, ys;
    ModalScripts()[kSeparationGradationDialog] = [&](TDialog* d) {
        auto* editor = static_cast<TSeparationGradationDlg*>(d);
        GradationCurve* curve = editor->Pane()->CurrentCurve();
        // C, M and Y are the separation of the grey axis; K starts at StartK.
        for (int i = 0; i < kGradationBaseSize; i += 11) {
            const double grey = i * 100.0 / 99;
            double inks[4];
            SepSeparateColor(record.get(), grey, grey, grey, inks);
            EXPECT_EQ(curve->baseTable[0][i], inks[0]) << i;
        }
        EXPECT_EQ(curve->pointCount[kBlack], 5);
        EXPECT_NEAR(curve->controlX[kBlack][2], 20, 1e-12);
        EXPECT_EQ(editor->Pane()->AddPoint(60, 30, true, false, false, nullptr, 0), kStatusOk);
        xs = PointsX(*curve, kBlack);
        ys.assign(curve->controlY[kBlack], curve->controlY[kBlack] + curve->pointCount[kBlack]);
        // The change reached the separation dialog, which put the inks of
        // the new black into C, M and Y at once.
        SettingsPtr expected(SepCopySettings(record.get()));
        SepSetSettings(expected.get(), kSepGCR2, 20, 0.8, 95, 85, 85, curve->Evaluate(100, kBlack),
                       int16_t(xs.size()), xs.data(), ys.data());
        for (int i = 0; i < kGradationBaseSize; i += 11) {
            const double grey = i * 100.0 / 99;
            double inks[4];
            SepSeparateColor(expected.get(), grey, grey, grey, inks);
            EXPECT_EQ(curve->baseTable[0][i], inks[0]) << i;
            EXPECT_EQ(curve->baseTable[2][i], inks[2]) << i;
        }
        return editor->ItemHit(nullptr, 1);
    };
    ModalScripts()[kSeparationDialog] = [&](TDialog*) {
        EXPECT_EQ(separation.ItemHit(nullptr, 41), kStatusOk);
        return separation.ItemHit(nullptr, 1);
    };
    EXPECT_EQ(separation.RunModal(0, nullptr), kStatusOk);
    int16_t n = 32;
    double x[32], y[32], maxima[4];
    SepGetSettings(record.get(), nullptr, nullptr, nullptr, maxima, &n, x, y);
    ASSERT_EQ(size_t(n), xs.size());
    for (size_t k = 0; k < xs.size(); ++k) {
        EXPECT_EQ(x[k], xs[k]);
        EXPECT_EQ(y[k], ys[k]);
    }
    EXPECT_EQ(maxima[3], ys.back());
}

}  // namespace
