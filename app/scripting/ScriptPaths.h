// The files that scripts name. The process's current folder is the program's
// folder (its own data files are found there), which holds nothing of the
// user's: a relative path in a script is taken in the folder of the script
// file that names it, as a user who keeps a script beside its charts expects.
// A script that is no file (a text of the script dialog or of a scripted
// filter, and a command-script text that such a text runs) has no folder of
// its own; it takes its paths in the user's home folder, where the file
// dialogs start too. A text run from inside a script file takes that file's.
#pragma once
#include <string>

// While it stands, relative paths are taken in the folder of the script file
// at scriptPath (a relative scriptPath names a file of the current folder).
// Scopes nest: the innermost one counts.
class ScriptFileScope {
public:
    explicit ScriptFileScope(const char* scriptPath);
    ~ScriptFileScope();
    ScriptFileScope(const ScriptFileScope&) = delete;
    ScriptFileScope& operator=(const ScriptFileScope&) = delete;
};

// The file a script means by path: an absolute path as it stands, a relative
// one joined to the folder of the innermost script file that runs, or without
// one to the home folder. Empty for a null or empty path, and when there is no
// home folder to take a relative path in.
std::string ScriptPathOf(const char* path);
// The folder in which a script's relative paths are taken, where its shell
// commands run and its modules are searched: the folder of the innermost
// script file that runs, or the home folder. Empty when none can be told.
std::string ScriptFolder();
