// Plug-in modules: shared libraries (regular files ending ".so") in the
// program's "Modules" folder, opened with their symbols kept local, each
// carrying its own copy of the foundation. A module takes part by exporting
// KelAttachLibrary, through which it receives the host's object chain, its
// component manager and its resource folder.
#pragma once
#include "foundation/System/StatusCode.h"

class ComponentManager;
class TKelObject;

// The attach function a plug-in module exports (the only symbol it exports).
// It adopts the chain head and manager for its own use.
extern "C" __attribute__((visibility("default"))) StatusCode
KelAttachLibrary(TKelObject* firstObject, ComponentManager* manager, const char* resourceFolder);
using KelAttachLibraryProc = StatusCode (*)(TKelObject* firstObject, ComponentManager* manager,
                                            const char* resourceFolder);
inline constexpr const char* kPluginAttachName = "KelAttachLibrary";

// A loaded library: a fixed block holding its handle.
struct PluginRecord;
using PluginHandle = PluginRecord*;

// Opens a library (a relative path is taken below the program's folder).
// Minus errno when it cannot be opened (-ENOEXEC for a file that is no
// loadable library); 21002 without memory (the
// library is then closed again); 20003 for null arguments.
StatusCode PluginLoadLibrary(const char* path, PluginHandle* outHandle);
// PluginLoadLibrary for a library that is code from outside the program: it
// is opened only when it is a regular file (no symbolic link) that neither
// group nor others may write, owned by this user or root, in a folder that
// meets the same ownership and permission terms, as plug-ins of the Modules
// folder. A refusal is logged on channel 0 and answers 20211; a missing file
// answers minus errno without a log line.
StatusCode PluginLoadTrustedLibrary(const char* path, PluginHandle* outHandle);
// Closes the library and frees the handle (also one whose module was
// attached); null does nothing.
void PluginFreeLibrary(PluginHandle handle);
// The address of an exported symbol; null when absent or for a null handle.
void* PluginGetProcAddress(PluginHandle handle, const char* name);
// Opens a library as PluginLoadTrustedLibrary does (a refused one is logged
// and answers 20211) and, when it exports KelAttachLibrary, calls it with the
// chain head, this module's manager and the resource folder; its status is
// the result. The handle is handed out whenever the library was opened (one
// whose attach failed stays open). The loader keeps the record of an attached
// module for the life of the process and frees it at exit, leaving the module
// loaded; a caller may still close it with PluginFreeLibrary.
StatusCode PluginLoad(const char* path, PluginHandle* outHandle);
// Loads every plug-in of the folder (a relative folder is taken below the
// program's folder) in the order of the folder scan: only regular files ending
// ".so" (symbolic links are not followed) and the targets of ".lnk" shortcuts
// that are such files; a library without KelAttachLibrary is closed again.
// Code that someone else could have changed is never run: a file (or a
// shortcut target's folder) writable by group or others, or owned by neither
// this user nor root, is refused and logged on channel 0 with its reason, as
// is the folder itself (20211). Modules that fail are passed over; otherwise
// only a folder that cannot be opened is reported.
StatusCode PluginLoadFolder(const char* folder);
