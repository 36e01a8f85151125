// The filter settings dialog over the user preferences, and the two filter
// dialogs as the user sees them.
#include "FilterTestData.h"

#include "filters/FilterSettings.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include <QLineEdit>

using namespace filter_test;

namespace {

class PrefsMain : public TMainObj {
public:
    PrefsMain() { userPrefs_ = PListCreate(); }
};

struct SettingsScript {
    static inline std::string shown, selected, typed;
    static inline int16_t button = 1;
    static int32_t Answer(TDialog* dialog)
    {
        auto* edit = qobject_cast<QLineEdit*>(ItemWidgetOf(dialog, 5));
        if (edit == nullptr) return 0;
        shown = edit->text().toStdString();
        selected = edit->selectedText().toStdString();
        if (!typed.empty()) edit->setText(QString::fromStdString(typed));
        Click(dialog, button);
        return 0;
    }
    SettingsScript() : previous(UiSetRunModalHook(&Answer)) {}
    ~SettingsScript() { UiSetRunModalHook(previous); }
    UiRunModalHook previous;
};

StatusCode RunSettings(const std::string& typed, int16_t button)
{
    SettingsScript::typed = typed;
    SettingsScript::button = button;
    TFilterSettings settings;
    return settings.RunModal(0, nullptr);
}

TEST(FilterSettings, ShowsAndStoresTheMinimumColourCount)
{
    TKelObject* head = KelGetFirstObject();
    {
        PrefsMain app;
        SettingsScript script;
        EXPECT_EQ(RunSettings("", 1), kStatusOk);
        EXPECT_EQ(SettingsScript::shown, "10000");
        EXPECT_EQ(SettingsScript::selected, "10000");
        EXPECT_EQ(RunSettings("250", 1), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", 0), 250);
        EXPECT_EQ(RunSettings("777", 2), kStatusCancelled);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", 0), 250);
        EXPECT_EQ(RunSettings("12ab", 1), kStatusOk);
        EXPECT_EQ(SettingsScript::shown, "250");
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", 0), 12);
        EXPECT_EQ(RunSettings("abc", 1), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", -1), 0);
        // The main object joined the end of the chain before it became its
        // head: with the old head back, leaving unlinks it from there.
        KelSetFirstObject(head);
    }
}

TEST(FilterSettings, EntryParsesLeadingDigitsUpTo32Bits)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"12ab", 12}, {"abc", 0}, {"", 0}, {" 5", 0}, {"-5", 0}, {"2147483647", 2147483647},
                 {"2147483648", 2147483647}, {"99999999999999999999999", 2147483647}, {"007", 7}};
    for (const auto& c : cases) EXPECT_EQ(FilterSettingsParseCount(c.text), c.value) << c.text;
}

const char kShot302[] = VANTARIS_SOURCE_DIR "/tests/filters/data/302.png";
const char kShot852[] = VANTARIS_SOURCE_DIR "/tests/filters/data/852.png";

TEST(FilterScreenshots, GridFilterAndSettingsLookAsStored)
{
    auto* filter = new TestGridFilter;
    filter->SetParameter(0, 95.5);
    filter->SetParameter(3, 2.25);
    ASSERT_EQ(filter->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(filter);
    ASSERT_NE(window, nullptr);
    char title[64];
    filter->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Generic Filter Dialog");
    if (window->devicePixelRatioF() == 1.0) {
        filter->Show();
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(window, kShot302), 0);
    }
    filter->Close();

    TFilterSettings settings;
    ASSERT_EQ(settings.Create(0, nullptr, 0), kStatusOk);
    window = WindowWidgetOf(&settings);
    if (window->devicePixelRatioF() == 1.0) {
        settings.Show();
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(window, kShot852), 0);
    }
    settings.Close();
    ProcessEvents();
    KelPurgeObjects();
}

} // namespace
