// The "Select ICC Profiles" dialog run through the framework's modal hook as
// a user would: profile labels and the output space, the document-space
// rules, OK's enabling over colorimetric and device-link connection spaces,
// drops on fields and buttons, the exchange, the stored defaults, Cancel,
// the list of recently used profiles, and profiles refused when chosen.
#include "tests/ui/UiTestSupport.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempFolder.h"

#include "colordata/Documents/DocumentServices.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Profile/IccHeaderCheck.h"
#include "icc/Transforms/IccDeviceLink.h"
#include "ui/Dialogs/SelectICCProfilesDlg.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Windows/MainObj.h"
#include "ui/qt/DialogWindow.h"

#include <QAbstractButton>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

const std::string kIcc = "/usr/share/color/icc/";
const std::string kSrgb = kIcc + "sRGB.icc";
const std::string kCmyk = kIcc + "ghostscript/default_cmyk.icc";

bool Available(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// A main object whose preferences start empty and are never stored.
class PrefsMain : public TMainObj {
public:
    PrefsMain() { userPrefs_ = PListCreate(); }
};

// The profile dialog's user, and the user of the dialogs it opens.
std::function<int32_t(TDialog*)> g_act;
std::function<int32_t(TDialog*)> g_inner;
int32_t Act(TDialog* dialog)
{
    const auto& act = dynamic_cast<TSelectICCProfilesDlg*>(dialog) != nullptr ? g_act : g_inner;
    return act ? act(dialog) : static_cast<int32_t>(kStatusCancelled);
}

std::string Text(TDialog* dialog, int16_t item)
{
    char text[1024] = "";
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

// A click on a button or check box, through the dialog procedure.
void Click(TDialog* dialog, int16_t item)
{
    auto* button = qobject_cast<QAbstractButton*>(ItemWidgetOf(dialog, item));
    ASSERT_NE(button, nullptr) << item;
    button->click();
}

// Drops the file on the middle of the item (0: the dialog's corner).
void DropOn(TDialog* dialog, int16_t item, const std::string& path)
{
    GfxRect rect{};
    if (item != 0) dialog->GetItemRect(item, &rect);
    auto* drop = new KelFileDrop;
    drop->x = (rect.left + rect.right) / 2;
    drop->y = (rect.top + rect.bottom) / 2;
    drop->paths.push_back(path);
    UiDialogWindowOf(dialog->GetWindow())->Send(kWmDropFiles, reinterpret_cast<uintptr_t>(drop), 0);
}

class SelectICCProfiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Available(kSrgb) || !Available(kCmyk)) GTEST_SKIP() << "sRGB.icc or libgs-common is not installed";
        head_ = KelGetFirstObject();
        main_ = new PrefsMain;
        previous_ = UiSetRunModalHook(Act);
        IccInitConversionSettings(&settings_, 0, 0);
    }
    void TearDown() override
    {
        if (main_ == nullptr) return;
        UiSetRunModalHook(previous_);
        g_act = nullptr;
        g_inner = nullptr;
        // The earlier head back first: the main object joined the end of the
        // chain before it made itself the head, and unlinks itself from there.
        KelSetFirstObject(head_);
        delete main_;
    }

    // Runs the dialog on the settings; act plays the user and answers as
    // the modal loop would (the dialog's result once it has closed).
    StatusCode Run(const std::function<void(TSelectICCProfilesDlg*)>& act)
    {
        g_act = [&](TDialog* dialog) {
            auto* select = dynamic_cast<TSelectICCProfilesDlg*>(dialog);
            act(select);
            return select->IsOpen() ? static_cast<int32_t>(kStatusCancelled) : static_cast<int32_t>(select->GetResult());
        };
        return RunSelectICCProfilesDlg(&settings_);
    }

    // A device link from sRGB to default_cmyk.icc.
    std::string RgbToCmykLink()
    {
        const std::string path = folder_.File("rgb-cmyk.icc");
        IccMatch* match = IccNewMatch();
        FileSpec files[2];
        PathSet(&files[0], kSrgb);
        PathSet(&files[1], kCmyk);
        EXPECT_EQ(IccLinkProfileFiles(match, 0, 0, 2, files, nullptr), kStatusOk);
        FileSpec link;
        PathSet(&link, path);
        EXPECT_EQ(IccWriteDeviceLink(match, 9, &link, 0, 0, nullptr, 0), kStatusOk);
        IccFreeMatch(match);
        return path;
    }

    PropertyList* Prefs() { return main_->GetPrefs(); }

    TKelObject* head_ = nullptr;
    PrefsMain* main_ = nullptr;
    UiRunModalHook previous_ = nullptr;
    IccConversionSettings settings_{};
    TempFolder folder_;
};

} // namespace

TEST_F(SelectICCProfiles, TextsChoosersAndLabels)
{
    const std::string link = RgbToCmykLink();
    const StatusCode status = Run([&](TSelectICCProfilesDlg* d) {
        EXPECT_EQ(Text(d, 4), "Source profile:");
        EXPECT_EQ(Text(d, 8), "Destination profile:");
        EXPECT_EQ(Text(d, 5), "");
        EXPECT_FALSE(d->IsItemEnabled(1));
        TICCEngineChooser* engine = d->GetEngineChooser();
        ASSERT_EQ(engine->Count(), 3);
        char name[64];
        engine->GetItemText(3, name, sizeof name);
        EXPECT_STREQ(name, "sample ICC");
        EXPECT_EQ(engine->GetSelection(), 1);

        char label[1024];
        ColorDataType space = 0, pcs = 0;
        EXPECT_EQ(d->GetProfileLabel("", label, sizeof label, &space, &pcs), kStatusFileNotFound);
        EXPECT_STREQ(label, "???");
        EXPECT_EQ(space, ColorDataType(-1));
        EXPECT_EQ(pcs, ColorDataType(-1));
        EXPECT_NE(d->GetProfileLabel("/no/such.icc", label, sizeof label, &space, &pcs), kStatusOk);
        EXPECT_EQ(d->SetProfile(11, kSrgb.c_str()), kStatusIllegalArgument);

        // A source alone gives its connection space as the output.
        ASSERT_EQ(d->SetProfile(5, kSrgb.c_str()), kStatusOk);
        d->UpdateState();
        EXPECT_EQ(Text(d, 5), "sRGB.icc (RGB)");
        EXPECT_EQ(Text(d, 23), "Output: XYZ");
        EXPECT_TRUE(d->IsItemEnabled(1));
        // A device link as source: its output space.
        ASSERT_EQ(d->SetProfile(5, link.c_str()), kStatusOk);
        d->UpdateState();
        EXPECT_EQ(Text(d, 5), "rgb-cmyk.icc (RGB-CMYK)");
        EXPECT_EQ(Text(d, 23), "Output: CMYK");
        Click(d, 2);
    });
    EXPECT_EQ(status, kStatusCancelled);
    // Every edit reached the caller's record, also after Cancel.
    EXPECT_STREQ(settings_.profiles[0].Path(), link.c_str());
    EXPECT_EQ(settings_.sourceOverride, kColorRGB);
    EXPECT_EQ(settings_.destOverride, kColorCMYK);
}

TEST_F(SelectICCProfiles, GrayDocumentsTakeGrayForCmyk)
{
    settings_.documentSource = kColorGray;
    settings_.documentDest = kColorGray;
    Run([&](TSelectICCProfilesDlg* d) {
        ASSERT_EQ(d->SetProfile(5, kCmyk.c_str()), kStatusOk);
        ASSERT_EQ(d->SetProfile(9, kCmyk.c_str()), kStatusOk);
        d->UpdateState();
        EXPECT_EQ(Text(d, 23), "Output: GRAY");
        EXPECT_TRUE(d->IsItemEnabled(1));
        Click(d, 2);
    });
    EXPECT_EQ(settings_.sourceOverride, kColorGray);
    EXPECT_EQ(settings_.destOverride, kColorGray);
}

TEST_F(SelectICCProfiles, OkNeedsMatchingConnectionSpacesAndDocumentSpaces)
{
    const std::string link = RgbToCmykLink();
    const struct {
        std::string source, proof, dest;
        ColorDataType documentSource, documentDest;
        bool enabled;
    } cases[] = {
        {kSrgb, "", kCmyk, 0, 0, true},          // XYZ and Lab: both colorimetric
        {link, "", kCmyk, 0, 0, false},          // a device link before a printer profile
        {link, "", link, 0, 0, true},            // two links
        {kSrgb, kCmyk, kSrgb, 0, 0, true},
        {kSrgb, link, kCmyk, 0, 0, false},
        {kSrgb, "", kCmyk, kColorRGB, kColorCMYK, true},
        {kSrgb, "", kCmyk, kColorCMYK, 0, false},
        {kSrgb, "", kCmyk, 0, kColorLab, false},
        {"", "", kCmyk, 0, 0, false},            // no source: no source override
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " | " + c.proof + " | " + c.dest);
        IccInitConversionSettings(&settings_, c.documentSource, c.documentDest);
        for (FileSpec& path : settings_.profiles) PathClear(&path);
        Run([&](TSelectICCProfilesDlg* d) {
            if (!c.source.empty()) d->SetProfile(5, c.source.c_str());
            if (!c.proof.empty()) d->SetProfile(7, c.proof.c_str());
            if (!c.dest.empty()) d->SetProfile(9, c.dest.c_str());
            d->UpdateState();
            EXPECT_EQ(d->IsItemEnabled(1), c.enabled);
            EXPECT_EQ(d->GetItemValue(6), c.proof.empty() ? 0 : 1);
            Click(d, 2);
        });
    }
}

TEST_F(SelectICCProfiles, DropsChooseTheSlotUnderThePoint)
{
    Run([&](TSelectICCProfilesDlg* d) {
        DropOn(d, 18, kCmyk);  // the destination's "..." button
        EXPECT_STREQ(settings_.profiles[2].Path(), kCmyk.c_str());
        EXPECT_EQ(settings_.valid[2], 1);
        EXPECT_EQ(d->GetItemValue(8), 1);
        EXPECT_EQ(Text(d, 9), "default_cmyk.icc (CMYK)");
        DropOn(d, 5, kSrgb);  // the source field
        EXPECT_STREQ(settings_.profiles[0].Path(), kSrgb.c_str());
        EXPECT_EQ(settings_.valid[0], 1);
        EXPECT_TRUE(d->IsItemEnabled(1));
        // Outside every slot the file only joins the recent list.
        DropOn(d, 13, kIcc + "ghostscript/ps_cmyk.icc");
        EXPECT_EQ(settings_.valid[1], 0);
        EXPECT_EQ(d->GetRecentProfiles()->Count(), 3);
        EXPECT_EQ(d->HandleDroppedFile(nullptr, kSrgb.c_str()), kStatusOk);
        Click(d, 2);
    });
}

TEST_F(SelectICCProfiles, ExchangeWithAnEmptyDestination)
{
    Run([&](TSelectICCProfilesDlg* d) {
        ASSERT_EQ(d->SetProfile(5, kSrgb.c_str()), kStatusOk);
        d->ItemHit(nullptr, 20);
        // The empty destination cannot be labelled: the source stays.
        EXPECT_STREQ(settings_.profiles[0].Path(), kSrgb.c_str());
        EXPECT_STREQ(settings_.profiles[2].Path(), kSrgb.c_str());
        EXPECT_EQ(settings_.valid[2], 1);
        EXPECT_EQ(d->GetItemValue(8), 1);
        // With both set the two change places.
        ASSERT_EQ(d->SetProfile(9, kCmyk.c_str()), kStatusOk);
        d->ItemHit(nullptr, 20);
        EXPECT_STREQ(settings_.profiles[0].Path(), kCmyk.c_str());
        EXPECT_STREQ(settings_.profiles[2].Path(), kSrgb.c_str());
        EXPECT_EQ(Text(d, 23), "Output: RGB");
        Click(d, 2);
    });
}

TEST_F(SelectICCProfiles, OkStoresTheDefaultsThatTheNextDialogLoads)
{
    const StatusCode first = Run([&](TSelectICCProfilesDlg* d) {
        d->SetProfile(5, kSrgb.c_str());
        d->SetProfile(9, kCmyk.c_str());
        Click(d, 6);
        EXPECT_EQ(settings_.valid[1], 1);
        Click(d, 6);
        EXPECT_EQ(settings_.valid[1], 0);
        d->SetItemValue(11, 5);  // "Colorimeric BPC"
        d->ItemHit(nullptr, 11);
        d->SetItemValue(14, 2);  // "Faster"
        d->ItemHit(nullptr, 14);
        d->SetItemValue(22, 2);  // "ICM"
        d->ItemHit(nullptr, 22);
        Click(d, 1);
    });
    EXPECT_EQ(first, kStatusOk);
    EXPECT_EQ(settings_.intents[0], 4);
    EXPECT_EQ(settings_.quality, 0);
    EXPECT_EQ(settings_.engine, 3);
    const PropertyList* defaults = PListGetList(Prefs(), "SIPDefaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_STREQ(PListGetString(defaults, "Profile2", ""), kCmyk.c_str());
    EXPECT_EQ(PListGetInt(defaults, "Engine", 0), 3);

    IccInitConversionSettings(&settings_, 0, 0);
    for (FileSpec& path : settings_.profiles) PathClear(&path);
    const StatusCode second = Run([&](TSelectICCProfilesDlg* d) {
        EXPECT_EQ(Text(d, 5), "sRGB.icc (RGB)");
        EXPECT_EQ(Text(d, 9), "default_cmyk.icc (CMYK)");
        EXPECT_EQ(d->GetItemValue(8), 1);
        EXPECT_EQ(d->GetItemValue(11), 5);
        EXPECT_EQ(d->GetItemValue(14), 2);
        EXPECT_EQ(d->GetEngineChooser()->GetSelection(), 2);
        EXPECT_EQ(Text(d, 23), "Output: CMYK");
        EXPECT_TRUE(d->IsItemEnabled(1));
        Click(d, 2);
    });
    EXPECT_EQ(second, kStatusCancelled);
}

TEST_F(SelectICCProfiles, EngineChooserFollowsTheSettings)
{
    const struct {
        int32_t engine;
        int32_t selected;
        int32_t after;
    } cases[] = {{1, 1, 1}, {3, 2, 3}, {2, 2, 2}, {6, 3, 6}, {4, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        PListSetInt(PListGetOrAddList(Prefs(), "SIPDefaults"), "Engine", c.engine);
        Run([&](TSelectICCProfilesDlg* d) {
            EXPECT_EQ(d->GetEngineChooser()->GetSelection(), c.selected);
            EXPECT_EQ(settings_.engine, c.after);
            Click(d, 2);
        });
    }
}

TEST_F(SelectICCProfiles, RecentProfilesKeepFiftyAndTheChosenMovesUp)
{
    PropertyList* stored = PListGetOrAddList(Prefs(), "RecentICCprofiles");
    PListSetString(stored, "0", kSrgb.c_str());
    for (int i = 1; i < 55; ++i) {
        const std::string name = "p" + std::to_string(i) + ".icc";
        PListSetString(stored, std::to_string(i).c_str(), folder_.Write(name, "x").c_str());
    }
    // The recent-files dialog answers with its last row, the oldest entry.
    g_inner = [](TDialog* recent) {
        recent->SetItemValue(3, 49);
        recent->ItemHit(nullptr, 3);
        Click(recent, 1);
        return static_cast<int32_t>(recent->GetResult());
    };
    const StatusCode status = Run([&](TSelectICCProfilesDlg* d) {
        ASSERT_EQ(d->GetRecentProfiles()->Count(), 50);
        EXPECT_STREQ(d->GetRecentProfiles()->Get(0), kSrgb.c_str());
        d->ItemHit(nullptr, 24);
        EXPECT_STREQ(settings_.profiles[0].Path(), kSrgb.c_str());
        EXPECT_EQ(Text(d, 5), "sRGB.icc (RGB)");
        EXPECT_EQ(d->GetRecentProfiles()->Count(), 50);
        EXPECT_STREQ(d->GetRecentProfiles()->Get(49), kSrgb.c_str());
        Click(d, 2);
    });
    EXPECT_EQ(status, kStatusCancelled);
    // Saved on close: fifty entries, the chosen one the newest.
    stored = PListGetList(Prefs(), "RecentICCprofiles");
    EXPECT_STREQ(PListGetString(stored, "49", ""), kSrgb.c_str());
    EXPECT_EQ(PListGetString(stored, "50", nullptr), nullptr);
    EXPECT_STRNE(PListGetString(stored, "0", ""), kSrgb.c_str());
}

TEST_F(SelectICCProfiles, TheFileDialogChoosesASlotAndJoinsTheRecentList)
{
    static std::string answer;
    DocumentSetFileDialog([](FileSpec* path, const char*, int32_t, const int32_t*, int32_t*, int32_t) {
        return answer.empty() ? StatusCode{kStatusCancelled} : PathSet(path, answer);
    });
    Run([&](TSelectICCProfilesDlg* d) {
        answer = kCmyk;
        Click(d, 17);
        EXPECT_STREQ(settings_.profiles[1].Path(), kCmyk.c_str());
        EXPECT_EQ(d->GetItemValue(6), 1);
        EXPECT_EQ(Text(d, 7), "default_cmyk.icc (CMYK)");
        answer.clear();
        Click(d, 16);  // cancelled: nothing changes
        EXPECT_EQ(settings_.valid[0], 0);
        EXPECT_EQ(d->GetRecentProfiles()->Count(), 1);
        Click(d, 2);
    });
    DocumentSetFileDialog(nullptr);
    EXPECT_STREQ(PListGetString(PListGetList(Prefs(), "RecentICCprofiles"), "0", ""), kCmyk.c_str());
}

// A profile whose header names no colour space any engine knows is refused
// when it is chosen, and its slot stays as it was; a named pipe chosen as a
// profile is refused at once, not waited on.
TEST_F(SelectICCProfiles, AProfileNoEngineTakesIsRefusedWhenChosen)
{
    std::ifstream in(kIcc + "ITULab.icc", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 128) GTEST_SKIP() << "ITULab.icc is not installed";
    bytes.replace(16, 4, "ZZZZ");
    const std::string odd = folder_.Write("odd.icc", bytes);
    const NamedPipe pipe(folder_.File("pipe.icc"));
    static std::string answer;
    DocumentSetFileDialog([](FileSpec* path, const char*, int32_t, const int32_t*, int32_t*, int32_t) {
        return PathSet(path, answer);
    });
    Run([&](TSelectICCProfilesDlg* d) {
        answer = odd;
        Click(d, 18);
        EXPECT_EQ(settings_.valid[2], 0);
        EXPECT_EQ(d->GetItemValue(8), 0);
        EXPECT_EQ(Text(d, 9), "");
        char label[1024] = "";
        ColorDataType space = 0, pcs = 0;
        EXPECT_EQ(d->GetProfileLabel(odd.c_str(), label, sizeof label, &space, &pcs), kIccHeaderRefused);
        bool waited = false;
        const auto labelOfPipe = [&] {
            return d->GetProfileLabel(pipe.Path().c_str(), label, sizeof label, &space, &pcs);
        };
        EXPECT_NE(pipe.Answer(labelOfPipe, &waited), kStatusOk);
        EXPECT_FALSE(waited) << "the dialog waited on the pipe";
        Click(d, 2);
    });
    DocumentSetFileDialog(nullptr);
}
