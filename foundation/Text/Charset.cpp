// Translation of 8-bit texts between the Mac and the Windows character sets
// through the tables of CharsetTables.cpp. The result has the length of the
// text, however long it is.
#include "foundation/Text/CharsetTables.h"
#include "foundation/Text/StrUtils.h"

#include <string>

namespace {

constexpr unsigned char kFirstMappedByte = 32;

std::string& TranslationBuffer()
{
    static std::string buffer;
    return buffer;
}

} // namespace

const char* StrMapCharset(const char* text, int direction)
{
    std::string& result = TranslationBuffer();
    result.assign(text != nullptr ? text : "");
    const unsigned char* table = direction == kCharsetWindowsToMac ? kWindowsToMacTable : kMacToWindowsTable;
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= kFirstMappedByte) c = static_cast<char>(table[byte - kFirstMappedByte]);
    }
    return result.c_str();
}
