// A fresh temporary folder as the user's home folder (HOME) for the life of
// the object; the old value comes back at its end.
#pragma once
#include "support/TempFolder.h"

#include <cstdlib>
#include <string>

class HomeFolderScope {
public:
    HomeFolderScope()
    {
        const char* old = std::getenv("HOME");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("HOME", home.Path().c_str(), 1);
    }
    ~HomeFolderScope()
    {
        if (hadOld_) setenv("HOME", old_.c_str(), 1);
        else unsetenv("HOME");
    }
    HomeFolderScope(const HomeFolderScope&) = delete;
    HomeFolderScope& operator=(const HomeFolderScope&) = delete;

    TempFolder home;

private:
    bool hadOld_ = false;
    std::string old_;
};
