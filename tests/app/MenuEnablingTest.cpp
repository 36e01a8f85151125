// Which items of the menu bar are enabled over every kind of front window,
// read from the menu records as the menu bar shows them after a refresh: a
// Lab, RGB, CMY, CMYK and spectral chart, a picture, a chart with a filter
// attached, the filter's own window and no window at all; each with Alt up
// and held, since a key held while a menu opens must not change it. Also
// Filter > Mode chosen as the menu bar chooses it.
#include "DocumentTestSupport.h"

#include "app/KVSMenus.h"
#include "app/documents/DocumentFromFile.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ProgramServices.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "filters/FilterDialog.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "support/TempFolder.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiWindows.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// The menus in the order of a row's columns.
constexpr int32_t kMenus[] = {kMenuFile,     kMenuEdit,        kMenuFilter,       kMenuMode,
                              kMenuCIEFilter, kMenuOtherFilter, kMenuModeFilter,   kMenuLayoutFilter,
                              kMenuTools,    kMenuSpecial,     kMenuWindow,       kMenuHelp};
constexpr size_t kMenuCount = sizeof kMenus / sizeof kMenus[0];

// A menu as the bar shows it: its title's state, ':', then one character per
// item: '1' enabled, '0' grey, '-' separator.
std::string Shown(int32_t number)
{
    TMenu* menu = FindMenu(number);
    if (menu == nullptr || menu->GetRecord() == nullptr) return "missing";
    const MenuRecord* record = menu->GetRecord();
    std::string shown = record->enabled ? "1:" : "0:";
    for (const MenuItemRecord& item : record->items) shown += item.separator ? '-' : item.enabled ? '1' : '0';
    return shown;
}

class MenuEnabling : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallProgramServices();
        BuildMenus();
        previousModal_ = UiSetRunModalHook([](TDialog*) { return static_cast<int32_t>(kStatusCancelled); });
    }
    void TearDown() override
    {
        UiSetRunModalHook(previousModal_);
        CloseAllDocumentWindows();
        DocumentFixture::TearDown();
    }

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
    UiRunModalHook previousModal_ = nullptr;
};

struct Case {
    const char* front;
    const char* menus[kMenuCount];
};

TEST_F(MenuEnabling, EveryMenuFollowsTheEnablingOfItsFrontWindow)
{
    const char* none = "1:0000000000000-00000000000000-00";
    const char* all = "1:1111111111111-11111111111111-11";
    const Case cases[] = {
        //  File, Edit, Filter, Mode,
        //  Colorimetry, Others, Convert to, Layout and Format,
        //  Tools, Special, Window, Help
        {"none",
         {"1:1111000-1000-1", "1:0-00000-000-00000-11", "1:0000111110", none,
          "1:0-0000-0000000", "1:0000-0000000000000000", "1:00-000", "0:000000000000",
          "1:00-000000-00000", "1:1111100-1111111111-1", "0:1", "1:11"}},
        {"Lab",
         {"1:1111111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:1-1111-1101111", "1:1110-1100100011000111", "1:01-011", "1:111111111111",
          "1:01-111111-11111", "1:1111101-1111111111-1", "1:1", "1:11"}},
        {"RGB",
         {"1:1111111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:0-0010-1100000", "1:1111-1101100111000111", "1:01-011", "1:111111111111",
          "1:01-111111-11111", "1:1111101-1111111111-1", "1:1", "1:11"}},
        {"CMY",
         {"1:1111111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:0-0010-1100000", "1:1111-1100100011000111", "1:01-111", "1:111111111111",
          "1:01-111111-11111", "1:1111101-1111111111-1", "1:1", "1:11"}},
        {"CMYK",
         {"1:1111111-1110-1", "1:0-11110-110-11001-11", "1:0001111111", all,
          "1:0-0010-1100000", "1:1111-0100110011000111", "1:01-011", "1:111111111111",
          "1:00-111111-11111", "1:1111101-1111111111-1", "1:1", "1:11"}},
        {"spectral",
         {"1:1111111-1010-1", "1:0-11110-110-11001-11", "1:0000111111", none,
          "1:0-0010-1100000", "1:0101-0110000010111111", "1:10-000", "1:111111100011",
          "1:00-111101-11111", "1:1111101-1111111111-1", "1:1", "1:11"}},
        {"picture",
         {"1:1111110-1110-1", "1:0-11100-110-11001-11", "1:0001111111", all,
          "1:0-0010-0000000", "1:1111-1101100111000111", "1:01-011", "1:111111111111",
          "1:01-001010-00001", "1:1111101-1111111111-1", "1:1", "1:11"}},
        {"filter attached",
         {"1:1111111-1010-1", "1:0-11110-110-11001-11", "1:1000111111", none,
          "1:0-0000-0000000", "1:0000-0100000000000000", "1:00-000", "0:000000000000",
          "1:01-011001-10001", "1:1111101-1111111111-1", "1:11", "1:11"}},
        {"filter window",
         {"1:1111100-1000-1", "1:0-00000-000-00000-11", "1:0100111110", none,
          "1:0-0000-0000000", "1:0000-0000000000000000", "1:00-000", "0:000000000000",
          "1:00-000000-00000", "1:1111101-1111111111-1", "1:11", "1:11"}},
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

// FOGRA39L as a user opens it: Filter > Mode > "CMY" converts the values,
// also when the menu was opened with Alt (the keyboard's way to the menu
// bar); chosen with Alt held it changes the type only.
TEST_F(MenuEnabling, ModeConvertsAChartThatTheMenuOpenedWithAltShows)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "test data not installed";
    constexpr int32_t kModeCmy = kMenuMode * 100 + 4;
    for (const bool altWhileChoosing : {false, true}) {
        SCOPED_TRACE(altWhileChoosing ? "chosen with Alt" : "chosen");
        ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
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

} // namespace
