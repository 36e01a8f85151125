// Which items of the menu bar are enabled over every kind of front window,
// read from the menu records as the menu bar shows them after a refresh: a
// Lab, RGB, CMY, CMYK and spectral chart, a picture, a chart with a filter
// attached, the filter's own window and no window at all; each with Alt up
// and held, since a key held while a menu opens must not change it. The
// menu bar on the screen opened by the mouse and the keyboard. Also Filter >
// Mode chosen as the menu bar chooses it, and the histogram's read-outs then.
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMenus.h"
#include "app/documents/DocumentFromFile.h"
#include "app/shell/MainFrame.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "filters/FilterDialog.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "support/TempFolder.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiWindows.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Windows/Gfx.h"
#include "ui/qt/ItemWidgets.h"
#include "ui/qt/WindowRegistry.h"
#include "support/HoverMouse.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kMenuFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// The menus in the order of a row's columns.
constexpr int32_t kMenus[] = {kMenuFile,     kMenuEdit,        kMenuFilter,       kMenuMode,
                              kMenuCIEFilter, kMenuOtherFilter, kMenuModeFilter,   kMenuLayoutFilter,
                              kMenuTools,    kMenuSpecial,     kMenuWindow,       kMenuHelp};
constexpr size_t kMenuCount = sizeof kMenus / sizeof kMenus[0];

// A menu as the bar shows it: its title's state, ':', then one character per
// item: '1' enabled, '0' grey, '-' separator; a submenu's is its title's.
std::string Shown(int32_t number)
{
    TMenu* menu = FindMenu(number);
    if (menu == nullptr || menu->GetRecord() == nullptr) return "missing";
    const MenuRecord* record = menu->GetRecord();
    std::string shown = record->enabled ? "1:" : "0:";
    for (const MenuItemRecord& item : record->items) shown += item.separator ? '-' : item.enabled ? '1' : '0';
    return shown;
}

class MenuEnabling : public MenuDocumentFixture {
protected:
    std::string WritePicture()
    {
        ImageBuffer* image = nullptr;
        EXPECT_EQ(ImageBufferAllocate(&image, 9, 12, 0, kColorRGB, 8), kStatusOk);
        const std::string path = folder_.File("picture.tif");
        EXPECT_EQ(ImageFileWrite(path.c_str(), image, 0, nullptr, 0), kStatusOk);
        ImageBufferFree(image);
        return path;
    }

    // Opens the front window of a case: a chart of the type, a picture, a
    // Lab chart with the UPN calculation attached (its window in front with
    // "filter window"), or nothing.
    void OpenFront(const std::string& kind)
    {
        TTestChartDialog* window = nullptr;
        if (kind == "picture") {
            ASSERT_EQ(OpenDocumentFile(WritePicture().c_str()), kStatusOk);
            window = OpenChartWindows().back();
        } else if (kind == "spectral") {
            auto* document = new THandleTC;
            ASSERT_EQ(document->Create(0, 4, 12, kColorSpkt), kStatusOk);
            window = OpenWindowOn(document, "Spectra");
        } else if (kind != "none") {
            const ColorDataType type = kind == "RGB"    ? kColorRGB
                                       : kind == "CMY"  ? kColorCMY
                                       : kind == "CMYK" ? kColorCMYK
                                                        : kColorLab;
            window = OpenWindowOn(MakeLabDocument(24, 6, type), kind.c_str());
        }
        if (window == nullptr) return;
        window->Activate();
        if (kind == "filter attached" || kind == "filter window") {
            ASSERT_EQ(KelSendCommandTo(window, 1414, 0), kStatusOk);
            ASSERT_NE(window->GetFilter(), nullptr);
            if (kind == "filter window")
                window->GetFilter()->Activate();
            else
                window->Activate();
        }
    }

    TempFolder folder_;
};

struct Case {
    const char* front;
    const char* menus[kMenuCount];
};

TEST_F(MenuEnabling, EveryMenuFollowsTheEnablingOfItsFrontWindow)
{
    const char* none = "0:0000000000000-00000000000000-00";
    const char* all = "1:1111111111111-11111111111111-11";
    const Case cases[] = {
        //  File, Edit, Filter, Mode,
        //  Colorimetry, Others, Convert to, Layout and Format,
        //  Tools, Special, Window, Help
        {"none",
         {"1:1100000-1000-1", "1:0-00000-000-00000-11", "0:0000000000", none,
          "0:0-0000-0000000", "0:0000-0000000000000000", "0:00-000", "0:000000000000",
          "0:00-000000-00000", "1:1111100-1111111111-0", "0:1", "1:11"}},
        {"Lab",
         {"1:1100111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:1-1111-1101111", "1:1110-1100100011000111", "1:01-011", "1:111111111111",
          "1:01-111111-11111", "1:1111101-1111111111-0", "1:1", "1:11"}},
        {"RGB",
         {"1:1100111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:0-0010-1100000", "1:1111-1101100111000111", "1:01-011", "1:111111111111",
          "1:01-111111-11111", "1:1111101-1111111111-0", "1:1", "1:11"}},
        {"CMY",
         {"1:1100111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:0-0010-1100000", "1:1111-1100100011000111", "1:01-111", "1:111111111111",
          "1:01-111111-11111", "1:1111101-1111111111-0", "1:1", "1:11"}},
        {"CMYK",
         {"1:1100111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:0-0010-1100000", "1:1111-0100110011000111", "1:01-011", "1:111111111111",
          "1:00-111111-11111", "1:1111101-1111111111-0", "1:1", "1:11"}},
        {"spectral",
         {"1:1100111-1010-1", "1:0-11110-110-11001-11", "1:0000011111", none,
          "1:0-0010-1100000", "1:0101-0110000010111111", "1:10-000", "1:001111000000",
          "1:00-111101-11111", "1:1111101-1111111111-0", "1:1", "1:11"}},
        {"picture",
         {"1:1100110-1110-1", "1:0-11100-110-11001-11", "1:0001111111", all,
          "1:0-0010-0000000", "1:1111-1101100111000111", "1:01-011", "1:111111111111",
          "1:01-001010-00001", "1:1111101-1111111111-0", "1:1", "1:11"}},
        {"filter attached",
         {"1:1100111-1010-1", "1:0-11110-110-11001-11", "1:1000001001", none,
          "0:0-0000-0000000", "1:0000-0100000000000000", "0:00-000", "0:000000000000",
          "1:01-011001-10001", "1:1111101-1111111111-0", "1:11", "1:11"}},
        {"filter window",
         {"1:1100100-1000-1", "1:0-00000-000-00000-11", "1:0100000000", none,
          "0:0-0000-0000000", "0:0000-0000000000000000", "0:00-000", "0:000000000000",
          "0:00-000000-00000", "1:1111101-1111111111-0", "1:11", "1:11"}},
    };
    for (const Case& c : cases) {
        OpenFront(c.front);
        for (const bool alt : {false, true}) {
            SCOPED_TRACE(std::string(c.front) + (alt ? ", Alt held" : ""));
            services.alt = alt;
            UiUpdateMenus(true);
            services.alt = false;
            for (size_t m = 0; m < kMenuCount; ++m) EXPECT_EQ(Shown(kMenus[m]), c.menus[m]) << "menu " << kMenus[m];
        }
        CloseAllDocumentWindows();
    }
}

// The action of a menu (the bar or a popup) whose text, without '&', is the
// title; null when none.
QAction* ActionTitled(const QWidget* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == title) return action;
    return nullptr;
}

void MenuPump()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The popup menu open on the screen, null when none.
QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

void CloseEveryPopup()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        MenuPump();
    }
}

// The menu bar as Qt opens it, by the mouse and by the keyboard: a title
// none of whose items is enabled stays closed, and so does a submenu whose
// items are all grey, hovered or reached with the arrow keys; a title with
// an enabled item opens.
TEST_F(MenuEnabling, TheMenuBarOpensOnlyWhatOffersSomethingToChoose)
{
    std::unique_ptr<CMainFrame> frame(CreateMainFrame(nullptr, true, main_->GetFlags(), nullptr));
    BuildMenus();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QMenuBar* bar = frame->menuBar();
    const auto clickTitle = [&](const char* title) {
        QAction* action = ActionTitled(bar, title);
        if (action == nullptr) return;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(action).center());
        MenuPump();
    };

    // No document window: Filter and Tools offer nothing, Special does.
    UiUpdateMenus(true);
    MenuPump();
    for (const char* title : {"Filter", "Tools"}) {
        SCOPED_TRACE(title);
        QAction* action = ActionTitled(bar, title);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->isEnabled());
        clickTitle(title);
        EXPECT_EQ(OpenPopup(), nullptr);
        CloseEveryPopup();
        QTest::keyClick(frame.get(), title[0] == 'F' ? Qt::Key_I : Qt::Key_T, Qt::AltModifier);
        MenuPump();
        EXPECT_EQ(OpenPopup(), nullptr);
        CloseEveryPopup();
    }
    clickTitle("Special");
    EXPECT_NE(OpenPopup(), nullptr);
    CloseEveryPopup();

    // A chart with a filter attached in front: of Filter's submenus only
    // Others has an enabled item.
    OpenFront("filter attached");
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    MenuPump();
    QTest::keyClick(frame.get(), Qt::Key_I, Qt::AltModifier);
    MenuPump();
    QMenu* filter = OpenPopup();
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->menuAction(), ActionTitled(bar, "Filter"));
    const std::set<QString> grey = {"Mode", "Colorimetry", "Conversion", "Layout and Format"};
    for (const QString title : {"Mode", "Colorimetry", "Others", "Conversion", "Layout and Format"}) {
        QAction* action = ActionTitled(filter, title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        ASSERT_NE(action->menu(), nullptr) << title.toStdString();
        EXPECT_EQ(action->isEnabled(), grey.count(title) == 0) << title.toStdString();
        // The mouse resting on the title opens the submenu only when it has
        // something to choose.
        const QPoint at = filter->actionGeometry(action).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(filter->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(filter, &move);
        // A submenu opens after the style's delay: an enabled one is waited
        // for, a grey one given twice that time.
        const int delay = filter->style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, filter);
        for (int waited = 0; waited < (grey.count(title) != 0 ? 2 * delay + 100 : 5000) &&
                             OpenPopup() != action->menu();
             waited += 20)
            QTest::qWait(20);
        EXPECT_EQ(OpenPopup() == action->menu(), grey.count(title) == 0) << title.toStdString();
        if (OpenPopup() != filter) OpenPopup()->close();
        MenuPump();
    }
    // The arrow keys pass over the grey titles; Right opens Others.
    ASSERT_EQ(OpenPopup(), filter);
    std::set<QString> reached;
    for (int step = 0; step < 2 * filter->actions().size(); ++step) {
        QTest::keyClick(filter, Qt::Key_Down);
        if (QAction* active = filter->activeAction()) reached.insert(active->text().remove(QLatin1Char('&')));
    }
    for (const QString& title : grey) EXPECT_EQ(reached.count(title), 0u) << title.toStdString();
    EXPECT_EQ(reached.count("Others"), 1u);
    for (int step = 0; step < filter->actions().size() && filter->activeAction() != ActionTitled(filter, "Others");
         ++step)
        QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Right);
    MenuPump();
    EXPECT_EQ(OpenPopup(), ActionTitled(filter, "Others")->menu());
    CloseEveryPopup();
    frame.reset();
}

// FOGRA39L as a user opens it: Filter > Mode > "CMY" converts the values,
// also when the menu was opened with Alt (the keyboard's way to the menu
// bar); chosen with Alt held it changes the type only.
TEST_F(MenuEnabling, ModeConvertsAChartThatTheMenuOpenedWithAltShows)
{
    if (!std::filesystem::exists(kMenuFogra39)) GTEST_SKIP() << "test data not installed";
    constexpr int32_t kModeCmy = kMenuMode * 100 + 4;
    for (const bool altWhileChoosing : {false, true}) {
        SCOPED_TRACE(altWhileChoosing ? "chosen with Alt" : "chosen");
        ASSERT_EQ(OpenDocumentFile(kMenuFogra39), kStatusOk);
        TTestChartDialog* window = OpenChartWindows().back();
        window->Activate();
        const std::vector<double> lab = ColorOf(window->GetDocument(), 100);
        services.alt = true;
        UiUpdateMenus(true);
        services.alt = altWhileChoosing;
        EXPECT_EQ(RouteMenuCommand(kModeCmy), kStatusOk);
        services.alt = false;
        THandleColor* document = window->GetDocument();
        EXPECT_EQ(document->GetColorDataType(), kColorCMY);
        EXPECT_EQ(document->GetCount(), 1617);
        const std::vector<double> cmy = ColorOf(document, 100);
        if (altWhileChoosing) {
            EXPECT_EQ(cmy, lab);
        } else {
            EXPECT_NE(cmy, lab);
            for (double value : cmy) EXPECT_TRUE(std::isfinite(value) && value >= 0 && value <= 100) << value;
        }
        CloseAllDocumentWindows();
    }
}

// An item's text as the histogram window shows it.
std::string HistogramText(THistogramDisplay* histogram, int16_t item)
{
    const auto* label = qobject_cast<QLabel*>(UiWidgetOfHandle(histogram->GetItemWindow(item)));
    return label != nullptr ? label->text().toStdString() : "(no label)";
}

// FOGRA39L opened, and Tools > Show Histogram on its window; null when the
// histogram did not open.
THistogramDisplay* ShowFogra39Histogram(TTestChartDialog** window)
{
    constexpr int32_t kShowHistogram = kMenuTools * 100 + 6;
    if (OpenDocumentFile(kMenuFogra39) != kStatusOk) return nullptr;
    *window = OpenChartWindows().back();
    (*window)->Activate();
    UiUpdateMenus(true);
    if (RouteMenuCommand(kShowHistogram) != kStatusOk) return nullptr;
    return (*window)->HistogramWindow();
}

// FOGRA39L's histogram (Tools > Show Histogram) read out under the mouse,
// then Filter > Mode > CMY on the chart: the read-outs of the L channel go;
// the new bars have none until the mouse moves over them.
TEST_F(MenuEnabling, HistogramReadoutsGoWhenModeChangesTheChart)
{
    if (!std::filesystem::exists(kMenuFogra39)) GTEST_SKIP() << "test data not installed";
    constexpr int32_t kModeCmy = kMenuMode * 100 + 4;
    TTestChartDialog* window = nullptr;
    THistogramDisplay* histogram = ShowFogra39Histogram(&window);
    ASSERT_NE(histogram, nullptr);
    QWidget* widget = UiWidgetOfHandle(histogram->GetWindow());
    ASSERT_NE(widget, nullptr);
    const auto shown = [&] {
        std::string text;
        for (const int16_t item : {15, 17, 19}) text += HistogramText(histogram, item) + "|";
        return text;
    };
    GfxRect plot{};
    histogram->GetItemRect(1, &plot);
    hover_test::HoverOver(widget, QPoint(plot.left + 165, plot.top + 5));
    ASSERT_EQ(shown(), "64.71|9|68.95|");
    window->Activate();
    UiUpdateMenus(true);
    ASSERT_EQ(RouteMenuCommand(kModeCmy), kStatusOk);
    MenuPump();
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
    ASSERT_EQ(window->HistogramWindow(), histogram);
    EXPECT_EQ(histogram->GetChannelCount(), 3);
    EXPECT_EQ(shown(), "|||");
    hover_test::MoveAway();
    histogram->Close();
}

// FOGRA39L's histogram zoomed with its arrows as the user clicks them. The up
// arrow enlarges the bars until a bin of one count reaches the top of the
// plot and stops there, however often it is clicked: after 80 clicks every
// bar of the shown channel stands full height (none lost to a height beyond
// the integers), and one click down brings the lowest ones below the top at
// once. The down arrow stops while the tallest bar is still drawn.
TEST_F(MenuEnabling, HistogramZoomStopsAtItsLimits)
{
    if (!std::filesystem::exists(kMenuFogra39)) GTEST_SKIP() << "test data not installed";
    TTestChartDialog* window = nullptr;
    THistogramDisplay* histogram = ShowFogra39Histogram(&window);
    ASSERT_NE(histogram, nullptr);
    auto* arrows = dynamic_cast<UpDownWidget*>(UiWidgetOfHandle(histogram->GetItemWindow(2)));
    ASSERT_NE(arrows, nullptr);
    uint32_t largest = 0;
    for (int32_t c = 0; c < histogram->GetChannelCount(); ++c)
        for (int32_t i = 0; i < kHistogramBins; ++i) largest = std::max(largest, histogram->GetBins(c)[i]);
    ASSERT_GT(largest, 1u);
    const uint32_t* bins = histogram->GetBins(0);
    int32_t filled = 0, single = 0;
    for (int32_t i = 0; i < kHistogramBins; ++i) {
        filled += bins[i] != 0;
        single += bins[i] == 1;
    }
    ASSERT_GT(single, 0);
    GfxRect plot{};
    histogram->GetItemRect(1, &plot);
    const int32_t h = plot.bottom - plot.top;
    // The bars as the window shows them: the black run up from the bottom
    // of each column of the plot.
    const auto heights = [&] {
        std::vector<int32_t> shown(kHistogramBins, 0);
        for (int32_t i = 0; i < kHistogramBins; ++i) {
            GfxColor pixel{};
            while (shown[size_t(i)] <= h &&
                   GfxGetPixelOf(histogram->GetWindow(), plot.left + i, plot.bottom - shown[size_t(i)], &pixel) &&
                   pixel == GfxColor{})
                ++shown[size_t(i)];
        }
        return shown;
    };
    const auto click = [&](QToolButton* arrow, int times) {
        for (int k = 0; k < times; ++k) QTest::mouseClick(arrow, Qt::LeftButton);
        MenuPump();
    };

    click(arrows->UpButton(), 80);
    EXPECT_EQ(histogram->GetScale(), double(largest));
    EXPECT_EQ(histogram->BarsDrawn(), filled);
    std::vector<int32_t> shown = heights();
    for (int32_t i = 0; i < kHistogramBins; ++i) {
        if (bins[i] != 0) {
            EXPECT_GE(shown[size_t(i)], h) << "column " << i;
        } else {
            EXPECT_EQ(shown[size_t(i)], 0) << "column " << i;
        }
    }

    click(arrows->DownButton(), 1);
    EXPECT_EQ(histogram->GetScale(), largest * 0.8);
    shown = heights();
    int32_t lowered = 0;
    for (int32_t i = 0; i < kHistogramBins; ++i) lowered += bins[i] == 1 && shown[size_t(i)] < h;
    EXPECT_EQ(lowered, single);

    click(arrows->DownButton(), 300);
    const double smallest = histogram->GetScale();
    EXPECT_GT(smallest, 0.0);
    EXPECT_GE(histogram->BarsDrawn(), 1);
    click(arrows->DownButton(), 1);
    EXPECT_EQ(histogram->GetScale(), smallest);
    click(arrows->UpButton(), 1);
    EXPECT_EQ(histogram->GetScale(), smallest * 1.25);
    histogram->Close();
}

// FOGRA39L's histogram gives the figures of its values: a mean 4.97,
// deviation 25.39, median 0.95; b 4.42, 25.77, -0.22 (not those of the
// bins, which read Lab's bytes over -128..128); the value under the mouse
// is the one the bin stands for, a = 0 at column 128.
TEST_F(MenuEnabling, HistogramOfFogra39GivesTheFiguresOfItsValues)
{
    if (!std::filesystem::exists(kMenuFogra39)) GTEST_SKIP() << "test data not installed";
    TTestChartDialog* window = nullptr;
    THistogramDisplay* histogram = ShowFogra39Histogram(&window);
    ASSERT_NE(histogram, nullptr);
    QWidget* widget = UiWidgetOfHandle(histogram->GetWindow());
    const auto text = [&](int16_t item) { return HistogramText(histogram, item); };
    auto* chooser = qobject_cast<QComboBox*>(UiWidgetOfHandle(histogram->GetItemWindow(3)));
    ASSERT_NE(chooser, nullptr);
    const struct {
        int channel;
        const char *mean, *deviation;
        double median;
        const char* readout;  // value | count | cumulated at column 128
    } cases[] = {
        {1, "4.97", "25.39", 0.95, "0.00|"},
        {2, "4.42", "25.77", -0.22, "0.00|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        chooser->setCurrentIndex(c.channel);
        emit chooser->activated(c.channel);
        MenuPump();
        EXPECT_EQ(histogram->GetStatistics().count, 1617u);
        EXPECT_EQ(text(7), c.mean);
        EXPECT_EQ(text(9), c.deviation);
        EXPECT_NEAR(histogram->GetStatistics().median, c.median, 1e-9);
        GfxRect plot{};
        histogram->GetItemRect(1, &plot);
        hover_test::HoverOver(widget, QPoint(plot.left + 128, plot.top + 5));
        EXPECT_EQ(text(15) + "|", c.readout);
        // The bar there holds the patches whose value rounds (half up) to 0.
        uint32_t zeros = 0;
        for (int32_t i = 0; i < 1617; ++i) {
            const double value = ColorOf(window->GetDocument(), i)[size_t(c.channel)];
            zeros += value >= -0.5 && value < 0.5;
        }
        EXPECT_EQ(text(17), std::to_string(zeros));
    }
    hover_test::MoveAway();
    histogram->Close();
}

} // namespace
