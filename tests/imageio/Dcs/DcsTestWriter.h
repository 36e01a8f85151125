// A small writer of single-file DCS 2.0 EPS charts for the reader's tests and
// the fuzz seeds. It lays the file out as the chart canvas does: an optional
// DOS EPS header with a TIFF preview, the master section with its comments,
// the Photoshop resources and the plate table ("%%PlateFile: (name) EPS
// #start len" written over a placeholder of 23 blanks), then one plate
// section per channel with its "%%ImageData:" comment, a short prolog, the
// "beginimage" start marker and the 8-bit grey data (255 minus the ink).
// Plates may carry their data as hexadecimal text instead, broken into lines
// with blanks between the digit pairs.
#pragma once
#include "imageio/ImageBuffer.h"
#include "imageio/ImageFile.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

struct DcsFixture {
    int32_t width = 0;
    int32_t height = 0;
    double dpi = 72;
    std::vector<std::string> names;          // one plate per name
    std::vector<std::vector<uint8_t>> inks;  // per plate width x height ink amounts (0 = paper)
    bool processColours = false;             // the CMYK process-colours line instead of custom colours
    bool hex = false;                        // plate data as hexadecimal text
    std::string preview;                     // TIFF bytes behind a DOS EPS header; empty: none
    std::string title = "Chart.eps";
    // Changes a plate section before the plate table is laid out (faults).
    std::function<void(size_t plate, std::string& section)> editPlate;
};

namespace dcs_test {

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// A name as a PostScript string body: parentheses and backslashes escaped,
// control bytes and '#' (which would end a plate line's name) in octal.
inline std::string Escaped(const std::string& name)
{
    std::string out;
    for (unsigned char c : name) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32 || c == 127 || c == '#') {
            out += Format("\\%03o", c);
        } else {
            out += char(c);
        }
    }
    return out;
}

inline void PutBig(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

inline void PutLittle(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// "Resolution" and "EPS Info", as hex lines of at most 32 bytes.
inline std::string PhotoshopBlock(double dpi)
{
    std::string block;
    const auto resource = [&block](uint16_t number, const std::string& name, const std::string& data) {
        block += "8BIM";
        PutBig(block, number, 2);
        block += char(name.size());
        block += name;
        if ((name.size() + 1) % 2 != 0) block += '\0';
        PutBig(block, uint32_t(data.size()), 4);
        block += data;
        if (data.size() % 2 != 0) block += '\0';
    };
    std::string resolution;
    const uint32_t whole = uint32_t(dpi);
    const uint32_t fraction = uint32_t((dpi - whole) * 65535);
    for (int axis = 0; axis < 2; ++axis) {
        PutBig(resolution, whole, 2);
        PutBig(resolution, fraction, 2);
        PutBig(resolution, 1, 2);
        PutBig(resolution, 2, 2);
    }
    resource(1005, "Resolution", resolution);
    resource(1021, "EPS Info", std::string("\0\0\0\0\0\4\0", 7));
    std::string text = Format("%%BeginPhotoshop: %d\r", int(block.size()));
    for (size_t at = 0; at < block.size(); at += 32) {
        text += "% ";
        for (size_t i = at; i < block.size() && i < at + 32; ++i) text += Format("%02x", uint8_t(block[i]));
        text += '\r';
    }
    return text + "%EndPhotoshop\r";
}

inline std::string BoundingBoxLines(const DcsFixture& f)
{
    const double w = f.width * 72.0 / f.dpi, h = f.height * 72.0 / f.dpi;
    return Format("%%%%BoundingBox: 0 0 %d %d\r%%%%HiResBoundingBox: 0 0 %f %f\r", int(w), int(h), w, h);
}

inline std::string PlateSection(const DcsFixture& f, size_t plate)
{
    const int32_t w = f.width, h = f.height;
    std::string s = "%!PS-Adobe-3.0 EPSF-3.0\r%%Creator: Corvane Teschart Generator\r%%Title: " + f.title + "\r";
    s += BoundingBoxLines(f);
    s += "%%SuppressDotGainCompensation\r%%EndComments\r%%BeginProlog\r%%EndProlog\r%%BeginSetup\r%%EndSetup\r";
    s += Format("%%%%ImageData: %d %d %d %d %d %d %d \"beginimage\"\r", w, h, 8, 1, 0, w, f.hex ? 2 : 1);
    s += "gsave % EPS gsave\r40 dict begin\rgsave % Image Header gsave\r";
    s += Format("/rows %d def\r/cols %d def\r%.4f %.4f scale\r", h, w, w * 72.0 / f.dpi, h * 72.0 / f.dpi);
    s += Format("/picstr1 %d string def\r/_rowpadstr %d string def\r", w, w);
    s += "/rawreaddata {currentfile exch readstring pop} def\r/beginimage {image2} def\r";
    s += "/readdata /rawreaddata load bind def\r12 dict begin\r/ImageType 1 def\r/Width cols def\r";
    s += "/Height rows def\r/ImageMatrix [cols 0 0 rows neg 0 rows] def\r/BitsPerComponent 8 def\r";
    s += "/Decode [0 1] def\r/DataSource {picstr1 readdata} def\rcurrentdict end\r";
    const std::vector<uint8_t>& inks = f.inks[plate];
    if (!f.hex) {
        // Data that begin with a line feed follow a CR LF line end, which
        // PostScript reads as one.
        const bool crlf = !inks.empty() && char(255 - inks[0]) == '\n';
        s += Format("%%%%BeginBinary: %d\rbeginimage\r", w * h) + (crlf ? "\n" : "");
        for (uint8_t ink : inks) s += char(255 - ink);
        s += "\r%%EndBinary\r";
    } else {
        s += Format("%%%%BeginData: %d Hex Bytes\rbeginimage\r", w * h * 2);
        for (size_t i = 0; i < inks.size(); ++i) {
            s += Format("%02X", 255 - inks[i]);
            s += i % 13 == 12 ? "\r\n" : (i % 2 != 0 ? " " : "\t ");
        }
        s += ">\r%%EndData\r";
    }
    return s + "grestore end % Image Trailer grestore\rgrestore % EPS grestore\r";
}

inline std::string MasterSection(const DcsFixture& f)
{
    std::string s = "%!PS-Adobe-3.0 EPSF-3.0\r%%Creator: Corvane Testchart Generator\r%%Title: " + f.title +
                    "\r%%CreationDate: 12/15/26 04:10:00\n\r";
    s += BoundingBoxLines(f);
    s += "%%SuppressDotGainCompensation\r";
    if (f.processColours) {
        s += "%%DocumentProcessColors: Cyan Magenta Yellow Black\r";
    } else {
        for (size_t c = 0; c < f.names.size(); ++c)
            s += (c == 0 ? "%%DocumentCustomColors: (" : "%%+ (") + Escaped(f.names[c]) + ")\r";
        for (const std::string& name : f.names) s += "%%CMYKCustomColor: 0.00 0.50 1.00 0.00 (" + Escaped(name) + ")\r";
    }
    for (const std::string& name : f.names)
        s += "%%PlateFile: (" + Escaped(name) + ") EPS #" + std::string(23, ' ') + "\r";
    s += "%%EndComments\r%%BeginProlog\r%%EndProlog\r%%BeginSetup\r%%EndSetup\r";
    s += Format("%%%%ImageData: %d %d %d %d %d %d %d \"beginimage\"\r", f.width, f.height, 8,
                f.processColours ? 4 : 5, f.processColours ? 1 : 0, f.width, 1);
    return s + PhotoshopBlock(f.dpi) + "/dcsNoMasterIgnore pop\r";
}

}  // namespace dcs_test

// The whole file.
inline std::string DcsFileBytes(const DcsFixture& f)
{
    std::vector<std::string> plates;
    for (size_t p = 0; p < f.names.size(); ++p) {
        plates.push_back(dcs_test::PlateSection(f, p));
        if (f.editPlate) f.editPlate(p, plates.back());
    }
    std::string master = dcs_test::MasterSection(f);
    const uint32_t head = f.preview.empty() ? 0 : uint32_t(30 + f.preview.size());
    uint32_t start = head + uint32_t(master.size());
    size_t search = 0;
    for (const std::string& plate : plates) {
        search = master.find(" EPS #", master.find("\r%%PlateFile: (", search)) + 6;
        const std::string numbers = dcs_test::Format("%u %u", start, uint32_t(plate.size()));
        master.replace(search, numbers.size(), numbers);
        start += uint32_t(plate.size());
    }
    std::string file;
    if (!f.preview.empty()) {
        file += "\xC5\xD0\xD3\xC6";
        dcs_test::PutLittle(file, head);
        dcs_test::PutLittle(file, start - head);
        dcs_test::PutLittle(file, 0);
        dcs_test::PutLittle(file, 0);
        dcs_test::PutLittle(file, 30);
        dcs_test::PutLittle(file, uint32_t(f.preview.size()));
        file += "\xFF\xFF";
        file += f.preview;
    }
    file += master;
    for (const std::string& plate : plates) file += plate;
    return file;
}

// Ink amounts that use every byte value across a plate and differ between
// plates: ink = (3 x column + 17 x row + 41 x plate) mod 256.
inline DcsFixture DcsChart(const std::vector<std::string>& names, int32_t width, int32_t height)
{
    DcsFixture f;
    f.width = width;
    f.height = height;
    f.names = names;
    f.processColours = names == std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"};
    for (size_t p = 0; p < names.size(); ++p) {
        std::vector<uint8_t> inks(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) inks[size_t(y) * width + x] = uint8_t(3 * x + 17 * y + 41 * int(p));
        f.inks.push_back(std::move(inks));
    }
    return f;
}

// An RGB TIFF of the page as the preview, written by the program's own TIFF
// route into the folder (the bytes; "" when it cannot be written).
inline std::string DcsPreviewTiff(const std::string& folder, int32_t width, int32_t height)
{
    ImageBuffer* rgb = nullptr;
    if (ImageBufferAllocate(&rgb, height, width, 0, kColorRGB, 8) != kStatusOk) return {};
    auto* pixels = static_cast<uint8_t*>(ImageBufferLock(rgb));
    for (size_t i = 0; i < size_t(width) * size_t(height) * 3; ++i) pixels[i] = uint8_t(i % 3 == 0 ? 255 : i);
    ImageBufferUnlock(rgb);
    const std::string path = folder + "/dcs-preview.tif";
    const StatusCode status = ImageFileWrite(path.c_str(), rgb, kImageWriteTiff, nullptr, 0);
    ImageBufferFree(rgb);
    if (status != kStatusOk) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}
