// Writing the PDF file of a vector canvas: objects 1 to 3 on Open, one
// content stream per page, then page objects, page tree, catalogue,
// cross-reference table and trailer on Close. Buffers grow as the file does;
// only a failed allocation stops a page (21002), and then nothing is saved.
#include "charts/Canvases/PdfPaintCanvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <zlib.h>

#include "charts/Canvases/WinAnsiText.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/System/SysUtils.h"

namespace {

// Replays the recorded drawing elements as PDF operators and assembles the document in memory.
// Calls run Setup, Open, WritePage per page, then Close, which alone touches the disk.
// AppendObject grows file_ and xref_ together, and since a cross-reference entry carries no object
// number, objects must be appended in number order. With n pages the content streams are 4 to n+3,
// the page objects n+4 to 2n+3, the page tree 2n+4 and the catalogue 2n+5.
constexpr double kLineWidth = 0.7;
constexpr double kHalfLine = 0.35;
constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr size_t kTitleBuffer = 1024;
constexpr size_t kTextBuffer = 2000;

// "%.4f" without the locale. A NaN or an infinity has no PDF number ("nan"
// and "inf" are names no reader takes): nothing is appended and *finite
// becomes false.
void PutFixed(std::string& out, double value, bool* finite)
{
    if (!std::isfinite(value)) {
        *finite = false;
        return;
    }
    char buffer[400];  // the widest double in fixed notation with four decimals
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    out.append(buffer, result.ptr);
}

void PutInt(std::string& out, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Fixed-point numbers separated by blanks, then the operator and a line feed.
void PutOperator(std::string& out, std::initializer_list<double> values, const char* op, bool* finite)
{
    for (double v : values) {
        PutFixed(out, v, finite);
        out += ' ';
    }
    out += op;
    out += '\n';
}

// A literal-string body: "(", ")" and "\" escaped, cut to the buffer size
// (with its NUL) without parting a backslash from what it escapes.
std::string Escaped(const std::string& bytes, size_t bufferSize)
{
    std::string out;
    for (char c : bytes) {
        const bool escape = c == '(' || c == ')' || c == '\\';
        // The limit counts the escaped length. With a 1024-byte buffer and 1022 bytes written, a
        // plain character still fits as byte 1023, but a parenthesis needs two and ends the text
        // there.
        if (out.size() + (escape ? 2 : 1) > bufferSize - 1) break;
        if (escape) out += '\\';
        out += c;
    }
    return out;
}

// Canvas y runs down from the top, PDF y runs up from the bottom. On a page 29.6926 cm high
// (841.68 points), y = 2.54 cm becomes 841.68 - 72 = 769.68.
double ToPointsY(double pageHeight, double y)
{
    return pageHeight / 2.54 * 72.0 - y / 2.54 * 72.0;
}

} // namespace

// Discards any document still in the buffers. A list that is neither RGB nor CMYK is refused,
// because PageContent has colour operators for these two alone; a null list passes here and makes
// WritePage fail later. The title is read up to kTCNameLength bytes, so a longer one is cut.
StatusCode TPdfPaintCanvas::Setup(double width, double height, const TTCPatchList* list, const char* title,
                                  bool compress)
{
    file_.clear();
    xref_.clear();
    StatusCode status = Init(width, height, list);
    title_.assign(title != nullptr ? title : "", title != nullptr ? strnlen(title, kTCNameLength) : 0);
    compress_ = compress;
    if (status == kStatusOk && list != nullptr && list->GetColorDataType() != kColorRGB &&
        list->GetColorDataType() != kColorCMYK)
        status = kStatusIllegalColorType;
    return status;
}

// The offset must be taken before the bytes are added, as it has to point at the object's first
// byte. Each entry is exactly 20 bytes, which the PDF table format demands: ten digits, a blank,
// five digits, a blank, the letter, a blank and the line feed.
void TPdfPaintCanvas::AppendObject(const std::string& bytes)
{
    char entry[24];
    std::snprintf(entry, sizeof entry, "%.10zu 00000 n \n", file_.size());
    xref_ += entry;
    file_ += bytes;
}

StatusCode TPdfPaintCanvas::Open(const char* path)
{
    try {
        file_.clear();
        xref_.clear();
        TPaintCanvas::Open(path);
        path_ = path != nullptr ? path : "";
        // The second line is a PDF comment of bytes above 127, the usual sign to transfer tools
        // that the file is binary. Both lines take 15 bytes, so object 1 starts at offset 15.
        file_ = "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n";

        DateTimeRecord now;
        SysGetDateTime(&now);
        char date[64];
        std::snprintf(date, sizeof date, "%.4d%.2d%.2d%.2d%.2d%.2d", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
        std::string info = "1 0 obj\n<<\n/CreationDate (D:";
        info += date;
        info += ")\n";
        if (!title_.empty()) info += "/Title (" + Escaped(WinAnsiFromUtf8(title_), kTitleBuffer) + ")\n";
        info += "/Producer (QRX Testchart Generator)\n/Creator (QRX Testchart Generator PDF output)\n>>\nendobj\n";
        AppendObject(info);
        // Shared resources: the page objects written in Close refer to object 2, and the name F1
        // must match the one PageContent selects for text.
        AppendObject("2 0 obj\n<<\n/ProcSet [ /PDF /Text ]\n/Font << /F1 3 0 R >>\n>>\nendobj\n");
        AppendObject("3 0 obj\n<</Type /Font\n/BaseFont /Helvetica\n/Subtype /Type1\n/Encoding /WinAnsiEncoding\n"
                     ">>\nendobj\n");
    } catch (const std::bad_alloc&) {
        // Dropping both buffers and closing the canvas keeps a half-built start from being
        // continued: WritePage and Close then answer kStatusStdLibError.
        file_ = {};
        xref_ = {};
        TPaintCanvas::Close();
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

// Builds the operators for all recorded elements in list order, so later ones paint over earlier
// ones. The result is false once any number was not finite; the content is then incomplete and
// must not be used. The caller has to make sure list_ is not null.
bool TPdfPaintCanvas::PageContent(std::string* content) const
{
    std::string& out = *content;
    out.clear();
    bool finite = true;
    const auto put = [&](std::initializer_list<double> values, const char* op) {
        PutOperator(out, values, op, &finite);
    };
    put({kLineWidth}, "w");
    const bool rgb = list_->GetColorDataType() == kColorRGB;
    const bool cmyk = list_->GetColorDataType() == kColorCMYK;
    // PDF colour components run from 0 to 1: an RGB value of 255 becomes 1.0, a CMYK value of 50
    // becomes 0.5. For a row the list does not have, no operator is written and the colour set
    // before stays in force.
    const auto putColour = [&](uint16_t row) {
        const double* v = list_->RowReals(row);
        if (v == nullptr) return;
        if (rgb) put({v[0] / 255.0, v[1] / 255.0, v[2] / 255.0}, "rg");
        if (cmyk) put({v[0] / 100.0, v[1] / 100.0, v[2] / 100.0, v[3] / 100.0}, "k");
    };
    // The inset moves the left and top edges while right and bottom stay put. For x 100, y 700, w
    // 50, h 20 it gives 100.35 699.65 49.65 -19.65, which still ends at 150 and 680. The height is
    // negative because y is the top edge and PDF y grows upwards.
    const auto putRect = [&](double x, double y, double w, double h, int32_t flags) {
        const double inset = (flags & 3) != 0 ? kHalfLine : 0.0;
        put({x + inset, y - inset, w - inset, -(h - inset)}, "re");
    };

    for (const auto& slot : elements_) {
        if (slot == nullptr) continue;
        const TVectorGraphicsElement& e = *slot;
        const double x = e.x / 2.54 * 72.0;
        const double y = ToPointsY(height_, e.y);
        const double w = e.width * kPointsPerCm;
        const double h = e.height * kPointsPerCm;
        switch (e.kind) {
        case kElementFrame:
            putColour(e.colour);
            if (e.style == kCanvasDashed) out += "[2 3] 4 d\n";
            putRect(x, y, w, h, e.flags);
            out += "s\n";
            // The dash pattern is graphics state that outlives the path, so it is set back to
            // solid or the following elements would be dashed too.
            if (e.style == kCanvasDashed) out += "[] 0 d\n";
            break;
        case kElementFill:
            putColour(e.colour);
            putRect(x, y, w, h, e.flags);
            out += "f\n";
            break;
        case kElementLine: {
            putColour(e.colour);
            double lx = x;
            double ly = y;
            // Flag 4 shifts the line half a line width left and up, flag 8 right and down; with
            // both set the shifts cancel out.
            if (e.flags & 4) lx -= kHalfLine, ly += kHalfLine;
            if (e.flags & 8) lx += kHalfLine, ly -= kHalfLine;
            // A vertical line runs down the page, which is towards smaller PDF y, hence the
            // negative length.
            const double length = e.length * kPointsPerCm * (e.orientation == 1 ? -1.0 : 1.0);
            // Keeps the end point just above zero: a line that would run past the left or bottom
            // page edge stops at 0.0001. The start point is not limited.
            const double ex = std::max(e.orientation == 1 ? lx : lx + length, 0.0001);
            const double ey = std::max(e.orientation == 1 ? ly + length : ly, 0.0001);
            if (e.style == kCanvasDashed) out += "[2 3] 4 d\n";
            put({lx, ly}, "m");
            put({ex, ey}, "l");
            out += "s\n";
            if (e.style == kCanvasDashed) out += "[] 0 d\n";
            break;
        }
        case kElementText: {
            // The font size is 0.8 of the element's size in points, as 57.6 is 0.8 times 72: a
            // size of 2.54 cm gives a 57.6 point font.
            const double size = e.size / 2.54 * 57.6;
            const std::string bytes = WinAnsiFromUtf8(e.text != nullptr ? e.text.get() : "");
            // Widths are in thousandths of the font size and are summed over the converted bytes,
            // since one UTF-8 character may take several bytes. A sum of 2000 at size 10 is 20
            // points wide, so centring shifts by -10 and right alignment by -20.
            double units = 0.0;
            for (char c : bytes) units += HelveticaWidth(static_cast<uint8_t>(c));
            double dx = 0.0;
            if (e.hAlign == kCanvasAlignCentre) dx = -units * size * 0.0005;
            if (e.hAlign == kCanvasAlignRight) dx = -units * size * 0.001;
            // Text is placed by its baseline. At size 10, top alignment lowers it by 10, middle by
            // 3.5 and bottom raises it by 2; other values leave the baseline on y.
            double dy = 0.0;
            if (e.vAlign == kCanvasAlignTop) dy = -size;
            if (e.vAlign == kCanvasAlignMiddle) dy = -0.7 * 0.5 * size;
            if (e.vAlign == kCanvasAlignBottom) dy = 0.2 * size;
            out += "BT\n";
            putColour(e.colour);
            out += "/F1 ";
            put({size}, "Tf");
            put({1.0, 0.0, 0.0, 1.0, x + dx, y + dy}, "Tm");
            out += "(" + Escaped(bytes, kTextBuffer) + ")Tj\n";
            out += "ET\n";
            break;
        }
        default:
            break;
        }
    }
    return finite;
}

StatusCode TPdfPaintCanvas::WritePage()
{
    if (!open_) return kStatusStdLibError;
    if (list_ == nullptr) return kStatusOutOfMemory;
    try {
        std::string content;
        // A number that is no finite value spoils the page: nothing of it
        // is added, and the file is never saved.
        if (!PageContent(&content)) return kStatusIllegalArgument;
        std::string object;
        // pageCount_ still excludes this page, because the base WritePage raises it at the very
        // end. The first page therefore gets object 4, and a page that fails before that uses up
        // no number.
        PutInt(object, pageCount_ + 4);
        object += " 0 obj\n";
        if (compress_) {
            // compressBound gives the worst-case size; compress then overwrites packedLength with
            // the real one, to which the buffer is cut before it is written.
            uLongf packedLength = compressBound(static_cast<uLong>(content.size()));
            std::string packed(packedLength, '\0');
            if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                         reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size())) != Z_OK)
                return kStatusOutOfMemory;
            packed.resize(packedLength);
            object += "<< /Filter /FlateDecode /Length ";
            PutInt(object, static_cast<long long>(packedLength));
            // The line feed before endstream is not part of the data and is left out of Length.
            // The plain branch needs no extra one, as its content already ends with a line feed
            // that Length counts.
            object += " >>\nstream\n" + packed + "\nendstream\n";
        } else {
            object += "<< /Length ";
            PutInt(object, static_cast<long long>(content.size()));
            object += " >>\nstream\n" + content + "endstream\n";
        }
        object += "endobj\n";
        AppendObject(object);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return TPaintCanvas::WritePage();
}

StatusCode TPdfPaintCanvas::Close()
{
    if (!open_) return kStatusStdLibError;
    // Taken before the base Close resets the count, as all object numbers below derive from it.
    // For two pages the contents are 4 and 5, the pages 6 and 7, the tree 8 and the catalogue 9.
    const long long n = pageCount_;
    StatusCode status = kStatusOk;
    try {
        for (long long i = 1; i <= n; ++i) {
            std::string page;
            PutInt(page, n + i + 3);
            page += " 0 obj\n<<\n/Type /Page\n/Parent ";
            // The parent is written after its pages, but its number is already known from n.
            PutInt(page, 2 * n + 4);
            page += " 0 R\n/Resources 2 0 R\n/Contents ";
            PutInt(page, i + 3);
            page += " 0 R\n>>\nendobj\n";
            AppendObject(page);
        }
        std::string tree;
        PutInt(tree, 2 * n + 4);
        tree += " 0 obj\n<<\n/Type /Pages\n/Kids [ ";
        for (long long i = 1; i <= n; ++i) {
            PutInt(tree, n + i + 3);
            tree += " 0 R ";
        }
        tree += "]\n/Count ";
        PutInt(tree, n);
        // The page objects carry no size of their own; they inherit this box from the tree.
        tree += "\n/MediaBox [ 0 0 ";
        bool finite = true;
        PutFixed(tree, width_ * kPointsPerCm, &finite);
        tree += ' ';
        PutFixed(tree, height_ * kPointsPerCm, &finite);
        tree += " ]\n>>\nendobj\n";
        if (!finite) {
            TPaintCanvas::Close();
            return kStatusIllegalArgument;
        }
        AppendObject(tree);

        std::string catalogue;
        PutInt(catalogue, 2 * n + 5);
        catalogue += " 0 obj\n<<\n/Type /Catalog\n/Pages ";
        PutInt(catalogue, 2 * n + 4);
        catalogue += " 0 R\n>>\nendobj\n";
        AppendObject(catalogue);

        // startxref must give the offset of the xref keyword, so it is noted before the table is
        // added.
        const size_t xrefStart = file_.size();
        file_ += "xref\n0 ";
        // One more than the highest object number, as the table also counts the free entry 0: ten
        // for two pages.
        PutInt(file_, 2 * n + 6);
        file_ += "\n0000000000 65535 f \n" + xref_;
        file_ += "trailer\n<<\n/Size ";
        PutInt(file_, 2 * n + 6);
        file_ += "\n/Info 1 0 R\n/Root ";
        PutInt(file_, 2 * n + 5);
        file_ += " 0 R\n>>\nstartxref\n";
        PutInt(file_, static_cast<long long>(xrefStart));
        file_ += "\n%%EOF\n";
        // First contact with the disk; an empty path, which is also what a null one became in
        // Open, is reported without trying to save.
        status = path_.empty() ? StatusCode{kStatusFileCannotOpen}
                               : AtomicSaveBytes(path_.c_str(), file_.data(), file_.size());
    } catch (const std::bad_alloc&) {
        status = kStatusOutOfMemory;
    }
    // The canvas is closed even when saving failed, so another attempt has to begin with Open and
    // write the pages again.
    TPaintCanvas::Close();
    return status;
}
