// A folder of scripts, one file per script, named by the file's name. The
// user's own folder is listed with the folder the program ships; a user file
// hides a shipped one of the same name. Texts are read on first use and
// written back, atomically and only into the user's folder, when they change:
// an edited shipped script becomes a user copy and the shipped file stays.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TScriptStore {
public:
    TScriptStore() = default;
    TScriptStore(const TScriptStore&) = delete;
    TScriptStore& operator=(const TScriptStore&) = delete;

    // Takes the user's folder (created on the first write) and the shipped
    // folder (may be null or missing) and forgets every listed script.
    // 20003 for a user folder that is null, empty or relative: the store then
    // lists the shipped folder alone and writes nothing (SetText 20209).
    StatusCode SetFolder(const char* userFolder, const char* shippedFolder = nullptr);
    // Lists the regular files of both folders anew (hidden files and
    // leftover temporary files of a save excluded), names sorted by their
    // bytes; the texts are not read. 0 also when a folder is missing; the scan's failure otherwise.
    StatusCode Scan();

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // The script's name; null for an index outside 0..count-1.
    const char* GetName(int32_t index) const;
    // The index of the script of exactly that name (case-sensitive); -1.
    int32_t FindByName(const char* name) const;
    // The full path a script's text is read from.
    const char* GetPath(int32_t index) const;
    // The text, read whole on first use; null for a bad index or a file that
    // cannot be read (the next call tries again). A script added but never
    // written has an empty text.
    const char* GetText(int32_t index);
    // Keeps the text and writes it into the user's folder unless it equals
    // the text last written or read. 20003 for a bad index or a null text;
    // the write's status otherwise (the new text stays kept when the write
    // failed, and the next SetText writes it even when it is the same).
    StatusCode SetText(int32_t index, const char* text);
    // Whether the script's kept text is one whose write failed.
    bool IsUnsaved(int32_t index) const;
    // Adds a script of that name (its file is made by the first SetText) and
    // answers 0; 0 also when the name exists already. 20003 for a name that
    // is empty, "." or "..", or holds a "/", and then nothing is added.
    StatusCode AddScript(const char* name);

private:
    struct Item {
        std::string name;
        std::string path;     // where the text is read from
        bool inUser = false;  // the path is in the user's folder
        std::optional<std::string> text;
        bool unsaved = false;  // text differs from the file (a write failed)
    };

    std::string userFolder_;
    std::string shippedFolder_;
    std::vector<Item> items_;
};
