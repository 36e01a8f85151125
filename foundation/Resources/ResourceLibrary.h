// Resource libraries: data files in the resource folder that bundle several
// resources (a translated language table with its dialogs, say). They are read
// as data and never executed. A file's name ends in ".reslib"; its bytes are
//
//     VantarisResources 1<line end>
//     <type> TAB <name> TAB <byte count><line end>
//     <exactly byte count bytes><line end>
//     ... one such block per resource ...
//
// where a line end is LF or CR LF, the type is a resource type as the
// embedded resources name it (TEXT, DIALOG, MENU, BITMAP, RCDATA, CURSOR,
// VERSION ...), the name is not empty and holds no TAB, CR, LF or NUL, and the
// byte count is decimal. Blank lines between blocks are ignored. A file that
// breaks these rules is not loaded at all. Within one library the first
// resource of a type and name wins.
//
// A ResourceModule is also what stands for a deliverable's own embedded
// resources when a module handle is wanted.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ResourceModule {
    struct Entry {
        std::string type;
        std::string name;
        const unsigned char* data = nullptr; // followed by a NUL
        size_t size = 0;
    };
    std::string path;          // the library file; empty for embedded resources
    std::string bytes;         // every resource's bytes, each with a NUL after it
    std::vector<Entry> entries;

    // The entry of that type and name (case-sensitive), null when absent.
    const Entry* Find(std::string_view type, std::string_view name) const;
};

inline constexpr const char* kResourceLibraryExtension = ".reslib";
inline constexpr std::string_view kResourceLibraryHeader = "VantarisResources 1";

// Parses library bytes into the module, which keeps a copy of each resource;
// false (module unchanged) when they break the format.
bool ResourceLibraryParse(std::string_view bytes, ResourceModule* module);
