// The filter settings dialog over the user preferences, and the two filter
// dialogs as the user sees them.
#include "FilterTestData.h"

#include "filters/FilterSettings.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include <QLineEdit>

using namespace filter_test;

namespace {

// Runs the settings dialog without a user, checks how its entry is parsed and stored in the
// preferences, and compares both filter dialogs with stored pictures. PrefsMain supplies an empty
// preference list. SettingsScript hooks the modal run: its answer reads field 5, types a text and
// clicks a button, with inputs and findings passed through static members. RunSettings sets those
// inputs, so a SettingsScript has to be alive when it is called.
class PrefsMain : public TMainObj {
public:
    PrefsMain() { userPrefs_ = PListCreate(); }
};

struct SettingsScript {
    static inline std::string shown, selected, typed;
    static inline int16_t button = 1;
    // The field is read before anything is typed, so shown and selected tell how the dialog
    // opened. An empty typed text leaves the field as it is and does not clear it.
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
        // Without a stored preference the dialog offers 10000, with the whole text selected.
        EXPECT_EQ(SettingsScript::shown, "10000");
        EXPECT_EQ(SettingsScript::selected, "10000");
        EXPECT_EQ(RunSettings("250", 1), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", 0), 250);
        EXPECT_EQ(RunSettings("777", 2), kStatusCancelled);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", 0), 250);
        // OK still answers kStatusOk for a text that is no number, but the preference stays. The
        // field opening with 250 also shows that the cancelled 777 was not kept.
        EXPECT_EQ(RunSettings("12ab", 1), kStatusOk);
        EXPECT_EQ(SettingsScript::shown, "250");
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", 0), 250);
        EXPECT_EQ(RunSettings("abc", 1), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", -1), 250);
        EXPECT_EQ(RunSettings("1e300", 1), kStatusOk);
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", -1), 2147483647);
        EXPECT_EQ(RunSettings("-5", 1), kStatusOk);
        // The default of -1 tells a stored 0 from a missing entry.
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "MinColors4FilterLink", -1), 0);
        // The main object joined the end of the chain before it became its
        // head: with the old head back, leaving unlinks it from there.
        KelSetFirstObject(head);
    }
}

// The entry is read whole, as every field is: a text that is no number
// keeps the preference, a number is limited to 0 and the 32-bit maximum.
TEST(FilterSettings, EntryIsOneWholeNumberWithin32Bits)
{
    // In "50,5" the comma counts as the decimal sign and 50.5 rounds up to 51; 2147483648 is one
    // beyond the maximum and is cut to it.
    const struct {
        const char* text;
        bool read;
        int32_t value;
    } cases[] = {{"12ab", false, 0},   {"abc", false, 0},         {"", false, 0},
                 {" 5", true, 5},      {"-5", true, 0},           {"2147483647", true, 2147483647},
                 {"2147483648", true, 2147483647}, {"99999999999999999999999", true, 2147483647},
                 {"007", true, 7},     {"1e300", true, 2147483647}, {"1e3", true, 1000},
                 {"50,5", true, 51},   {"60", true, 60}};
    for (const auto& c : cases) {
        // No accepted text gives -1, so finding it afterwards proves that a refused one left the
        // output untouched.
        int32_t value = -1;
        EXPECT_EQ(FilterSettingsParseCount(c.text, &value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : -1) << c.text;
    }
}

const char kShot302[] = VANTARIS_SOURCE_DIR "/tests/filters/data/302.png";
const char kShot852[] = VANTARIS_SOURCE_DIR "/tests/filters/data/852.png";

TEST(FilterScreenshots, GridFilterAndSettingsLookAsStored)
{
    auto* filter = new TestGridFilter;
    filter->SetParameter(0, 95.5);
    filter->SetParameter(3, 2.25);
    // With kDlgDeleteWhenClosed the dialog frees itself once closed, so the filter must not be
    // used after Close. The settings dialog below lives on the stack and is created without that
    // flag.
    ASSERT_EQ(filter->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    QWidget* window = WindowWidgetOf(filter);
    ASSERT_NE(window, nullptr);
    char title[64];
    filter->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Generic Filter Dialog");
    // Pixels are compared only at a ratio of 1, since a scaled window would not match the stored
    // picture.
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
