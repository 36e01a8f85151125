// The dot-gain window: profiles dropped through the framework, "Calc"
// naming and refilling curves per profile and channel, and its look.
#include "tests/ui/UiTestSupport.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Displays/DotGainDialog.h"
#include "ui/Displays/GraphicDialog.h"
#include "ui/qt/DialogWindow.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <string>

namespace {

const std::string kDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char kStoredShot[] = VANTARIS_SOURCE_DIR "/tests/ui/data/888.png";

void Drop(TDialog& dialog, const std::string& path)
{
    auto* drop = new KelFileDrop;
    drop->paths.push_back(path);
    UiDialogWindowOf(dialog.GetWindow())->Send(kWmDropFiles, reinterpret_cast<uintptr_t>(drop), 0);
}

std::string ItemText(TDialog& dialog, int16_t item)
{
    char text[1025] = {};
    dialog.GetItemText(item, text, sizeof text);
    return text;
}

TEST(DotGainDialog, DroppedProfilesGiveOneFamilyOfCurvesEach)
{
    if (!std::filesystem::exists(kDefaultCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    // A second family under another file name: a copy of the profile, in a
    // folder of this run's own.
    TempFolder folder;
    const std::string copy = folder.File("dotgain-copy.icc");
    std::filesystem::copy_file(kDefaultCmyk, copy);

    TDotGainDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.Show();
    EXPECT_EQ(ItemText(dialog, 2), "");
    // Without a profile nothing can be swept.
    EXPECT_NE(dialog.ItemHit(nullptr, 3), kStatusOk);

    Drop(dialog, kDefaultCmyk);
    ProcessEvents();
    EXPECT_EQ(ItemText(dialog, 2), "default_cmyk.icc");
    const int32_t before = TCurveObject::RegisteredCount();
    ASSERT_EQ(dialog.ItemHit(nullptr, 3), kStatusOk);
    EXPECT_EQ(TCurveObject::RegisteredCount(), before + 4);
    TCurveObject* cyan = TCurveObject::FindByName("Dot Gain default_cmyk.icc (Cyan)");
    ASSERT_NE(cyan, nullptr) << TCurveObject::Registered(before)->GetName();
    ASSERT_EQ(cyan->GetCount(), 100);
    EXPECT_NEAR(cyan->GetY(0), 0, 1e-9);
    EXPECT_NEAR(cyan->GetY(99), 0, 1e-9);
    EXPECT_GT(cyan->GetY(50), 0);
    ASSERT_NE(TCurveObject::FindByName("Dot Gain default_cmyk.icc (Black)"), nullptr);

    // The same profile again replaces the points; another file adds curves.
    cyan->SetPoint(50, 50, -7);
    ASSERT_EQ(dialog.ItemHit(nullptr, 3), kStatusOk);
    EXPECT_EQ(TCurveObject::RegisteredCount(), before + 4);
    EXPECT_GT(cyan->GetY(50), 0);
    Drop(dialog, copy);
    ProcessEvents();
    ASSERT_EQ(dialog.ItemHit(nullptr, 3), kStatusOk);
    EXPECT_EQ(TCurveObject::RegisteredCount(), before + 8);
    EXPECT_NE(TCurveObject::FindByName("Dot Gain dotgain-copy.icc (Yellow)"), nullptr);
    if (TGraphicDialog* graph = TGraphicDialog::GetInstance()) graph->Close();
    dialog.Close();
    ProcessEvents();
    // The closed plot leaves the chain, or the next one asked for would be it.
    KelPurgeObjects();
    // The curves belong to the process-wide list, which never frees them.
    while (TCurveObject::RegisteredCount() > before) delete TCurveObject::Registered(before);
}

TEST(DotGainDialog, ATypedPathIsUsedAsADroppedOne)
{
    if (!std::filesystem::exists(kDefaultCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    TDotGainDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.Show();
    auto* field = qobject_cast<QLineEdit*>(UiDialogWindowOf(dialog.GetWindow())->ItemWidget(2));
    ASSERT_NE(field, nullptr);
    const int32_t before = TCurveObject::RegisteredCount();
    QTest::keyClicks(field, QString::fromStdString(kDefaultCmyk));
    ASSERT_EQ(dialog.ItemHit(nullptr, 3), kStatusOk);
    EXPECT_STREQ(dialog.GetProfile().Path(), kDefaultCmyk.c_str());
    EXPECT_EQ(ItemText(dialog, 2), "default_cmyk.icc");
    EXPECT_EQ(TCurveObject::RegisteredCount(), before + 4);
    EXPECT_NE(TCurveObject::FindByName("Dot Gain default_cmyk.icc (Magenta)"), nullptr);
    // The shown name stands for the profile taken; a missing file typed over
    // it fails with the opening's status and adds no curve.
    ASSERT_EQ(dialog.ItemHit(nullptr, 3), kStatusOk);
    EXPECT_EQ(TCurveObject::RegisteredCount(), before + 4);
    field->selectAll();
    QTest::keyClicks(field, "/nowhere/missing.icc");
    EXPECT_NE(dialog.ItemHit(nullptr, 3), kStatusOk);
    EXPECT_EQ(TCurveObject::RegisteredCount(), before + 4);
    if (TGraphicDialog* graph = TGraphicDialog::GetInstance()) graph->Close();
    dialog.Close();
    ProcessEvents();
    while (TCurveObject::RegisteredCount() > before) delete TCurveObject::Registered(before);
}

TEST(DotGainDialog, LooksAsStored)
{
    TDotGainDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.Show();
    QWidget* window = WindowWidgetOf(&dialog);
    if (window->devicePixelRatioF() != 1.0) {
        dialog.Close();
        GTEST_SKIP() << "the stored screenshot is at scale 1";
    }
    dialog.HandleDroppedFile(nullptr, "/somewhere/Printer.icc");
    window->update();
    ProcessEvents();
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredShot), 0);
    dialog.Close();
    ProcessEvents();
}

} // namespace
