// Shortcuts: on this system a shortcut is a symbolic link. Names ending in
// ".lnk" mark the shortcuts that callers resolve; creating one writes a link
// to the target, resolving one reads it back.
#pragma once
#include "foundation/Files/PathLimits.h"
#include "foundation/System/StatusCode.h"

#include <cstddef>

// True when the text from the path's last dot is ".lnk" ignoring case.
bool ShortcutIsLink(const char* path);
// ShellLinkResolve with no owner window.
StatusCode ShortcutResolve(const char* linkPath, char* outTarget, size_t size = kPathBufferSize);
// Appends ".LNK" to the link path in its buffer (linkSize bytes) unless it
// already ends in ".lnk" in any letter case, then ShellLinkCreate with the
// target's folder as working folder. 20215 when the name does not fit.
StatusCode ShortcutCreate(char* linkPath, const char* target, const char* relativePath,
                          size_t linkSize = kPathBufferSize);
// Creates (or replaces) a link at linkPath to the target; a relative target is
// taken from the current folder. The link cannot hold a relative path, a
// working folder or a description; they are accepted and not stored. Minus
// errno on failure, 20003 for a null target or link path.
StatusCode ShellLinkCreate(const char* target, const char* relativePath, const char* workingFolder,
                           const char* linkPath, const char* description);
// The target of the link at linkPath (a relative target taken from the link's
// folder) into out (size bytes). 20218 when the path is no link, its target
// does not exist or does not fit. The link path may be the out buffer.
StatusCode ShellLinkResolve(const char* linkPath, char* outTarget, void* ownerWindow,
                            size_t size = kPathBufferSize);
