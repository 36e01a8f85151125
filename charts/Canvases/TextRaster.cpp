// FreeType in monochrome mode behind the raster canvases' texts. The library
// and face stay loaded once made; a face that cannot be loaded is tried again
// only after the path changes.
#include "charts/Canvases/TextRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>

#include "charts/Canvases/WinAnsiText.h"

namespace {

// Renders chart text into a one-byte-per-pixel raster using a single FreeType face shared by the
// whole process. SetChartTextFontPath only drops the old face and stores the path; the next
// RasteriseChartText loads it through Face. Both hold the cache's lock throughout, because Face
// and Drop do no locking themselves and each loaded glyph overwrites the face's one glyph slot.
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr uint32_t kLargestPixelHeight = 150;

struct FaceCache {
    std::mutex lock;
    std::string path = kDefaultFontPath;
    bool tried = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    void Drop()
    {
        // The face goes first: FT_Done_FreeType also destroys the library's faces, so the other
        // order would release it twice.
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
        face = nullptr;
        library = nullptr;
        tried = false;
    }
    ~FaceCache() { Drop(); }

    FT_Face Face()
    {
        if (tried) return face;
        // Set before loading, so that a failure is remembered as well and later calls return the
        // null face at once.
        tried = true;
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return nullptr;
        }
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
        return face;
    }
};

FaceCache& Cache()
{
    static FaceCache cache;
    return cache;
}

} // namespace

void SetChartTextFontPath(const char* path)
{
    FaceCache& cache = Cache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    cache.Drop();
    cache.path = path != nullptr ? path : kDefaultFontPath;
}

bool RasteriseChartText(const char* text, uint32_t size, TextRaster* out)
{
    *out = TextRaster{};
    if (text == nullptr || text[0] == '\0' || size == 0) return false;
    FaceCache& cache = Cache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    FT_Face face = cache.Face();
    if (face == nullptr) return false;
    if (FT_Set_Pixel_Sizes(face, 0, std::min(size, kLargestPixelHeight)) != 0) return false;

    const std::u32string characters = UnicodeFromChartText(text);
    // The first pass only measures. Advances are in 1/64 pixel, so 640 >> 6 is 10 pixels; a
    // character that fails to load adds nothing.
    int64_t width = 0;
    for (char32_t c : characters) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
        width += face->glyph->advance.x >> 6;
    }
    const int64_t ascender = face->size->metrics.ascender >> 6;
    const int64_t height = face->size->metrics.height >> 6;
    if (width <= 0 || height <= 0) return false;
    out->width = static_cast<uint32_t>(width);
    out->height = static_cast<uint32_t>(height);
    out->bits.assign(size_t(width) * size_t(height), 0);

    int64_t pen = 0;
    for (char32_t c : characters) {
        // Uses the same monochrome hinting target as the measuring pass, so that the advances
        // match the width reserved.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int64_t left = pen + glyph->bitmap_left;
        // Row 0 is the ascender line: with an ascender of 15 and a bitmap_top of 11 the glyph
        // starts at row 4. Parts outside the box are clipped below.
        const int64_t top = ascender - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int64_t y = top + row;
            if (y < 0 || y >= height) continue;
            // Rows are pitch bytes apart, which can be more than the pixels need.
            const unsigned char* line = bitmap.buffer + int64_t(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int64_t x = left + column;
                if (x < 0 || x >= width) continue;
                // Eight pixels per byte, highest bit first: column 10 is byte 1, mask 0x20. Bits
                // are only ever set, so overlapping glyphs merge.
                if (line[column >> 3] & (0x80 >> (column & 7))) out->bits[size_t(y) * size_t(width) + size_t(x)] = 1;
            }
        }
        pen += glyph->advance.x >> 6;
    }
    return true;
}
