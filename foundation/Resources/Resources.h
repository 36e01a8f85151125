// Named resources (language tables, texts, dialog templates, pictures): found
// first as a file in the resource folder, then in the resource libraries of
// that folder, then in what this deliverable carries. The resource folder, the
// libraries and the first-searched module are per-module state.
#pragma once
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

// A module that holds resources: a resource library, or a deliverable's own
// resources (ResGetOwnModule). Null stands for this deliverable's own.
struct ResourceModule;
using ResModule = const ResourceModule*;

// Resource kinds of the callers: 100 and 101 are raw data ("RCDATA"), 102 is
// a text ("TEXT"); the system's resource type numbers stand for their types.
enum : int32_t {
    kResKindData = 100,
    kResKindImage = 101,
    kResKindText = 102,
};

// The resource folder is at most 255 characters.
inline constexpr size_t kResFolderBufferSize = 256;
// At most this many resource libraries are searched.
inline constexpr size_t kResLibrarySlots = 10;

// Sets the resource folder: an empty name, or one that begins with ".", "/" or
// "\", or whose second character is ":", is taken as it stands; any other is
// taken below the program's folder. A '\' in the name reads as '/'. Then loads
// the folder's resource libraries (ResLoadModules), whose status is the
// result. 20215 when the folder would be longer than 255 characters (nothing
// changes), 20003 for null.
StatusCode ResSetFolder(const char* name);
// Copies the resource folder into out (size bytes); 20215 when it does not fit
// (out is then empty), 20003 for null.
StatusCode ResGetFolder(char* out, size_t size = kResFolderBufferSize);
// The resource folder, a '/' when the folder is not empty, and the name, into
// out (size bytes); 20215 when it does not fit (out empty), 20003 for null or
// for a name that would leave the folder ("..").
StatusCode ResBuildPath(char* out, const char* name, size_t size = kPathBufferSize);
// Loads every resource library (".reslib", ignoring case) of the resource
// folder, in the folder's order, into the first free of the ten slots; a file
// that is no valid library, one already loaded and those beyond the tenth are
// passed over. 0 without a folder; the status of opening the folder.
StatusCode ResLoadModules();
// The module searched before the libraries (null: none).
ResModule ResGetMainModule();
void ResSetMainModule(ResModule module);
// This deliverable's own resources as a module, for ResSetMainModule.
ResModule ResGetOwnModule();
// The resource type of a kind; null for a kind that names no type.
const char* ResTypeForKind(int32_t kind);
// The path of the file that overrides a named resource of kind 100, 101 or
// 102 when no module is given: the file named so in the resource folder, else
// the first file of the folder whose name without its extension is the name
// (case-sensitive). 20206 when there is none, for a resource number (a name of
// digits only), another kind, a module, or no resource folder.
StatusCode ResFindFile(ResModule module, int32_t kind, const char* name, char* out, size_t size = kPathBufferSize);
// The module that holds the resource: the first-searched module, then the
// library slots in order; null (this deliverable) when none of them has it.
ResModule ResFindModule(const char* type, const char* name);
// ResFindModule with the kind's type.
ResModule ResFindModuleByKind(int32_t kind, const char* name);
// A copy of the resource in a new moveable block with a NUL after its bytes,
// found in the given module, else the first-searched module, the libraries
// and this deliverable's own resources. -ENOENT when it is nowhere, 21002
// without memory, 20003 for null arguments.
StatusCode ResLoadCopy(int32_t kind, ResModule module, const char* name, MemHandle* out);
// The overriding file when there is one (ResFindFile, FileLoad), else
// ResLoadCopy.
StatusCode ResLoadNamed(ResModule module, int32_t kind, const char* name, MemHandle* out);
// The version of a module from its resource VERSION "1" (a text
// "major.minor.release.build"), packed as 0x0MmR in the high 16 bits (the low
// four bits of the first three parts) and the build in the low 16 bits. Null
// asks for the first-searched module or, without one, this deliverable; a name
// asks for the loaded library of that file name. 0 without a version.
uint32_t ResGetModuleVersion(const char* moduleName);
