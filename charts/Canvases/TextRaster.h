// The text rasteriser of the raster canvases: a monospaced sans-serif face
// rendered without anti-aliasing into a box as wide as the glyph advances
// and as tall as the face's line height.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TextRaster {
    uint32_t width = 0;   // the advances of all characters
    uint32_t height = 0;  // the face's line height
    std::vector<uint8_t> bits;  // width x height, 1 where the text is
};

// Renders the chart text (UTF-8, else Windows-1252 bytes) at a pixel height
// of min(size, 150). False, with an empty raster, for an empty text, size 0
// or when the face cannot be loaded.
bool RasteriseChartText(const char* text, uint32_t size, TextRaster* out);
// The face file; the default is the system's DejaVu Sans Mono. Tests point
// it elsewhere; null restores the default.
void SetChartTextFontPath(const char* path);
