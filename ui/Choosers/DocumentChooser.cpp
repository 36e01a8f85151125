// The document chooser. Its entries are windows that may close while the
// chooser lives: every use finds them in the object chain again.
#include "ui/Choosers/DocumentChooser.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Displays/ColorDialogs.h"

namespace {

// The chooser lists the open colour windows in a combo box and hands back the window or document
// behind the selected item. Fill empties the box, has Collect walk the object chain, and adds one
// title per entry, so entry i is item i + 1. Entries are plain pointers that own nothing;
// LiveEntry checks them against the chain before they are used.
bool IsColorDialog(TKelObject* object) { return dynamic_cast<TBasicColorDlg*>(object) != nullptr; }

// Wanted 0 takes any space; otherwise the spaces must be equal or both colorimetric.
bool SpaceFits(ColorDataType wanted, ColorDataType space)
{
    return wanted == 0 || space == wanted || (ColorIsColorimetric(wanted) != 0 && ColorIsColorimetric(space) != 0);
}

} // namespace

// The stored pointer serves only as an address until the chain confirms it. The cast then rejects
// an object of another type that now lives at that address.
TBasicColorDlg* TVSDocumentChooser::LiveEntry(int32_t index) const
{
    if (index < 0 || index >= count_ || entries_[index] == nullptr) return nullptr;
    const void* entry = entries_[index];
    TKelObject* found = KelFindObject(entry);
    if (static_cast<const void*>(found) != entry) return nullptr;
    return dynamic_cast<TBasicColorDlg*>(found);
}

void TVSDocumentChooser::Collect(ColorDataType space)
{
    count_ = 0;
    for (TKelObject* object = KelFindNextObject(IsColorDialog, nullptr); object != nullptr && count_ < kMaxEntries;
         object = KelFindNextObject(IsColorDialog, object)) {
        auto* window = static_cast<TBasicColorDlg*>(object);
        THandleColor* document = window->GetDocument();
        if (window->GetWindow() == nullptr || document == nullptr) continue;
        if (!SpaceFits(space, document->GetColorDataType())) continue;
        entries_[count_++] = window;
    }
    // Slots beyond the count are cleared so that no pointer of an earlier list remains.
    for (int32_t i = count_; i < kMaxEntries; ++i) entries_[i] = nullptr;
}

StatusCode TVSDocumentChooser::Fill(ColorDataType space)
{
    Clear();
    Collect(space);
    for (int32_t i = 0; i < count_; ++i) {
        TBasicColorDlg* window = LiveEntry(i);
        // Stopping here leaves the titles added so far in the box.
        if (window == nullptr) return kStatusCancelled;
        char title[256] = {};
        window->GetTitle(title, sizeof title);
        const StatusCode status = AddItem(title);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TVSDocumentChooser::Refill(ColorDataType space)
{
    // Read before Fill empties the box. The number is kept, not the window, so after a change in
    // the chain it can name another document.
    const int32_t selected = GetSelection();
    const StatusCode status = Fill(space);
    if (status != kStatusOk) return status;
    if (count_ == 0) return kStatusOk;
    return SetSelection(selected > 0 ? selected : 1);
}

TBasicColorDlg* TVSDocumentChooser::GetSelectedDocument()
{
    const int32_t selected = GetSelection();
    // Item numbers start at 1, and 0 means no selection; LiveEntry checks against the actual
    // count.
    if (selected < 1 || selected > kMaxEntries) return nullptr;
    return LiveEntry(selected - 1);
}

THandleColor* TVSDocumentChooser::GetSelectedData()
{
    TBasicColorDlg* window = GetSelectedDocument();
    return window != nullptr ? window->GetDocument() : nullptr;
}
