// Shared pieces of the colour appearance tests: the FOGRA39 characterisation
// as the program opens it, item hits as the user makes them, and the
// LittleCMS forms of the whites.
#pragma once
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/FilterBindings.h"

#include "ui/Dialogs/Dialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/qt/WindowRegistry.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace appearance_test {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

inline QWidget* ItemWidget(TDialog* dialog, int16_t item) { return UiWidgetOfHandle(dialog->GetItemWindow(item)); }

// A button pressed with the mouse.
inline void Click(TDialog* dialog, int16_t item) { QTest::mouseClick(ItemWidget(dialog, item), Qt::LeftButton); }

// A chooser's entry (from 1) picked as the user picks it.
inline void Choose(TDialog* dialog, int16_t item, int entry)
{
    auto* combo = qobject_cast<QComboBox*>(ItemWidget(dialog, item));
    ASSERT_NE(combo, nullptr) << item;
    combo->setCurrentIndex(entry - 1);
    emit combo->activated(entry - 1);
}

// Types a text into an edit field key by key (the field emptied first).
inline void Type(TDialog* dialog, int16_t item, const std::string& text)
{
    auto* edit = qobject_cast<QLineEdit*>(ItemWidget(dialog, item));
    ASSERT_NE(edit, nullptr) << item;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

inline std::string Text(TDialog* dialog, int16_t item)
{
    char text[1024] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

// A step of a person at the screen: once the field has the focus (the keys
// typed went there; false until then), a click into the groove of the
// horizontal slider near its right or left end, then `seen`.
inline std::function<bool()> ClickSliderEndStep(TDialog* dialog, int16_t field, int16_t slider, bool right,
                                                std::function<void()> seen)
{
    return [=] {
        if (QApplication::focusWidget() != ItemWidget(dialog, field)) return false;
        auto* bar = qobject_cast<QSlider*>(ItemWidget(dialog, slider));
        if (bar == nullptr) return false;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(right ? bar->width() - 3 : 3, bar->height() / 2));
        seen();
        return true;
    };
}

// Numbers of a field as the C locale writes them, whatever the locale.
inline bool Numbers(const std::string& text, double* out, int count = 3)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        while (p < end && *p == ' ') ++p;
        const auto result = std::from_chars(p, end, out[i]);
        if (result.ec != std::errc()) return false;
        p = result.ptr;
    }
    return true;
}

// Answers the file dialog with a path (an empty one cancels).
struct ChosenFile {
    explicit ChosenFile(std::string chosen) : previous(UiSetFileDialogHook(Answer)) { path = std::move(chosen); }
    ~ChosenFile() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        filters = request.filters;
        if (path.empty()) return false;
        answer->path = path;
        return true;
    }
    static inline std::string path;
    static inline std::vector<std::string> filters;  // those the last dialog offered
    UiFileDialogHook previous;
};

// A measurement list's open dialog offers every file its reader takes under
// one filter (a .ti3 or CXF file must not hide behind "*.txt"), then all files.
inline void ExpectEveryMeasurementFileOffered(const std::vector<std::string>& filters)
{
    ASSERT_EQ(filters.size(), 2u);
    // "Name (*.a *.b)": the patterns between the parentheses, each followed
    // by a blank.
    const size_t open = filters[0].rfind('(');
    ASSERT_NE(open, std::string::npos) << filters[0];
    std::string patterns = filters[0].substr(open + 1);
    if (!patterns.empty() && patterns.back() == ')') patterns.back() = ' ';
    for (const char* pattern : {"*.txt", "*.ti1", "*.ti2", "*.ti3", "*.it8", "*.cgats", "*.sp", "*.cxf"})
        EXPECT_NE((' ' + patterns).find(' ' + std::string(pattern) + ' '), std::string::npos)
            << pattern << " in " << filters[0];
    EXPECT_NE(filters[1].find("(*.*)"), std::string::npos) << filters[1];
}

// Fixture: FOGRA39L.ti3 opened as the program opens it, in its one window,
// with the filters bound to their menu rows.
class FograWindowFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
        DocumentFixture::SetUp();
        InstallFilterBindings();
        ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
        const auto windows = OpenChartWindows();
        ASSERT_EQ(windows.size(), 1u);
        window = windows[0];
    }
    void TearDown() override
    {
        if (window == nullptr) return;
        DocumentFixture::TearDown();
    }
    TTestChartDialog* window = nullptr;
};

} // namespace appearance_test

namespace appearance_test {

// Whether a window, once settled, looks exactly as its stored picture in
// tests/app/data (see support/Screenshots.h); says by how many pixels not.
inline ::testing::AssertionResult LooksAsStored(TDialog* dialog, const char* name)
{
    const int differing = screenshot_test::DifferingPixels(UiWidgetOfHandle(dialog->GetWindow()),
                                                           std::string(VANTARIS_SOURCE_DIR "/tests/app/data/") + name);
    if (differing == 0) return ::testing::AssertionSuccess();
    if (differing < 0) return ::testing::AssertionFailure() << name << ": no window or no stored picture of its size";
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
}

} // namespace appearance_test
