// Writing a chart page as a single-file DCS 2.0 EPS. Every text buffer is
// sized from what it holds; numbers print in the C locale whatever the
// user's locale; lines end with CR. Names from the data set enter the
// PostScript only as escaped strings.
#include "charts/Canvases/DcsPaintCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Streams/TKelByteBuffer.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/CLocaleScope.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/Text/Utf16Text.h"
#include "imageio/ImageCodec.h"

namespace {

// The preview TIFF is copied into the output in pieces of this size.
constexpr size_t kCopyPiece = 200000;
// Room for "start length" written over each plate line.
constexpr const char* kPlatePlaceholder = "                       \r";
// Plate names for the first four channels of a CMYK list, in channel order; Open takes these
// instead of asking the colorants.
constexpr const char* kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// Joined to the file text as it stands, so %% stays two percent signs. Strings that go through
// Format need %%%% for the same result, since there %% prints one. The text stops after the title
// keyword because Open appends the title and its line end.
constexpr const char* kMasterCreator = "%!PS-Adobe-3.0 EPSF-3.0\r%%Creator: Corvane Testchart Generator\r%%Title: ";
constexpr const char* kPlateCreator = "%!PS-Adobe-3.0 EPSF-3.0\r%%Creator: Corvane Teschart Generator\r%%Title: ";
constexpr const char* kSectionsEmpty = "%%EndComments\r%%BeginProlog\r%%EndProlog\r%%BeginSetup\r%%EndSetup\r";
// Starts with a CR because the pixel bytes before it have no line end of their own. Open counts
// its length in every plate.
constexpr const char* kEndBinary = "\r%%EndBinary\r";
// Undoes kImageProlog in reverse order: the inner gsave, the 40-entry dictionary, then the outer
// gsave. A change to the nesting there needs the matching change here.
constexpr const char* kTrailer = "grestore end % Image Trailer grestore\rgrestore % EPS grestore\r";

// Each plate draws its rows of grey bytes over the bounding box. Level 2
// interpreters take the image dictionary as it is; on level 1 image2 hands
// the dictionary's entries to the five-operand image operator. Substituted:
// rows, columns, the scale in points, the two row strings.
constexpr const char* kImageProlog =
    "gsave %% EPS gsave\r"
    "40 dict begin\r"
    "/_image systemdict /image get def\r"
    "/_setgray systemdict /setgray get def\r"
    "/_currentgray systemdict /currentgray get def\r"
    "/_settransfer systemdict /settransfer get def\r"
    "/_currenttransfer systemdict /currenttransfer get def\r"
    "/blank 0 _currenttransfer exec 1 _currenttransfer exec eq def\r"
    "/negative 0 _currenttransfer exec 1 _currenttransfer exec gt def\r"
    "/inverted? negative def\r"
    "/level2 /languagelevel where {pop languagelevel 2 ge} {false} ifelse def\r"
    "/level3 /languagelevel where {pop languagelevel 3 ge} {false} ifelse def\r"
    "gsave %% Image Header gsave\r"
    "/rows %d def\r"
    "/cols %d def\r"
    "%.4f %.4f scale\r"
    "level2 {/DeviceGray setcolorspace} if\r"
    "/picstr1 %d string def\r"
    "/_rowpadstr %d string def\r"
    "/toppad 0 def\r"
    "/sidepad 0 def\r"
    "/rawreaddata {currentfile exch readstring pop} def\r"
    "/padreaddata {toppad 0 gt {/toppad toppad 1 sub def pop _rowpadstr}\r"
    " {rawreaddata sidepad 0 gt {currentfile _rowpadstr 0 sidepad getinterval readstring pop pop} if}\r"
    " ifelse} def\r"
    "/image2 level2 {/_image load}\r"
    " {{begin Width Height BitsPerComponent ImageMatrix /DataSource load end _image} bind} ifelse def\r"
    "/beginimage {image2} def\r"
    "/readdata /rawreaddata load bind def\r"
    "12 dict begin\r"
    "/ImageType 1 def\r"
    "/Width cols def\r"
    "/Height rows def\r"
    "/ImageMatrix [cols 0 0 rows neg 0 rows] def\r"
    "/BitsPerComponent 8 def\r"
    "/Decode [0 1] def\r"
    "/DataSource {picstr1 readdata} def\r"
    "currentdict end\r";

// printf into a string of the length it needs, in the C locale.
std::string Format(const char* format, ...)
{
    // Has to live until the text is printed: under a locale with a decimal comma %f would write
    // 595,2, which PostScript does not read as one number.
    CLocaleScope locale;
    va_list args;
    va_start(args, format);
    std::string text = StrPrintV(format, args);
    va_end(args);
    return text;
}

// High byte first, the order of the image resources; PutLong builds on it.
void PutWord(std::string& out, uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

void PutLong(std::string& out, uint32_t value)
{
    PutWord(out, static_cast<uint16_t>(value >> 16));
    PutWord(out, static_cast<uint16_t>(value));
}

// Low byte first, used for the binary header in front of the preview, unlike the resource fields.
void PutLittleLong(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A length byte and at most 255 bytes of the name.
void PutPascal(std::string& out, const std::string& name)
{
    // The length has to fit the one byte in front, so a longer name is cut.
    const size_t n = std::min<size_t>(name.size(), 255);
    out += static_cast<char>(n);
    out.append(name, 0, n);
}

// One image resource: signature, number, the name padded to an even
// length, the data size and the data padded to an even length.
void PutResource(std::string& block, uint16_t number, const char* name, const std::string& data)
{
    block += "8BIM";
    PutWord(block, number);
    PutPascal(block, name);
    // The padding covers the length byte and the name together: "Resolution" takes 1 + 10 = 11
    // bytes and gets one zero byte.
    if ((std::strlen(name) + 1) % 2 != 0) block += '\0';
    // States the size before padding, so the zero byte that may follow odd data is not counted.
    PutLong(block, static_cast<uint32_t>(data.size()));
    block += data;
    if (data.size() % 2 != 0) block += '\0';
}

// A resolution as whole part and fraction of 65535.
void PutFixed(std::string& out, double value)
{
    // A value of 72.5 gives the words 72 and 32767. The whole part must fit 16 bits, which Open
    // checks before it builds the resource.
    const double whole = std::floor(value);
    PutWord(out, static_cast<uint16_t>(static_cast<int32_t>(whole)));
    PutWord(out, static_cast<uint16_t>(static_cast<int32_t>((value - whole) * 65535.0)));
}

int16_t Hundredths(double value)
{
    // Truncates towards zero, so 12.5 becomes 1250. Values beyond the 16-bit range are clamped, as
    // casting them directly would be undefined: 400 gives 32767.
    const double scaled = std::trunc(value * 100.0);
    // Only NaN differs from itself; it has to be caught here because clamp would let it through to
    // the cast.
    if (!(scaled == scaled)) return 0;
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

// The file-name part of a path (after the last slash or backslash).
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// Lets a unique_ptr release a data set through DataSetFree on every way out.
struct SetFreer {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// Removes a temporary file on every path out of a write.
struct TemporaryFile {
    // An empty path means that no file was made yet, and the destructor then deletes nothing.
    char path[kPathBufferSize] = {};
    ~TemporaryFile()
    {
        if (path[0] != '\0') FileDelete(path);
    }
};

StatusCode WriteBytes(FILE* out, const void* data, size_t n)
{
    // Returns before fwrite, so an empty buffer's pointer is never used.
    if (n == 0) return kStatusOk;
    return std::fwrite(data, 1, n, out) == n ? StatusCode(kStatusOk) : StatusCode(kStatusFileWriteFailed);
}

StatusCode WriteText(FILE* out, const std::string& text)
{
    // Takes the length from the string and not from a terminator, so zero bytes in binary headers
    // are written too.
    return WriteBytes(out, text.data(), text.size());
}

// Appends the file's bytes to the output in pieces of kCopyPiece bytes.
StatusCode CopyFile(const char* path, uint32_t length, FILE* out)
{
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return kStatusFileCannotOpen;
    std::vector<char> piece;
    // Failures after the open are carried in status instead of returned, so that the fclose at the
    // end is reached on each of them.
    StatusCode status = kStatusOk;
    try {
        piece.resize(kCopyPiece);
    } catch (const std::bad_alloc&) {
        status = kStatusOutOfMemory;
    }
    for (uint32_t done = 0; status == kStatusOk && done < length;) {
        const size_t want = std::min<size_t>(kCopyPiece, length - done);
        // A file shorter than the stated length fails the copy, because the header written before
        // it already promises that many bytes.
        if (std::fread(piece.data(), 1, want, in) != want) {
            status = kStatusFileWriteFailed;
            break;
        }
        status = WriteBytes(out, piece.data(), want);
        done += static_cast<uint32_t>(want);
    }
    std::fclose(in);
    return status;
}

} // namespace

// Escapes text for use between the parentheses of a PostScript string: "Red (1)" becomes "Red
// \(1\)". A null text gives an empty string, and bytes from 0x80 up pass unchanged.
std::string DcsPostScriptString(const char* text)
{
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '(' || byte == ')' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F || byte == '#') {
            // Three octal digits are written each time, so a digit that follows in the name cannot
            // be read as part of the escape. A CR becomes \015 and cannot end the comment line; #
            // becomes \043, which leaves the # before the plate numbers as the only one in a
            // PlateFile line.
            const char octal[5] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                                   static_cast<char>('0' + (byte & 7)), '\0'};
            out += octal;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// For text that stands in a comment line without parentheses. A CR or another control character
// would end or damage the line, so each becomes a question mark; null gives an empty text.
std::string DcsCommentText(const char* text)
{
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

TDcsPaintCanvas::TDcsPaintCanvas() = default;

TDcsPaintCanvas::~TDcsPaintCanvas()
{
    if (TDcsPaintCanvas::FreePage() == kStatusOk && preview_ != nullptr) preview_->FreePage();
}

// Sets up the full-resolution page first and then, if asked, a second RGB canvas of the same size
// in centimetres that receives the same drawing calls. The colorants are read from the set here
// because Open needs them for the ink names and Lab values.
StatusCode TDcsPaintCanvas::SetupWithPreview(double width, double height, double xResolution, double yResolution,
                                             const TTCPatchList* list, int32_t preview)
{
    StatusCode status = Setup(width, height, xResolution, yResolution, list);
    preview_.reset();
    // Stored before the preview can fail, so that Open refuses to write when a preview was asked
    // for and could not be made.
    previewFlag_ = preview;
    if (list != nullptr && ColorIsNColorTag(list->GetColorDataType()) && list->GetDataSet() != nullptr)
        colorants_.InitFromDataSet(list->GetDataSet());
    if (status != kStatusOk || preview == 0) return status;

    std::unique_ptr<ColorDataSet, SetFreer> rgb(DataSetToRGB(list != nullptr ? list->GetDataSet() : nullptr));
    // Also ends the call for a null list, since DataSetToRGB gives null without a set;
    // list->Name() below is therefore not reached with a null list.
    if (rgb == nullptr) return kStatusOutOfMemory;
    try {
        // This list and the RGB set are gone when the function returns, so the preview canvas must
        // not keep a pointer to either.
        const TTCPatchList previewList(rgb.get(), list->Name());
        auto canvas = std::make_unique<TTiffPaintCanvas>();
        // At 72 dpi one preview pixel is one PostScript point, whatever the resolution of the
        // plates.
        status = canvas->Setup(width, height, 72.0, 72.0, &previewList);
        if (canvas->GetPatchList() == nullptr) status = kStatusOutOfMemory;
        preview_ = std::move(canvas);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return status;
}

// Like the drawing calls below, works on the plate page first and repeats the call on the preview
// only if that succeeded and Mirrors() holds.
StatusCode TDcsPaintCanvas::ClearPage()
{
    const StatusCode status = TBitmapPaintCanvas::ClearPage();
    return status == kStatusOk && Mirrors() ? preview_->ClearPage() : status;
}

StatusCode TDcsPaintCanvas::FrameRect(double x, double y, double width, double height, int32_t style,
                                      uint16_t colour, int32_t flags)
{
    const StatusCode status = TBitmapPaintCanvas::FrameRect(x, y, width, height, style, colour, flags);
    // Lengths are passed on in centimetres, and the preview converts them with its own resolution.
    // The colour is the same row index, so the preview's list has to keep the row order of the
    // plate list.
    return status == kStatusOk && Mirrors() ? preview_->FrameRect(x, y, width, height, style, colour, flags) : status;
}

StatusCode TDcsPaintCanvas::FillRect(double x, double y, double width, double height, uint16_t colour, int32_t flags)
{
    const StatusCode status = TBitmapPaintCanvas::FillRect(x, y, width, height, colour, flags);
    return status == kStatusOk && Mirrors() ? preview_->FillRect(x, y, width, height, colour, flags) : status;
}

StatusCode TDcsPaintCanvas::DrawText(const char* text, double size, double x, double y, int32_t hAlign,
                                     int32_t vAlign, int32_t orientation, uint16_t colour)
{
    const StatusCode status = TBitmapPaintCanvas::DrawText(text, size, x, y, hAlign, vAlign, orientation, colour);
    return status == kStatusOk && Mirrors() ? preview_->DrawText(text, size, x, y, hAlign, vAlign, orientation, colour)
                                            : status;
}

StatusCode TDcsPaintCanvas::DrawLine(double x, double y, double length, int32_t vertical, int32_t style,
                                     uint16_t colour, int32_t flags)
{
    const StatusCode status = TBitmapPaintCanvas::DrawLine(x, y, length, vertical, style, colour, flags);
    return status == kStatusOk && Mirrors() ? preview_->DrawLine(x, y, length, vertical, style, colour, flags) : status;
}

// If only the preview fails, its status is returned while the plate page stays allocated. A
// repeated call leaves that page alone and tries the preview again.
StatusCode TDcsPaintCanvas::AllocPage()
{
    const StatusCode status = TBitmapPaintCanvas::AllocPage();
    return status == kStatusOk && preview_ != nullptr ? preview_->AllocPage() : status;
}

StatusCode TDcsPaintCanvas::FreePage()
{
    const StatusCode status = TBitmapPaintCanvas::FreePage();
    return status == kStatusOk && preview_ != nullptr ? preview_->FreePage() : status;
}

// Builds the whole PostScript text in memory before the output is opened, because the master part
// states where each plate starts and how long it is. The steps are names and ink colours, range
// checks, the master text with blank plate entries, the image resources, the common plate header,
// the preview, the filled-in plate entries, and last the writing. Bad numbers, a failed preview or
// an oversized result therefore return before the target file is touched.
StatusCode TDcsPaintCanvas::Open(const char* path)
{
    if (path == nullptr || path[0] == '\0') return kStatusFileCannotOpen;
    const TTCPatchList* list = GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    if (previewFlag_ != 0 && (preview_ == nullptr || preview_->GetPatchList() == nullptr)) return kStatusOutOfMemory;

    try {
        const bool cmyk = list->GetColorDataType() == kColorCMYK;
        const int32_t plates = list->GetChannelCount();
        const uint32_t w = pixelWidth_;
        const uint32_t h = pixelHeight_;
        const uint64_t plateBytes = uint64_t{w} * h;
        // Taken from the pixel count and not from the page width, so the box matches the pixels:
        // 2480 pixels at 300 dpi are 595.2 points. A resolution of 0 gives 0 points instead of a
        // division by zero.
        const double pointsWide = xResolution_ > 0.0 ? w * 72.0 / xResolution_ : 0.0;
        const double pointsHigh = yResolution_ > 0.0 ? h * 72.0 / yResolution_ : 0.0;

        std::vector<std::string> names(static_cast<size_t>(plates));
        for (int32_t c = 0; c < plates; ++c) {
            if (cmyk && c < 4) {
                names[c] = kProcessNames[c];
            } else if (const TColorant* colorant = colorants_.GetColorant(static_cast<int16_t>(c))) {
                // The buffer is larger than the ink name to leave room for what GetName writes;
                // the assignment through c_str() then drops the unused zero bytes.
                std::string name(std::strlen(colorant->InkName()) + 32, '\0');
                colorant->GetName(name.data(), name.size());
                names[c] = name.c_str();
            } else {
                // Channels without a colorant are numbered from 1, so channel index 4 is called
                // "Channel 5".
                names[c] = Format("Channel %d", c + 1);
            }
        }
        const std::string title = DcsCommentText(FileNamePart(path));

        // Each custom ink's full tone: its Lab for the channel settings and
        // the CMYK that stands for it in the comments.
        std::vector<std::array<double, kColorValueChannels>> inkLabs(static_cast<size_t>(cmyk ? 0 : plates));
        // Both arrays stay empty for CMYK, which skips the ink loops and the finite test on them.
        std::vector<std::array<double, kColorValueChannels>> inkCmyks(inkLabs.size());
        for (size_t c = 0; c < inkLabs.size(); ++c) {
            ColorValue lab = {};
            colorants_.GetFullToneLab(static_cast<int16_t>(c), lab.values, 0.0);
            std::copy(std::begin(lab.values), std::end(lab.values), inkLabs[c].begin());
            ColorConvert(kColorLab, lab, kColorCMYK, inkCmyks[c].data());
        }
        // A NaN or an infinity among the numbers the file states (a
        // resolution that is none, an ink whose Lab no colour has) has no
        // PostScript or resource form: no file.
        const double page[4] = {pointsWide, pointsHigh, xResolution_, yResolution_};
        bool finite = NumVecAllFinite(4, page);
        for (size_t c = 0; c < inkLabs.size(); ++c)
            finite = finite && NumVecAllFinite(3, inkLabs[c].data()) && NumVecAllFinite(4, inkCmyks[c].data());
        if (!finite) return kStatusIllegalArgument;
        // The bounding box states whole points as integers and the
        // resolution resource holds whole dots per inch in 16 bits: a page or
        // a resolution beyond them has no form in the file either.
        const std::optional<int> boxWide = NumCheckedInt<int>(pointsWide), boxHigh = NumCheckedInt<int>(pointsHigh);
        if (!boxWide || !boxHigh || !NumCheckedInt<uint16_t>(std::floor(xResolution_)) ||
            !NumCheckedInt<uint16_t>(std::floor(yResolution_)))
            return kStatusIllegalArgument;
        // A page narrower or lower than a pixel has plates of no pixels,
        // which the file's readers refuse.
        if (const StatusCode sized = ImageSizeWritable(w, h); sized != kStatusOk) return sized;

        DateTimeRecord now;
        // The date goes into the master only; the plate headers carry the title without it.
        SysGetDateTime(&now);
        char date[64] = {};
        SysFormatDateTime(&now, date, sizeof date);

        // Master items 1 to 8.
        const std::string bbox = Format("%%%%BoundingBox: 0 0 %d %d\r", *boxWide, *boxHigh);
        const std::string hiresBox = Format("%%%%HiResBoundingBox: 0 0 %f %f\r", pointsWide, pointsHigh);
        std::string master = std::string(kMasterCreator) + title + "\r%%CreationDate: " + date + "\r" + bbox +
                             hiresBox + "%%SuppressDotGainCompensation\r";
        if (cmyk) {
            master += "%%DocumentProcessColors: Cyan Magenta Yellow Black\r";
        } else {
            // The first name opens the list of custom colours and each further one continues it
            // with a %%+ line.
            for (int32_t c = 0; c < plates; ++c)
                master += Format(c == 0 ? "%%%%DocumentCustomColors: (%s)\r" : "%%%%+ (%s)\r",
                                 DcsPostScriptString(names[c].c_str()).c_str());
            // A second loop, since the list of names has to be complete before the first
            // CMYKCustomColor line. The converted values are percentages and the line states
            // fractions, so 50 is written as 0.50.
            for (int32_t c = 0; c < plates; ++c) {
                const double* approx = inkCmyks[static_cast<size_t>(c)].data();
                master += Format("%%%%CMYKCustomColor: %1.2f %1.2f %1.2f %1.2f (%s)\r", approx[0] / 100.0,
                                 approx[1] / 100.0, approx[2] / 100.0, approx[3] / 100.0,
                                 DcsPostScriptString(names[c].c_str()).c_str());
            }
        }
        std::vector<size_t> placeholders;
        for (int32_t c = 0; c < plates; ++c) {
            master += Format("%%%%PlateFile: (%s) EPS #", DcsPostScriptString(names[c].c_str()).c_str());
            // Remembers where the numbers belong, just after the #. They depend on the length of
            // the finished master and of the preview, neither of which is known here.
            placeholders.push_back(master.size());
            master += kPlatePlaceholder;
        }
        master += kSectionsEmpty;
        master += Format("%%ImageData: %d %d %d %d %d %d %d \"beginimage\"\r", static_cast<int>(w), static_cast<int>(h),
                         8, cmyk ? 4 : 5, cmyk ? 1 : 0, static_cast<int>(w), 1);

        // The image resources.
        std::string resources;
        std::string data;
        PutFixed(data, xResolution_);
        PutWord(data, 1);
        PutWord(data, 2);
        PutFixed(data, yResolution_);
        PutWord(data, 1);
        PutWord(data, 2);
        PutResource(resources, 1005, "Resolution", data);
        if (!cmyk) {
            data.clear();
            for (const std::string& name : names) PutPascal(data, name);
            // This zero byte belongs to the data and is counted in the stated size, unlike the one
            // PutResource may add.
            if (data.size() % 2 != 0) data += '\0';
            PutResource(resources, 1006, "Alpha Channel Names", data);
            data.clear();
            for (const std::string& name : names) {
                const std::vector<uint16_t> units = StrToUtf16Units(name.data(), name.size());
                // The names are written again as UTF-16 units. The count includes the closing
                // zero: "Red" is stated as 4 and followed by four words.
                PutLong(data, static_cast<uint32_t>(units.size() + 1));
                for (uint16_t unit : units) PutWord(data, unit);
                PutWord(data, 0);
            }
            PutResource(resources, 1045, "Unicode Alpha Channel Names", data);
            data.clear();
            for (int32_t c = 0; c < plates; ++c) {
                // Each ink gets a record of 14 bytes, with its full-tone Lab as three words in
                // hundredths, so L 50 is written as 5000.
                const double* lab = inkLabs[static_cast<size_t>(c)].data();
                PutWord(data, 7);
                for (int k = 0; k < 3; ++k) PutWord(data, static_cast<uint16_t>(Hundredths(lab[k])));
                PutWord(data, 0);
                PutWord(data, 0);
                data += '\x02';
                data += '\0';
            }
            PutResource(resources, 1007, "Alpha Channel Settings", data);
        }
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        PutResource(resources, 1021, "EPS Info", std::string("\0\0\0\0\0\x04\0", 7));
        TKelByteBuffer hex;
        const uint32_t resourceLength = static_cast<uint32_t>(resources.size());
        StatusCode status = hex.Init(TKelByteBuffer::HexLinesSize(resourceLength) + 1);
        if (status == kStatusOk) status = hex.PutHexLines(resources.data(), resourceLength);
        if (status != kStatusOk) return status;
        // States the number of resource bytes before hex coding, not the length of the hex lines
        // that follow.
        master += Format("%%BeginPhotoshop: %d\r", static_cast<int>(resourceLength));
        master.append(reinterpret_cast<const char*>(hex.GetData()), hex.GetLength());
        master += "%EndPhotoshop\r/dcsNoMasterIgnore pop\r";

        // Plate items 1 to 6.
        const std::string plateHeader =
            std::string(kPlateCreator) + title + "\r" + bbox + hiresBox + "%%SuppressDotGainCompensation\r" +
            kSectionsEmpty +
            Format("%%ImageData: %d %d %d %d %d %d %d \"beginimage\"\r", static_cast<int>(w), static_cast<int>(h), 8,
                   1, 0, static_cast<int>(w), 1) +
            Format(kImageProlog, static_cast<int>(h), static_cast<int>(w), pointsWide, pointsHigh, static_cast<int>(w),
                   static_cast<int>(w)) +
            Format("%%%%BeginBinary: %d\rbeginimage\r", static_cast<int>(plateBytes));

        // Each channel's grey byte for every patch-list row.
        const uint32_t rows = uint32_t{list->GetCount()} + 2;
        // Starts at 255, no ink, which a row without bytes keeps. Grey runs against the ink
        // amount, so an ink byte of 255 becomes 0. The table reaches two rows past GetCount().
        std::vector<std::vector<uint8_t>> tables(static_cast<size_t>(plates), std::vector<uint8_t>(rows, 255));
        for (uint32_t row = 0; row < rows; ++row)
            if (const uint8_t* bytes = list->RowBytes(row))
                for (int32_t c = 0; c < plates; ++c) tables[c][row] = static_cast<uint8_t>(255 - bytes[c]);
        // Without allocated pixels every position reads as row 0, the same as a freshly allocated
        // page.
        const auto rowAt = [&](uint32_t x, uint32_t y) -> uint32_t {
            return Drawable() ? pixels_[size_t{y} * w + x] : 0u;
        };
        // A row index beyond the table prints as no ink instead of reading past its end.
        const auto grey = [&](int32_t c, uint32_t row) -> uint8_t { return row < rows ? tables[c][row] : 255; };
        // A plate whose data begins with a line feed ends its start line with
        // CR LF: PostScript and line readers take CR LF after "beginimage" as
        // one line end, and a lone CR would let them swallow the first byte.
        std::vector<bool> crlf(static_cast<size_t>(plates), false);
        // The first byte is 10, a line feed, when the top left pixel's ink byte is 245. The choice
        // is made per plate because each channel has its own byte there.
        for (int32_t c = 0; c < plates; ++c) crlf[c] = plateBytes > 0 && grey(c, rowAt(0, 0)) == '\n';

        // The preview, whose length moves every plate.
        TemporaryFile temporary;
        uint32_t previewLength = 0;
        if (previewFlag_ != 0) {
            const double width = GetWidth();
            const double height = GetHeight();
            const TTCPatchList* previewList = preview_->GetPatchList();
            // Marks the middle of the preview with a box of 8 x 2 cm and a label: on a page 21 cm
            // wide it runs from 6.5 to 14.5 cm. It is drawn on the preview canvas directly, so the
            // plates do not get it.
            status = preview_->FillRect(width / 2 - 4, height / 2 - 1, 8, 2, previewList->GetFullInkIndex(), 0);
            if (status == kStatusOk)
                status = preview_->DrawText("RGB preview", 1.2, width / 2, height / 2, kCanvasAlignCentre,
                                            kCanvasAlignMiddle, 0, previewList->GetPaperIndex());
            if (status == kStatusOk) status = FileMakeTempName(temporary.path, sizeof temporary.path);
            if (status == kStatusOk) status = preview_->WriteDocument(temporary.path);
            // The size is read from the finished file, since it decides where the PostScript part
            // begins.
            if (status == kStatusOk) status = FileGetSize(temporary.path, &previewLength);
            if (status != kStatusOk) return status;
        }
        // The plate table.
        const uint64_t postScriptStart = previewFlag_ != 0 ? 30 + uint64_t{previewLength} : 0;
        // Has to add up exactly the pieces written for a plate below; a piece added there and not
        // here would shift the start of each later plate. The header has already narrowed
        // plateBytes to int, and the limit on position rejects a page too large for that.
        const uint64_t plateLength =
            plateHeader.size() + plateBytes + std::strlen(kEndBinary) + std::strlen(kTrailer);
        // Starts are counted from the beginning of the file, so the binary header and the preview
        // are included when there is one.
        uint64_t position = postScriptStart + master.size();
        for (int32_t c = 0; c < plates; ++c) {
            // The extra byte is the line feed written after the header of such a plate.
            const uint64_t length = plateLength + (crlf[c] ? 1 : 0);
            const std::string numbers = Format("%lld %lld", static_cast<long long>(position), static_cast<long long>(length));
            // Overwrites as many blanks as the numbers take, so the master keeps its length and
            // the computed starts stay right. Within the limit below, two numbers of ten digits
            // and a space need 21 characters.
            master.replace(placeholders[c], numbers.size(), numbers);
            position += length;
        }
        // The plate table and the DOS header count in signed 32 bits.
        if (position > uint64_t{std::numeric_limits<int32_t>::max()}) return kStatusOutOfMemory;

        AtomicFile file;
        status = file.Open(path);
        if (status != kStatusOk) return status;
        FILE* out = file.Stream();
        if (previewFlag_ != 0) {
            std::string header("\xC5\xD0\xD3\xC6", 4);
            PutLittleLong(header, static_cast<uint32_t>(postScriptStart));
            // After the loop position is the end of the last plate, so the difference is the
            // length of the whole PostScript part.
            PutLittleLong(header, static_cast<uint32_t>(position - postScriptStart));
            PutLittleLong(header, 0);
            PutLittleLong(header, 0);
            PutLittleLong(header, 30);
            PutLittleLong(header, previewLength);
            header += "\xFF\xFF";
            status = WriteText(out, header);
            // Has to follow the 30 header bytes directly, as the header gives 30 as the start of
            // the preview.
            if (status == kStatusOk) status = CopyFile(temporary.path, previewLength, out);
        }
        if (status == kStatusOk) status = WriteText(out, master);
        // One row is converted at a time, so the plates are never held in memory as a whole.
        std::vector<uint8_t> line(w);
        for (int32_t c = 0; c < plates && status == kStatusOk; ++c) {
            status = WriteText(out, plateHeader);
            // Completes the CR at the end of the header to CR LF, so that the data's own first
            // line feed is kept as a pixel.
            if (status == kStatusOk && crlf[c]) status = WriteText(out, "\n");
            for (uint32_t y = 0; y < h && status == kStatusOk; ++y) {
                // The page is read again for each plate, each time through the table of that
                // channel.
                for (uint32_t x = 0; x < w; ++x) line[x] = grey(c, rowAt(x, y));
                status = WriteBytes(out, line.data(), w);
            }
            if (status == kStatusOk) status = WriteText(out, kEndBinary);
            if (status == kStatusOk) status = WriteText(out, kTrailer);
        }
        // A failed write leaves without Commit.
        if (status != kStatusOk) return status;
        return file.Commit();
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    } catch (const std::length_error&) {
        return kStatusOutOfMemory;
    }
}
