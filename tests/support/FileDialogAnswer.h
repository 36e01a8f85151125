// Answers the framework's file dialog with one path for the life of the
// object; an empty path cancels.
#pragma once
#include "ui/Files/FileDialogs.h"

#include <string>

class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::string chosen) : previous_(UiSetFileDialogHook(Answer)) { Path() = std::move(chosen); }
    ~FileDialogAnswer() { UiSetFileDialogHook(previous_); }
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

private:
    static bool Answer(const UiFileDialogRequest&, UiFileDialogAnswer* answer)
    {
        if (Path().empty()) return false;
        answer->path = Path();
        return true;
    }
    static std::string& Path()
    {
        static std::string path;
        return path;
    }
    UiFileDialogHook previous_;
};
