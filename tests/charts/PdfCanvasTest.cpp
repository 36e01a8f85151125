// The PDF canvas: the file's objects and cross-reference table, colour and
// path operators, texts in WinAnsiEncoding with Helvetica widths, and the
// faults of fixed buffers and colourless lists. qpdf and poppler read every
// file back where they are installed.
#include "ChartTestSupport.h"
#include "charts/Canvases/PdfPaintCanvas.h"
#include "charts/Canvases/WinAnsiText.h"
#include "support/TempFolder.h"

#include <limits>
#include <map>
#include <sstream>

namespace {

using namespace chart_test;

constexpr double kPdfA4Width = 21.0058;
constexpr double kPdfA4Height = 29.6926;

// A canvas over a one-patch list of the type and colour.
struct PdfPage {
    // Setup's answer is kept in status instead of being asserted, so that tests can also build
    // pages that are meant to be refused.
    PdfPage(ColorDataType type, std::vector<double> colour, double width = kPdfA4Width, double height = kPdfA4Height,
         const char* title = nullptr, bool compress = false)
    {
        DataSetPtr set = MakeFilledSet(type, 1, 1, [&](int32_t, double* v) {
            // Copies as many components as the caller gives, so the colour must not have more
            // entries than the type has channels.
            for (size_t c = 0; c < colour.size(); ++c) v[c] = colour[c];
        });
        list = std::make_unique<TTCPatchList>(set.get(), nullptr);
        status = canvas.Setup(width, height, list.get(), title, compress);
    }
    // The path is returned even when writing fails. The failure is recorded, and the test then
    // goes on to read whatever is there.
    std::string Write(const TempFolder& folder, const char* name = "page.pdf")
    {
        const std::string path = folder.File(name);
        EXPECT_EQ(canvas.WriteDocument(path.c_str()), kStatusOk);
        return path;
    }
    // Declared before the canvas so that it is destroyed after it: the canvas was set up with a
    // bare pointer to this list.
    std::unique_ptr<TTCPatchList> list;
    TPdfPaintCanvas canvas;
    StatusCode status = -1;
};

// The content stream of a plain (uncompressed) one-page file.
std::string PlainContent(const std::string& pdf)
{
    // Object 4 is the page's content stream. The search text is 19 characters long, so the number
    // starts at at + 19. A compressed stream has /Filter before /Length, does not match, and gives
    // an empty string.
    const size_t at = pdf.find("4 0 obj\n<< /Length ");
    if (at == std::string::npos) return "";
    const size_t length = std::stoul(pdf.substr(at + 19));
    const size_t start = pdf.find("stream\n", at) + 7;
    // Cutting by the stated length rather than at "endstream" makes a wrong /Length show up as
    // missing or extra bytes in the comparisons.
    return pdf.substr(start, length);
}

// Does nothing where qpdf is missing, so the byte comparisons in the tests have to stand by
// themselves. Where it runs, both the exit status and the message must agree.
void ExpectValidPdf(const std::string& path)
{
    if (!HaveTool("qpdf")) return;
    const CommandResult check = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
}

TEST(PdfCanvas, EmptyPageIsSevenObjectsWithExactCrossReferences)
{
    TempFolder folder;
    PdfPage page(kColorRGB, {0, 0, 0}, kPdfA4Width, kPdfA4Height, "");
    ASSERT_EQ(page.status, kStatusOk);
    // The page is opened without drawing on it, so the file shows the bare frame that the canvas
    // writes around any content.
    ASSERT_EQ(page.canvas.AllocPage(), kStatusOk);
    const std::string path = page.Write(folder);
    // Writing the document also closes it and leaves the canvas with no pages.
    EXPECT_FALSE(page.canvas.IsOpen());
    EXPECT_EQ(page.canvas.GetPageCount(), 0u);
    const std::string pdf = ReadBytes(path);

    EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n");
    // Even an empty page sets the line width. Each full content string below therefore begins with
    // this operator.
    EXPECT_EQ(PlainContent(pdf), "0.7000 w\n");
    EXPECT_EQ(pdf.find("/Title"), std::string::npos);  // an empty title writes no line
    EXPECT_NE(pdf.find("/Producer (QRX Testchart Generator)\n/Creator (QRX Testchart Generator PDF output)\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 595.4400 841.6800 ]"), std::string::npos);
    // /Size is one more than the seven objects because the cross-reference table also counts entry
    // 0, the head of the free list, which is checked further down.
    EXPECT_NE(pdf.find("trailer\n<<\n/Size 8\n/Info 1 0 R\n/Root 7 0 R\n>>\n"), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");

    int size = 0;
    const std::vector<size_t> offsets = XrefOffsets(pdf, &size);
    EXPECT_EQ(size, 8);
    ASSERT_EQ(offsets.size(), 7u);
    // Entry i of the offsets belongs to object i + 1, and the file must have that object's header
    // at exactly that byte. A miscounted byte anywhere before it breaks the match.
    for (size_t i = 0; i < offsets.size(); ++i) {
        const std::string head = std::to_string(i + 1) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offsets[i], head.size(), head), 0) << "object " << i + 1;
    }
    EXPECT_NE(pdf.find("xref\n0 8\n0000000000 65535 f \n"), std::string::npos);

    ExpectValidPdf(path);
    if (HaveTool("pdfinfo")) {
        const CommandResult info = RunTool("pdfinfo '" + path + "'");
        EXPECT_EQ(InfoField(info.output, "Pages"), "1") << info.output;
        EXPECT_EQ(InfoField(info.output, "Page size"), "595.44 x 841.68 pts (A4)");
        EXPECT_EQ(InfoField(info.output, "Producer"), "QRX Testchart Generator");
        EXPECT_EQ(InfoField(info.output, "Creator"), "QRX Testchart Generator PDF output");
        EXPECT_EQ(InfoField(info.output, "Title"), "");
    }
}

TEST(PdfCanvas, ColourOperatorsOfRgbAndCmykRows)
{
    struct Case {
        ColorDataType type;
        std::vector<double> colour;
        const char* line;
    };
    // RGB is divided by 255, so 128 becomes 0.5020, while CMYK is in percent, so 50 becomes
    // 0.5000.
    const Case cases[] = {
        {kColorRGB, {255, 128, 0}, "1.0000 0.5020 0.0000 rg\n"},
        {kColorCMYK, {100, 0, 50, 0}, "1.0000 0.0000 0.5000 0.0000 k\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        PdfPage page(c.type, c.colour);
        ASSERT_EQ(page.status, kStatusOk);
        ASSERT_EQ(page.canvas.FillRect(1, 1, 2, 3, 0, 0), kStatusOk);
        const std::string content = PlainContent(ReadBytes(page.Write(folder)));
        // One centimetre is 28.3465 points. PDF measures up from the bottom, so a top edge 1 cm
        // down lies at 841.68 - 28.3465 = 813.3335, and the 3 cm height is written as -85.0394 to
        // run downwards.
        EXPECT_EQ(content, std::string("0.7000 w\n") + c.line + "28.3465 813.3335 56.6929 -85.0394 re\nf\n");
    }
}

TEST(PdfCanvas, ListWithoutRgbOrCmykIsRefused)
{
    // The type alone decides the refusal: the values would be harmless in a supported list. The
    // third tag shows that a many-ink type is refused too.
    for (ColorDataType type : {kColorLab, kColorXYZ, ColorMakeTag('6', 'C', 'L', 'R')}) {
        PdfPage page(type, {50, 10, 10});
        EXPECT_EQ(page.status, kStatusIllegalColorType);
    }
    // A list that was never given patches is refused in the same way as one of an unsupported
    // type. A null list is a different case, covered in the last test.
    TPdfPaintCanvas empty;
    TTCPatchList none;
    EXPECT_EQ(empty.Setup(1, 1, &none, nullptr, true), kStatusIllegalColorType);
}

// A colour, a place or a page size that is no finite number has no PDF
// number: the page or the file is refused with 20003 and the file there keeps
// its bytes, instead of a content stream with "nan" or "inf" in it.
TEST(PdfCanvas, NumbersThatAreNotFiniteWriteNoFile)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row spoils one number and keeps the others ordinary, so a failure points to a single
    // source.
    const struct {
        const char* what;
        ColorDataType type;
        std::vector<double> colour;
        double x;      // of the filled rectangle
        double width;  // of the page
    } cases[] = {
        {"RGB colour NaN", kColorRGB, {nan, 0, 0}, 1, kPdfA4Width},
        {"CMYK colour infinity", kColorCMYK, {0, 0, inf, 0}, 1, kPdfA4Width},
        {"CMYK colour minus infinity", kColorCMYK, {-inf, 0, 0, 0}, 1, kPdfA4Width},
        {"place NaN", kColorRGB, {1, 2, 3}, nan, kPdfA4Width},
        {"page width infinity", kColorRGB, {1, 2, 3}, 1, inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("page.pdf", "precious");
        PdfPage page(c.type, c.colour, c.width);
        // Setup and FillRect accept the bad number, because it is only turned into text when the
        // document is written. The refusal is therefore expected from WriteDocument.
        ASSERT_EQ(page.status, kStatusOk);
        ASSERT_EQ(page.canvas.FillRect(c.x, 1, 2, 3, 0, 0), kStatusOk);
        EXPECT_EQ(page.canvas.WriteDocument(path.c_str()), kStatusIllegalArgument);
        EXPECT_EQ(folder.Read("page.pdf"), "precious");
        // Only the file that was there before remains, so the refused write leaves no partial or
        // temporary file beside it.
        EXPECT_EQ(folder.EntryCount(), 1u);
        EXPECT_EQ(page.canvas.FileBytes().find("nan"), std::string::npos);
        EXPECT_EQ(page.canvas.FileBytes().find("inf"), std::string::npos);
    }

    // A finite colour of any size is written whole, as "%.4f" writes it.
    TempFolder folder;
    // 1e70 / 255 is about 3.9e67, which "%.4f" prints as 68 digits, a point and four decimals. A
    // number buffer sized for ordinary coordinates would cut it short.
    PdfPage huge(kColorRGB, {1e70, 0, 0});
    ASSERT_EQ(huge.canvas.FillRect(1, 1, 2, 3, 0, 0), kStatusOk);
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.4f 0.0000 0.0000 rg\n", 1e70 / 255.0);
    EXPECT_NE(PlainContent(ReadBytes(huge.Write(folder))).find(expected), std::string::npos);
}

TEST(PdfCanvas, LinesFramesAndEdgeFlagsInPoints)
{
    TempFolder folder;
    PdfPage page(kColorCMYK, {0, 0, 0, 100});
    // The third argument is the length and the fourth chooses vertical: here x stays at 28.3465
    // while y drops by 28.3465 points, from 813.3335 to 784.9871.
    ASSERT_EQ(page.canvas.DrawLine(1, 1, 1, 1, kCanvasSolid, 0, 0), kStatusOk);
    // Flag 4 moves the line left and up by half the 0.7 point line width: 28.3465 - 0.35 = 27.9965
    // and 813.3335 + 0.35 = 813.6835. The 2 cm length stays 56.6929 points.
    ASSERT_EQ(page.canvas.DrawLine(1, 1, 2, 0, kCanvasDashed, 0, 4), kStatusOk);
    // Flag 1 moves the corner in by 0.35 points and takes the same amount off both sides, so
    // 28.3465 becomes 27.9965.
    ASSERT_EQ(page.canvas.FrameRect(0, 0, 1, 1, kCanvasDashed, 0, 1), kStatusOk);
    // A line whose end falls below the page's bottom edge ends at 0.0001.
    ASSERT_EQ(page.canvas.DrawLine(0, 29, 2, 1, kCanvasSolid, 0, 0), kStatusOk);
    const std::string content = PlainContent(ReadBytes(page.Write(folder)));
    const std::string k = "0.0000 0.0000 0.0000 1.0000 k\n";
    // Each dashed shape sets its pattern and then resets it with "[] 0 d". Without the reset, the
    // solid line that comes last would be dashed as well.
    EXPECT_EQ(content, "0.7000 w\n" + k + "28.3465 813.3335 m\n28.3465 784.9871 l\ns\n" + k +
                           "[2 3] 4 d\n27.9965 813.6835 m\n84.6894 813.6835 l\ns\n[] 0 d\n" + k +
                           "[2 3] 4 d\n0.3500 841.3300 27.9965 -27.9965 re\ns\n[] 0 d\n" + k +
                           "0.0000 19.6328 m\n0.0001 0.0001 l\ns\n");
}

TEST(PdfCanvas, TextsAreEscapedWinAnsiAlignedByHelveticaWidths)
{
    TempFolder folder;
    PdfPage page(kColorRGB, {0, 0, 255}, kPdfA4Width, kPdfA4Height, "Chart (ö) \\ 1");
    // 2.54 cm is 72 points, and the type size is 0.8 of that, 57.6. Top alignment puts the
    // baseline one type size below the given place: 813.3335 - 57.6 = 755.7335.
    ASSERT_EQ(page.canvas.DrawText("(a)", 2.54, 1, 1, kCanvasAlignLeft, kCanvasAlignTop, 0, 0), kStatusOk);
    // Middle alignment lowers the baseline by 0.35 of the type size, 20.16 points. Centring takes
    // off half the width: 1390 units make 80.064 points, and 28.3465 - 40.032 = -11.6855, so a
    // text may start left of the page.
    ASSERT_EQ(page.canvas.DrawText("a\\b", 2.54, 1, 1, kCanvasAlignCentre, kCanvasAlignMiddle, 0, 0), kStatusOk);
    // Bottom alignment raises the baseline by 0.2 of the type size, 11.52 points, which leaves
    // room for descenders. Right alignment takes off the full width: 2834 units make 163.2384
    // points, and 283.4646 - 163.2384 = 120.2262.
    ASSERT_EQ(page.canvas.DrawText("Größe", 2.54, 10, 1, kCanvasAlignRight, kCanvasAlignBottom, 0, 0), kStatusOk);
    const std::string path = page.Write(folder);
    const std::string pdf = ReadBytes(path);
    // The title goes through the same conversion and escaping as the page's texts: one byte for
    // the umlaut, and a backslash before each parenthesis and backslash.
    EXPECT_NE(pdf.find("/Title (Chart \\(\xF6\\) \\\\ 1)\n"), std::string::npos);
    const std::string content = PlainContent(pdf);
    const std::string blue = "0.0000 0.0000 1.0000 rg\n";
    // Type size 57.6 pt; "a\b" is 556 + 278 + 556 units, "Größe" 778 + 333 + 556 + 611 + 556.
    EXPECT_EQ(content, "0.7000 w\nBT\n" + blue +
                           "/F1 57.6000 Tf\n1.0000 0.0000 0.0000 1.0000 28.3465 755.7335 Tm\n(\\(a\\))Tj\nET\nBT\n" +
                           blue + "/F1 57.6000 Tf\n1.0000 0.0000 0.0000 1.0000 -11.6855 793.1735 Tm\n(a\\\\b)Tj\nET\nBT\n" +
                           blue + "/F1 57.6000 Tf\n1.0000 0.0000 0.0000 1.0000 120.2262 824.8535 Tm\n(Gr\xF6\xDF" +
                           "e)Tj\nET\n");
    ExpectValidPdf(path);
    if (HaveTool("pdfinfo")) {
        const CommandResult info = RunTool("pdfinfo '" + path + "'");
        EXPECT_EQ(InfoField(info.output, "Title"), "Chart (ö) \\ 1") << info.output;
    }
    // Reading the word back as UTF-8 shows that the font's declared encoding agrees with the bytes
    // written, which the byte comparison alone cannot show.
    if (HaveTool("pdftotext")) {
        const CommandResult text = RunTool("pdftotext -enc UTF-8 '" + path + "' -");
        EXPECT_NE(text.output.find("Größe"), std::string::npos) << text.output;
    }
}

TEST(PdfCanvas, LongTextsAreCutToTheTextBufferWithoutPartingAnEscape)
{
    // The text buffer holds 2000 bytes with its NUL: 1999 string bytes at
    // most, and an escape pair that would not fit is left out whole.
    const struct {
        std::string text;
        std::string body;
    } cases[] = {
        {std::string(2500, 'a'), std::string(1999, 'a')},
        {std::string(1998, 'a') + "((", std::string(1998, 'a')},
        {std::string(1997, 'a') + "\\", std::string(1997, 'a') + "\\\\"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        PdfPage page(kColorRGB, {0, 0, 0}, kPdfA4Width, kPdfA4Height, "t");
        ASSERT_EQ(page.canvas.DrawText(c.text.c_str(), 0.1, 1, 1, kCanvasAlignLeft, kCanvasAlignTop, 0, 0), kStatusOk);
        const std::string content = PlainContent(ReadBytes(page.Write(folder)));
        const size_t open = content.find("Tm\n(");
        ASSERT_NE(open, std::string::npos);
        // None of the expected bodies contains a closing parenthesis, so the first ")Tj" after the
        // opening is the real end of the string.
        const size_t close = content.find(")Tj\n", open);
        ASSERT_NE(close, std::string::npos);
        // The marker "Tm\n(" is four characters long, so the body starts at open + 4.
        EXPECT_EQ(content.substr(open + 4, close - open - 4), c.body) << c.text.size();
    }
}

TEST(PdfCanvas, WinAnsiFromUtf8)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xB6", "\xF6"},                  // ö
        {"\xE2\x82\xAC 5", "\x80 5"},          // € is 128
        {"\xE2\x80\x94", "\x97"},              // em dash
        {"\xC2\xAE", "\xAE"},                  // ®
        {"\xE4\xB8\xAD", "?"},                 // not in Windows-1252
        {"caf\xE9", "caf\xE9"},                // Windows-1252 already
        {"\xC3", "\xC3"},                      // a cut sequence stays a byte
        {"\xED\xA0\x80", "\xED\xA0\x80"},      // a surrogate is no character
    };
    // A well-formed character outside the code page becomes "?", while bytes that are not valid
    // UTF-8 pass through unchanged. That second rule is what lets text already in Windows-1252
    // survive, as the lone \xE9 shows.
    for (const Case& c : cases) EXPECT_EQ(WinAnsiFromUtf8(c.in), c.out) << c.in;
}

// The WinAnsiEncoding glyph names of the codes 32 to 255 ("" undefined).
const char* const kWinAnsiNames[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle", "parenleft",
    "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b",
    "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x",
    "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    "", "", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl", "circumflex",
    "perthousand", "Scaron", "guilsinglleft", "OE", "", "", "", "", "quoteleft", "quoteright", "quotedblleft",
    "quotedblright", "bullet", "endash", "emdash", "tilde", "trademark", "scaron", "guilsinglright", "oe", "", "",
    "Ydieresis", "uni00A0", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
    "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron", "degree",
    "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute",
    "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve",
    "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex",
    "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis",
    "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex",
    "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash",
    "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

// Compares the built-in width table with an installed font's metrics file. Codes are matched
// through glyph names because the metrics file numbers its glyphs by a different encoding.
TEST(PdfCanvas, HelveticaWidthsMatchTheUrwMetricsByGlyphName)
{
    const std::string afm = ReadBytes("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm");
    if (afm.empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    std::map<std::string, int> widths;
    std::istringstream lines(afm);
    for (std::string line; std::getline(lines, line);) {
        const size_t wx = line.find("; WX ");
        const size_t n = line.find("; N ");
        // Only character metric lines start with "C ". Glyphs without a code of their own are
        // listed as "C -1" and still pass, which is needed because many accented letters appear
        // that way.
        if (line.rfind("C ", 0) != 0 || wx == std::string::npos || n == std::string::npos) continue;
        // The name runs from after "; N " to the next blank, and stoi stops by itself at the blank
        // after the width.
        widths[line.substr(n + 4, line.find(' ', n + 4) - n - 4)] = std::stoi(line.substr(wx + 5));
    }
    // The stated differences from the standard metrics.
    const std::map<int, int> exceptions = {{175, 552}, {177, 549}, {181, 576}, {247, 549}};
    // Control codes have no width, so they do not move the alignment of a text that contains them.
    for (int code = 0; code < 32; ++code) EXPECT_EQ(HelveticaWidth(uint8_t(code)), 0);
    for (int code = 32; code < 256; ++code) {
        SCOPED_TRACE(code);
        const std::string name = kWinAnsiNames[code - 32];
        if (name.empty()) {
            // A code without a glyph, such as 127, still takes up 750 units.
            EXPECT_EQ(HelveticaWidth(uint8_t(code)), 750);
        } else if (exceptions.count(code) != 0) {
            EXPECT_EQ(HelveticaWidth(uint8_t(code)), exceptions.at(code));
            // An exception must really differ from the metrics. If the table is brought into line
            // with the font, this fails until the entry is removed from the list.
            EXPECT_NE(widths.at(name), exceptions.at(code));
        } else {
            ASSERT_EQ(widths.count(name), 1u) << name;
            EXPECT_EQ(HelveticaWidth(uint8_t(code)), widths.at(name)) << name;
        }
    }
}

TEST(PdfCanvas, CompressedContentReadsBackThroughQpdf)
{
    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    TempFolder folder;
    PdfPage page(kColorCMYK, {10, 20, 30, 40}, 5, 5, "t", true);
    // Two hundred nearly identical rectangles give the compressor a long, repetitive stream, and
    // their number can be checked after unpacking.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(page.canvas.FillRect(0.01 * i, 0, 1, 1, 0, 0), kStatusOk);
    const std::string path = page.Write(folder);
    const std::string pdf = ReadBytes(path);
    EXPECT_NE(pdf.find("4 0 obj\n<< /Filter /FlateDecode /Length "), std::string::npos);
    ExpectValidPdf(path);
    // PlainContent cannot read a compressed stream, so qpdf unpacks object 4 here. The test is
    // skipped without it.
    const CommandResult stream = RunTool("qpdf --show-object=4 --filtered-stream-data '" + path + "'");
    ASSERT_EQ(stream.status, 0) << stream.output;
    // Searching backwards from position 0 can only match at the very start, so this checks a
    // prefix. The 5 cm page is 141.7323 points high, which is where a rectangle at the top edge
    // begins.
    EXPECT_EQ(stream.output.rfind("0.7000 w\n0.1000 0.2000 0.3000 0.4000 k\n0.0000 141.7323 28.3465 -28.3465 re\nf\n", 0),
              0u);
    size_t rectangles = 0;
    // Moving on by one character after each match keeps the search from finding the same rectangle
    // again.
    for (size_t at = 0; (at = stream.output.find(" re\nf\n", at)) != std::string::npos; ++at) ++rectangles;
    EXPECT_EQ(rectangles, 200u);
}

TEST(PdfCanvas, StateAndMissingListFaults)
{
    PdfPage page(kColorRGB, {1, 2, 3});
    // No page has been allocated and no document opened yet, so both calls must report the wrong
    // order instead of writing anything.
    EXPECT_EQ(page.canvas.WritePage(), kStatusStdLibError);
    EXPECT_EQ(page.canvas.Close(), kStatusStdLibError);
    EXPECT_EQ(page.canvas.FileTypeId(), 20);

    // Without a list there is nothing to colour: drawing and writing answer
    // 21002 instead of writing black.
    TPdfPaintCanvas bare;
    // Setup accepts a null list, unlike an empty one, so the fault shows up only when a colour is
    // needed.
    EXPECT_EQ(bare.Setup(1, 1, nullptr, nullptr, false), kStatusOk);
    EXPECT_EQ(bare.FillRect(0, 0, 1, 1, 0, 0), kStatusOutOfMemory);
    // A refused shape must not be stored, or a later write would meet an element whose colour
    // cannot be looked up.
    EXPECT_EQ(bare.GetElementCount(), 0u);
    TempFolder folder;
    const std::string path = folder.File("bare.pdf");
    EXPECT_EQ(bare.WriteDocument(path.c_str()), kStatusOutOfMemory);
    // The missing list is noticed before a file is left on disk.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The element list is bounded; the file buffers are not.
    for (uint32_t i = 0; i < kVectorMaxElements; ++i) ASSERT_EQ(page.canvas.FillRect(0, 0, 1, 1, 0, 0), kStatusOk);
    EXPECT_EQ(page.canvas.FillRect(0, 0, 1, 1, 0, 0), kStatusOutOfMemory);
    EXPECT_EQ(page.canvas.GetElementCount(), kVectorMaxElements);
    const std::string big = page.Write(folder, "big.pdf");
    // PdfPage leaves compression off by default, so the file size grows with the number of shapes.
    EXPECT_GT(std::filesystem::file_size(big), 5000000u);  // beyond the old fixed 3 MB and 5 MB
    ExpectValidPdf(big);
    // Clearing a page empties the element list, which is what makes room for new shapes after the
    // limit was reached.
    EXPECT_EQ(page.canvas.ClearPage(), kStatusOk);
    EXPECT_EQ(page.canvas.GetElementCount(), 0u);
}

} // namespace
