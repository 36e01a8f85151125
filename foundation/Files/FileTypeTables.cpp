// The file-type table: code, Mac type and creator, extension. Rows are searched
// from the top and the first match wins, so their order matters.
#include "foundation/Files/FileTypes.h"

namespace {

// Packs four-character codes into integers and holds the constant rows that the lookups by code
// and by extension both scan. One row order therefore settles two questions: which type, creator
// and extension a code gives, and which code an extension gives. FileTypeTable hands out the array
// with its length, so callers loop over a count rather than look for an end mark.
constexpr uint32_t FourCC(const char (&code)[5])
{
    // The first character lands in the top byte, so "TIFF" gives 0x54494646. Going through
    // unsigned char keeps a character of 0x80 or above from being sign-extended over the higher
    // bytes.
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// Extension "txt" stops at row 5 and gives 5, so rows 29 and 48 are reached only through their
// codes 27 and 36. Code 2 gives "jpg" from row 1, while row 44 lets "jpeg" be recognised. A name
// ending in a bare dot has the extension "" and meets row 24, code 7. Extensions must be lower
// case here, since only the path's side is lowered before comparing.
constexpr FileTypeRow kFileTypes[] = {
    {0, FourCC("TIFF"), FourCC("****"), "tif"},   // 0
    {2, FourCC("JPEG"), FourCC("****"), "jpg"},   // 1
    {3, FourCC("PICT"), FourCC("****"), "pct"},   // 2
    {4, FourCC("prof"), FourCC("sync"), "icm"},   // 3
    {4, FourCC("prof"), FourCC("sync"), "icc"},   // 4
    {5, FourCC("TEXT"), FourCC("****"), "txt"},   // 5
    {8, FourCC("PhCg"), FourCC("****"), "phc"},   // 6
    {9, FourCC("8BST"), FourCC("8BIM"), "ast"},   // 7
    {10, FourCC("8BMS"), FourCC("8BIM"), "ams"},  // 8
    {11, FourCC("ECRD"), FourCC("****"), "crd"},  // 9
    {13, FourCC("8BCO"), FourCC("8BIM"), "aco"},  // 10
    {14, FourCC("KSWD"), FourCC("wSW5"), "ksw"},  // 11
    {14, FourCC("KSWD"), FourCC("KqSw"), "ksw"},  // 12
    {19, FourCC("8BAM"), FourCC("8BIM"), "8ba"},  // 13
    {15, FourCC("PNGf"), FourCC("****"), "png"},  // 14
    {16, FourCC("TPIC"), FourCC("****"), "tga"},  // 15
    {2, FourCC("JFIF"), FourCC("****"), "jpg"},   // 16
    {12, FourCC("..CT"), FourCC("****"), "sct"},  // 17
    {17, FourCC("GIFf"), FourCC("****"), "gif"},  // 18
    {20, FourCC("PDF "), FourCC("****"), "pdf"},  // 19
    {20, FourCC("APDF"), FourCC("****"), "pdf"},  // 20
    {1, FourCC("TEXT"), FourCC("vgrd"), "ps"},    // 21
    {24, FourCC("EPSF"), FourCC("****"), "eps"},  // 22
    {24, FourCC("TEXT"), FourCC("****"), "eps"},  // 23
    {7, FourCC("DATA"), FourCC("****"), ""},      // 24
    {7, FourCC("BINA"), FourCC("****"), ""},      // 25
    {5, FourCC("TEXT"), FourCC("ttxt"), "txt"},   // 26
    {5, FourCC("TEXT"), FourCC("wSV5"), "txt"},   // 27
    {5, FourCC("TEXT"), FourCC("KhB3"), "txt"},   // 28
    {27, FourCC("TEXT"), FourCC("wSV5"), "txt"},  // 29
    {21, FourCC("TEXT"), FourCC("ART5"), "ai"},   // 30
    {21, FourCC("TEXT"), FourCC("ART3"), "ai"},   // 31
    {21, FourCC("TEXT"), FourCC("ARTY"), "ai"},   // 32
    {26, FourCC("EPSF"), FourCC("ART5"), "ai"},   // 33
    {22, FourCC("TEXT"), FourCC("ttxt"), "acf"},  // 34
    {23, FourCC("BClf"), FourCC("AD65"), "acf"},  // 35
    {5, FourCC("Acmr"), FourCC("AGft"), "txt"},   // 36
    {28, FourCC("...."), FourCC("...."), "icm"},  // 37
    {25, FourCC("APPL"), FourCC("****"), "exe"},  // 38
    {29, FourCC("SPLT"), FourCC("SPLT"), "spl"},  // 39
    {18, FourCC("BMP "), FourCC("****"), "bmp"},  // 40
    {30, FourCC("CSV "), FourCC("****"), "csv"},  // 41
    {31, FourCC("TnMv"), FourCC("wTN5"), "tns"},  // 42
    {32, FourCC("CXFX"), FourCC("CXFX"), "cxf"},  // 43
    {2, FourCC("JPEG"), FourCC("****"), "jpeg"},  // 44
    {0, FourCC("TIFF"), FourCC("****"), "tiff"},  // 45
    {5, FourCC("TEXT"), FourCC("****"), "text"},  // 46
    {35, FourCC("XML "), FourCC("****"), "xml"},  // 47
    {36, FourCC("TEXT"), FourCC("****"), "txt"},  // 48
    {-1, FourCC("xxxx"), FourCC("xxxx"), ""},     // 49
};

} // namespace

// The count is written unconditionally, so it must not be null.
const FileTypeRow* FileTypeTable(size_t* count)
{
    *count = sizeof kFileTypes / sizeof kFileTypes[0];
    // The array has static storage: the pointer stays valid and nobody frees it.
    return kFileTypes;
}
