// Recent files: a fixed-capacity list of paths kept in the user preferences
// (keys "0", "1", ... with "0" the oldest), and the dialog that chooses one
// entry.
#pragma once
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>
#include <string>
#include <vector>

class TRecentFiles {
public:
    explicit TRecentFiles(int32_t capacity);
    virtual ~TRecentFiles() = default;

    // Moves the path to the newest place (dropping the oldest when full).
    // Names compare exactly: file names are case-sensitive here. 20215 for a
    // path over 1023 characters (the list unchanged), 20003 for null.
    virtual StatusCode Add(const char* path);
    // Reads the keys "0", "1", ... up to the first missing one; entries whose
    // file no longer exists and repeated names are dropped.
    virtual StatusCode Load(const PropertyList* list);
    // Writes the entries under "0" ... and removes the numbered keys beyond
    // them, so that no stale entry returns at the next load.
    virtual StatusCode Save(PropertyList* list);
    virtual int32_t Count();
    // Entry i (0 the oldest); null outside 0 to count - 1.
    virtual const char* Get(int32_t i);

    int32_t Capacity() const { return capacity_; }

private:
    int32_t capacity_;
    std::vector<std::string> entries_;
};

inline constexpr int16_t kRecentFilesDialog = 898;

// Dialog 898: the file names of a list, newest first; keeps the chosen index.
class TRecentFilesDialog : public TDialog {
public:
    explicit TRecentFilesDialog(TRecentFiles* files);
    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    int32_t GetSelectedIndex() const { return selected_; }

private:
    TRecentFiles* files_;
    int32_t selected_;
};
