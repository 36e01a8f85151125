// The link between a filter and the document window it works on: the record
// that carries one run's source and destination, and the numbered commands
// the two sides send each other. The document side includes this header alone.
#pragma once
#include <cstdint>

class THandleColor;

// One run of a filter. The document window owns the record for the length of
// the run and passes its address with the prepare, run and after-run commands.
struct FilterIORecord {
    // The document's kept source: borrowed, never released by the filter.
    THandleColor* source = nullptr;
    // Null when the run starts; the filter creates it. On success the
    // document window takes it over, on failure it releases it.
    THandleColor* destination = nullptr;
};

// Link commands, each a command event with one parameter.
enum : int16_t {
    // filter -> document; parameter: the filter.
    cmdFilterAttach = 1201,
    cmdFilterDetach = 1202,
    cmdFilterApply = 1203,
    cmdFilterUndo = 1204,
    // document -> filter; parameter: the FilterIORecord of the run.
    cmdFilterPrepare = 1301,
    cmdFilterRun = 1302,
    cmdFilterAfterRun = 1303,
    // menu -> document, which brings its filter forward with command 405.
    cmdFilterShow = 1304,
    // filter -> document; parameter: a FilterIORecord whose source the
    // document fills with its kept source.
    cmdFilterGetSource = 1305,
    // menu -> front window: "Save Filter...".
    cmdSaveFilter = 1142,
};

// Framework commands the link relies on: close a window (sent to the filter
// when its document window closes), bring a window forward, Edit Undo.
enum : int16_t {
    cmdCloseWindow = 404,
    cmdBringForward = 405,
    cmdEditUndo = 300,
};
