// The resources a deliverable carries inside itself: a table generated at build
// time from the files below resources/. Each deliverable links its own table.
#pragma once
#include <cstddef>

struct EmbeddedResource {
    const char* type;            // "TEXT", "DIALOG", "MENU", "BITMAP", "RCDATA" ...
    const char* name;            // file name without extension
    const unsigned char* data;   // the bytes, followed by a NUL
    size_t size;                 // byte count without the NUL
};

// The table of this deliverable; *count receives the number of entries.
// A program that embeds no resources gets an empty table.
const EmbeddedResource* ResEmbeddedTable(size_t* count);

// The entry of the given type and name (case-sensitive), null when absent.
const EmbeddedResource* ResFindEmbedded(const char* type, const char* name);
