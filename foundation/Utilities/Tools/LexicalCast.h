// Conversion between texts and numbers through a text stream, as the
// colorimetry library reads the numbers inside condition texts ("380nm" is
// 380: whatever follows the number is ignored). A failure throws
// std::invalid_argument naming both types with fixed spellings, so the text is
// the same with every compiler.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>

namespace Corvane::Utilities::Tools {

template <class T>
struct LexicalTypeName;
template <>
struct LexicalTypeName<std::string> {
    static constexpr const char* value = "std::string";
};
template <>
struct LexicalTypeName<double> {
    static constexpr const char* value = "double";
};
template <>
struct LexicalTypeName<int> {
    static constexpr const char* value = "int";
};
template <>
struct LexicalTypeName<unsigned short> {
    static constexpr const char* value = "unsigned short";
};

// Text to number: one value read with the stream's number extraction
// (leading blanks skipped). Number to text: the first blank-delimited word of
// the number written in decimal.
template <class Target, class Source>
Target lexical_cast(const Source& source)
{
    std::stringstream stream;
    stream.imbue(std::locale::classic());
    stream << source;
    Target result{};
    if (!(stream >> result)) {
        std::ostringstream shown;
        shown.imbue(std::locale::classic());
        shown << source;
        throw std::invalid_argument("lexical_cast(): fail to convert '" + shown.str() + "' from " +
                                    LexicalTypeName<Source>::value + " to " + LexicalTypeName<Target>::value);
    }
    return result;
}

}  // namespace Corvane::Utilities::Tools
