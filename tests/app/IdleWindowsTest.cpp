// Every kind of window the program opens, left alone: the program set up as
// it starts, every item of every menu chosen over every kind of document (a
// Lab, CMYK, RGB and spectral chart, a TIFF and a JPEG picture), and each
// window that opens (modal ones inside their run) idles for two seconds while
// its paints are counted. A window whose painting asks for the next paint
// burns a core; it shows up here with hundreds of paints.
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMenus.h"
#include "app/StatisticsDialogs.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ProgramServices.h"
#include "colordata/Documents/ColorDocument.h"
#include "foundation/Objects/ObjectChain.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"
#include "support/IdlePaints.h"
#include "filters/FilterSettings.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/TempFolder.h"
#include "ui/Controls/SettingsViewer.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Displays/SpectralColorDisplay.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Files/RecentFiles.h"
#include "ui/Windows/Menus.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kIdleMs = 2000;

// Windows that open only from a button of another one: the dialog and the
// item pressed in it once it has been measured.
const std::map<int32_t, int16_t> kOpeners = {
    {190, 41},  // the separation's black curve editor
    {8001, 10}, // the spectral settings of the brightener filter
};

// Window kinds that open only with an instrument: their suites with the
// instrument simulators leave them idle.
const std::set<int32_t> kInstrumentWindows = {150, 151, 152, 153, 154, 155, 156, 157, 827, 881};

// A window kind: its dialog resource and class, and for a document's window
// whether it shows a picture or patches.
struct Kind {
    int32_t dialog;
    std::string className;
    bool picture;
    bool operator<(const Kind& other) const
    {
        return std::tie(dialog, className, picture) < std::tie(other.dialog, other.className, other.picture);
    }
};

std::string Describe(const Kind& kind, const std::string& how)
{
    return std::to_string(kind.dialog) + " " + kind.className + (kind.picture ? " picture" : "") + " (" + how + ")";
}

Kind KindOf(TDialog* dialog)
{
    auto* view = dynamic_cast<TBasicColorDlg*>(dialog);
    const bool picture = view != nullptr && view->GetDocument() != nullptr && view->GetDocument()->GetImage() != nullptr;
    return Kind{dialog->GetDialogNumber(), typeid(*dialog).name(), picture};
}

// The framework dialogs standing, with their windows.
std::vector<TDialog*> OpenDialogs()
{
    std::vector<TDialog*> dialogs;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* dialog = dynamic_cast<TDialog*>(object); dialog != nullptr && dialog->IsOpen())
            dialogs.push_back(dialog);
    return dialogs;
}

// Paints of a dialog's window while idle; -1 when it has no window of its
// own on the screen (a panel inside another window counts with that one).
int PaintsOf(const std::map<QWidget*, int>& counts, TDialog* dialog)
{
    QWidget* widget = UiWidgetOfHandle(dialog->GetWindow());
    if (widget == nullptr || !widget->isVisible()) return -1;
    const auto found = counts.find(widget->window());
    return found != counts.end() ? found->second : 0;
}

class IdleWindows : public DocumentFixture {
protected:
    static IdleWindows* current;

    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallProgramServices();
        BuildMenus();
        current = this;
        previousModal_ = UiSetRunModalHook(MeasureModal);
        previousFiles_ = UiSetFileDialogHook([](const UiFileDialogRequest&, UiFileDialogAnswer*) { return false; });
        previousHelp_ = UiSetHelpLauncherHook([](const std::string&, const std::string&) { return StatusCode{0}; });
        tiff_ = WritePicture("picture.tif", 0);
        jpeg_ = WritePicture("picture.jpg", 2);
    }
    void TearDown() override
    {
        UiSetRunModalHook(previousModal_);
        UiSetFileDialogHook(previousFiles_);
        UiSetHelpLauncherHook(previousHelp_);
        current = nullptr;
        CloseEverything();
        DocumentFixture::TearDown();
    }

    std::string WritePicture(const char* name, int32_t kind)
    {
        ImageBuffer* image = nullptr;
        EXPECT_EQ(ImageBufferAllocate(&image, 90, 120, 0, kColorRGB, 8), kStatusOk);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                const uint8_t rgb[3] = {uint8_t(2 * x), uint8_t(2 * y), uint8_t(x + y)};
                ImageBufferSetPixel(image, int16_t(y), int16_t(x), rgb);
            }
        const std::string path = folder_.File(name);
        EXPECT_EQ(ImageFileWrite(path.c_str(), image, kind, nullptr, 0), kStatusOk);
        ImageBufferFree(image);
        return path;
    }

    // A fresh window over a document of the kind, in front.
    TTestChartDialog* OpenDocument(const std::string& kind)
    {
        if (kind == "TIFF" || kind == "JPEG") {
            const size_t before = OpenChartWindows().size();
            EXPECT_EQ(OpenDocumentFile((kind == "TIFF" ? tiff_ : jpeg_).c_str()), kStatusOk);
            const auto windows = OpenChartWindows();
            if (windows.size() <= before) return nullptr;
            windows.back()->Activate();
            return windows.back();
        }
        THandleTC* document = nullptr;
        if (kind == "spectra") {
            document = new THandleTC;
            EXPECT_EQ(document->Create(0, 4, 12, kColorSpkt), kStatusOk);
            for (int32_t i = 0; i < 12; ++i) {
                double spectrum[36];
                for (int k = 0; k < 36; ++k) spectrum[k] = 0.05 + 0.9 * ((i * 7 + k) % 36) / 36.0;
                document->SetSpectrum(i, spectrum);
            }
            document->SetModified(0);
        } else {
            const ColorDataType space = kind == "CMYK"  ? kColorCMYK
                                        : kind == "CMY" ? kColorCMY
                                        : kind == "RGB" ? kColorRGB
                                                        : kColorLab;
            document = MakeLabDocument(24, 6, space);
        }
        TTestChartDialog* window = OpenWindowOn(document, kind.c_str());
        if (window != nullptr) window->Activate();
        return window;
    }

    // Notes what opened each window not seen before.
    void NoteOrigins(const std::string& how)
    {
        for (TDialog* dialog : OpenDialogs())
            if (origins_.count(dialog) == 0) origins_[dialog] = how;
    }

    // Every open window of a kind not measured yet idles; each kind is
    // measured once.
    void Measure()
    {
        IdlePaintCounter::Settle();
        std::vector<TDialog*> fresh;
        for (TDialog* dialog : OpenDialogs())
            if (measured_.count(KindOf(dialog)) == 0 && PaintsOf({}, dialog) >= 0) fresh.push_back(dialog);
        if (fresh.empty()) return;
        IdlePaintCounter counter;
        const std::map<QWidget*, int> counts = counter.IdleFor(kIdleMs);
        for (TDialog* dialog : fresh) {
            const Kind kind = KindOf(dialog);
            if (measured_.count(kind) != 0) continue;
            const int paints = PaintsOf(counts, dialog);
            if (paints < 0) continue;
            measured_[kind] = paints;
            if (paints > IdlePaintCounter::kHandful)
                restless_.push_back(Describe(kind, origins_[dialog]) + ": " + std::to_string(paints));
        }
    }

    // A modal run: its window (with the panels inside it) idles inside the
    // run, then it is cancelled.
    static int32_t MeasureModal(TDialog* dialog)
    {
        if (current != nullptr && current->measured_.count(KindOf(dialog)) == 0) {
            current->NoteOrigins("modal, " + current->how_);
            current->Measure();
            // Windows that only open from a button of this one.
            if (const auto opener = kOpeners.find(dialog->GetDialogNumber()); opener != kOpeners.end())
                dialog->ItemHit(nullptr, opener->second);
        }
        dialog->ItemHit(nullptr, 2);
        if (dialog->IsOpen()) dialog->Close();
        return kStatusCancelled;
    }

    // The items of every menu that a window over the document enables;
    // quitting and closing end what is measured, and the submenus' items are
    // chosen through their own menus.
    std::vector<std::pair<int32_t, int32_t>> EnabledItems(const std::string& documentKind)
    {
        const std::set<int32_t> skipped = {30505, 30514};
        std::vector<std::pair<int32_t, int32_t>> items;
        TTestChartDialog* probe = OpenDocument(documentKind);
        if (probe == nullptr) return items;
        UiUpdateMenus(true);
        for (int32_t menu : {kMenuFile, kMenuEdit, kMenuFilter, kMenuMode, kMenuCIEFilter, kMenuOtherFilter,
                             kMenuModeFilter, kMenuLayoutFilter, kMenuTools, kMenuSpecial, kMenuHelp}) {
            TMenu* found = FindMenu(menu);
            if (found == nullptr) continue;
            for (int32_t item = 1; item <= found->CountItems(); ++item) {
                const MenuItemRecord& record = found->GetRecord()->items[size_t(item - 1)];
                if (record.separator || record.submenu != nullptr || skipped.count(menu * 100 + item) != 0) continue;
                if (found->IsItemEnabled(item)) items.emplace_back(menu, item);
            }
        }
        CloseEverything();
        return items;
    }

    // Each item the document's window enables, chosen over a window of its
    // own, unless it was chosen over a document of the same family before
    // (a chart, a picture); then every window that opened idles at once.
    void ChooseEveryItemOver(const std::string& documentKind, const std::string& family)
    {
        const std::vector<std::pair<int32_t, int32_t>> items = EnabledItems(documentKind);
        OpenDocument(documentKind);
        NoteOrigins(documentKind + " document");
        for (const auto& [menu, item] : items) {
            if (!chosen_[family].insert(menu * 100 + item).second) continue;
            if (OpenDocument(documentKind) == nullptr) continue;
            NoteOrigins(documentKind + " document");
            how_ = documentKind + ", menu item " + std::to_string(menu * 100 + item);
            RouteMenuCommand(menu * 100 + item);
            QCoreApplication::processEvents();
            PressOpeners();
            NoteOrigins(how_);
        }
        Measure();
        CloseEverything();
    }

    // The windows behind a button of a modeless window not pressed yet.
    void PressOpeners()
    {
        for (TDialog* dialog : OpenDialogs()) {
            const auto opener = kOpeners.find(dialog->GetDialogNumber());
            if (opener != kOpeners.end() && pressed_.insert(opener->first).second)
                dialog->ItemHit(nullptr, opener->second);
        }
    }

    // The windows that no menu item opens directly: a patch's spectrum, the
    // statistics of two sets, the progress and log windows, the text entry,
    // the values viewer, the recent files and the filter settings.
    void OpenTheOtherWindows()
    {
        how_ = "opened by the test";
        TTestChartDialog* spectra = OpenDocument("spectra");
        ASSERT_NE(spectra, nullptr);
        auto* display = new TSpectralColorDisplay;
        EXPECT_EQ(display->Create(kDlgDeleteWhenClosed, spectra->GetWindow(), 0), kStatusOk);
        TTestChartDialog* lab = OpenDocument("Lab");
        ASSERT_NE(lab, nullptr);
        const ColorDataSet* set = lab->GetDocument()->GetDataSet();
        EXPECT_EQ(OpenStatisticsWindow(set, set), kStatusOk);
        ASSERT_EQ(UiOpenProgress(false), kStatusOk);
        for (TDialog* dialog : OpenDialogs())
            if (dialog->GetDialogNumber() == kProgressDialog) dialog->Show();
        auto* log = new TLogDialog;
        EXPECT_EQ(log->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
        PropertyList* values = PListCreate();
        PListSetString(values, "Key", "Value");
        EXPECT_EQ(UiShowValuesWindow(values, "Values"), kStatusOk);
        NoteOrigins(how_);
        Measure();
        char text[64] = "";
        UiEnterString(text, nullptr, sizeof text);
        TRecentFiles files(4);
        TRecentFilesDialog recent(&files);
        recent.RunModal(0, nullptr);
        TFilterSettings settings;
        settings.RunModal(0, nullptr);
        UiCloseProgress();
        CloseEverything();
    }

    // Closing one window may close others (a document its filter): the
    // list is asked again after each.
    void CloseEverything()
    {
        CloseAllDocumentWindows();
        for (int guard = 0; guard < 1000; ++guard) {
            const std::vector<TDialog*> open = OpenDialogs();
            if (open.empty()) break;
            open.front()->Close();
            QCoreApplication::processEvents();
        }
        KelPurgeObjects();
        IdlePaintCounter::Settle();
        origins_.clear();
    }

    TempFolder folder_;
    std::string tiff_, jpeg_;
    std::map<Kind, int> measured_;
    std::vector<std::string> restless_;
    std::map<TDialog*, std::string> origins_;
    std::string how_;
    std::map<std::string, std::set<int32_t>> chosen_;
    std::set<int32_t> pressed_;
    UiRunModalHook previousModal_ = nullptr;
    UiFileDialogHook previousFiles_ = nullptr;
    UiHelpLauncherHook previousHelp_ = nullptr;
};

IdleWindows* IdleWindows::current = nullptr;

TEST_F(IdleWindows, NoWindowOfTheProgramPaintsWhileLeftAlone)
{
    for (const auto& [kind, family] : std::vector<std::pair<const char*, const char*>>{
             {"Lab", "chart"}, {"CMYK", "chart"}, {"CMY", "chart"}, {"RGB", "chart"}, {"spectra", "chart"},
             {"TIFF", "picture"}, {"JPEG", "picture"}}) {
        SCOPED_TRACE(kind);
        ChooseEveryItemOver(kind, family);
    }
    OpenTheOtherWindows();
    std::ostringstream all;
    for (const auto& [kind, paints] : measured_) all << "\n  " << Describe(kind, "") << ": " << paints;
    // Every dialog resource of the program is some window's: each was left
    // idle here or with the instruments.
    std::set<int32_t> seen = kInstrumentWindows;
    for (const auto& [kind, paints] : measured_) seen.insert(kind.dialog);
    std::ostringstream missing;
    for (const auto& entry : std::filesystem::directory_iterator(VANTARIS_SOURCE_DIR "/resources/dialogs")) {
        const int32_t number = std::atoi(entry.path().stem().c_str());
        if (entry.path().extension() == ".rc" && seen.count(number) == 0) missing << " " << number;
    }
    EXPECT_EQ(missing.str(), "") << "dialogs whose windows were never opened";
    std::ostringstream restless;
    for (const std::string& line : restless_) restless << "\n  " << line;
    EXPECT_TRUE(restless_.empty()) << "windows painted again and again:" << restless.str();
    std::printf("measured %zu window kinds:%s\n", measured_.size(), all.str().c_str());
}

} // namespace
