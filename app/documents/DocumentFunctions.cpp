// Opening files and profiles as documents in test-chart windows.
#include "app/documents/DocumentFunctions.h"

#include "app/AppReceivers.h"
#include "app/documents/DocumentFromFile.h"
#include "app/documents/TestChartDialog.h"
#include "colordata/Documents/ColorDocument.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Files/PathTail.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Text/StrUtils.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Profile/IccMeasurementData.h"
#include "icc/Profile/IccTagWrite.h"
#include "ui/Controls/SettingsViewer.h"

#include <memory>
#include <new>
#include <string>

namespace {

DocumentScriptRunner g_scriptRunner = nullptr;

constexpr const char* kUntitled = "Untitled";
// "<file name> holds no data to open: ..." for a profile without any.
constexpr int32_t kTextProfileHoldsNoData = 1161;

struct ProfileFree {
    void operator()(IccProfile* profile) const { IccFreeProfile(profile); }
};

StatusCode RunAsScript(const FileSpec* file)
{
    return g_scriptRunner != nullptr ? g_scriptRunner(file) : StatusCode{kStatusFileFormat};
}

StatusCode OpenFromPath(const char* path)
{
    FileSpec file;
    const StatusCode status = PathSet(&file, path);
    return status != kStatusOk ? status : OpenDocumentFile(&file);
}

StatusCode NewUntitledFromMenu(int32_t) { return NewUntitledDocument(); }

bool AnyDocumentWindow()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* window = dynamic_cast<TVSColorDialog*>(object);
        if (window != nullptr && window->IsOpen() && !window->IsMarkedForDeletion()) return true;
    }
    return false;
}

// OpenProfileDataTag; found (may be null) becomes true when the tag holds a
// data set to open, and is left as it was otherwise.
StatusCode OpenProfileDataTagFound(IccSignature tag, IccProfile* profile, IccSignature secondTag, const char* fileName,
                                   bool* found)
{
    char tagText[8] = "";
    const std::string title = std::string(IccColorSpaceText(tag, tagText)) + " - " + (fileName != nullptr ? fileName : "");

    ColorDataSet* set = nullptr;
    if (DataSetLoadFromTextTag(profile, tag, &set) != kStatusOk || set == nullptr) return kStatusOk;
    if (found != nullptr) *found = true;
    auto* document = new (std::nothrow) THandleTC;
    if (document == nullptr) {
        DataSetFree(set);
        return kStatusOutOfMemory;
    }
    document->SetDataSet(set);
    ColorDataSet* second = nullptr;
    if (secondTag != 0 && DataSetLoadFromTextTag(profile, secondTag, &second) == kStatusOk && second != nullptr) {
        document->SetSecondDataSet(second);
    } else if (DocumentHasDeviceCompanion(set)) {
        // Without a tag of their own, the device values are those the tag's
        // text holds beside its measurements (as ArgyllCMS's 'targ' holds a
        // whole .ti3), read as those of a measurement file are.
        DataSetFree(second);
        second = nullptr;
        if (DataSetLoadDeviceFromTextTag(profile, tag, &second) == kStatusOk && second != nullptr)
            document->SetSecondDataSet(second);
        else
            DataSetFree(second);
    }
    return OpenPatchListWindow(document, title.c_str());
}

} // namespace

void DocumentSetScriptRunner(DocumentScriptRunner runner) { g_scriptRunner = runner; }

void DocumentInstallReceivers()
{
    AppSetDocumentOpener(OpenFromPath);
    AppSetNewDocumentReceiver(NewUntitledFromMenu);
    AppSetColorDocumentQuery(AnyDocumentWindow);
}

StatusCode OpenPatchListWindow(THandleColor* document, const char* title)
{
    auto* window = new (std::nothrow) TTestChartDialog;
    if (window == nullptr) {
        if (document != nullptr) document->Release();
        return kStatusOutOfMemory;
    }
    StatusCode status = window->Create(kDlgDeleteWhenClosed, nullptr, 0);
    if (status == kStatusOk) {
        window->BringToFront();
        window->SetDocument(document);
        document = nullptr; // the window's now
        status = window->SetTitle(title != nullptr ? title : kUntitled);
    }
    if (status != kStatusOk) {
        window->Close();
        if (document != nullptr) document->Release();
    }
    return status;
}

StatusCode NewUntitledDocument()
{
    ColorDataSet* set = DataSetCreate(kColorRGB, 0, 1);
    if (set == nullptr) return kStatusOutOfMemory;
    auto* document = new (std::nothrow) THandleTC;
    if (document == nullptr) {
        DataSetFree(set);
        return kStatusOutOfMemory;
    }
    document->SetDataSet(set);
    return OpenPatchListWindow(document, kUntitled);
}

StatusCode OpenDocumentFile(const FileSpec* file)
{
    if (file == nullptr) return kStatusIllegalArgument;
    int32_t type = kFileTypeUnknown;
    StatusCode status = FileTypeDetect(file->Path(), &type);
    if (status != kStatusOk) return status;
    if (type == kFileTypeIccProfile) return OpenProfileAsDocuments(file);

    if (THandleColor* document = NewDocumentFromFile(file, &status))
        return OpenPatchListWindow(document, PathGetFileName(file->Path()));
    // A read-out the user cancelled, or whose picture could not be read, says
    // so; only a file that holds no document is tried as a script.
    if (status != kStatusFileFormat) return status;
    return RunAsScript(file);
}

StatusCode OpenProfileDataTag(IccSignature tag, IccProfile* profile, IccSignature secondTag, const char* fileName)
{
    return OpenProfileDataTagFound(tag, profile, secondTag, fileName, nullptr);
}

StatusCode OpenProfileAsDocuments(const FileSpec* file)
{
    if (file == nullptr) return kStatusIllegalArgument;
    FileSpec copy = *file;
    IccProfile* opened = nullptr;
    StatusCode status = IccOpenProfile(&opened, &copy);
    if (status != kStatusOk) return status;
    std::unique_ptr<IccProfile, ProfileFree> profile(opened);
    const char* name = PathGetFileName(file->Path());

    bool found = false;
    OpenProfileDataTagFound(kIccTagCieData, profile.get(), kIccTagDeviceData, name, &found);
    OpenProfileDataTagFound(kIccTagDeviceData, profile.get(), IccSig("NULL"), name, &found);
    OpenProfileDataTagFound(kIccTagCharTarget, profile.get(), 0, name, &found);

    PropertyList* list = PListCreate();
    if (list == nullptr) return kStatusOutOfMemory;
    if (IccReadTextTagAsPList(list, profile.get(), IccSig("Pmtr")) != kStatusOk) {
        PListFree(list, true);
        // Most profiles carry neither: opening one must not end in silence.
        if (!found) DocumentLogLine(StrPrintf(LangGetString(kTextProfileHoldsNoData), name));
        return kStatusOk;
    }
    // The profile's parameter list, shown by a values window that frees it.
    return UiShowValuesWindow(list, name);
}
