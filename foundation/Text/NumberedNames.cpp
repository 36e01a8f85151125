// Numbered names: a trailing " <number>" split off a name, and the next free
// numbered name for a path ("a.txt", "a 2.txt", "a 3.txt" ...).
#include "foundation/Text/StrUtils.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kNumberLimit = 100;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the digits, or kNumberLimit when it is that or more.
int32_t SmallNumber(const std::string& digits)
{
    int32_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value >= kNumberLimit) return kNumberLimit;
    }
    return value;
}

// Splits name into the part before a trailing number and the number.
int32_t SplitTrailingNumber(std::string& name)
{
    size_t digitsStart = name.size();
    while (digitsStart > 0 && IsDigit(name[digitsStart - 1])) --digitsStart;
    if (digitsStart < name.size()) {
        const int32_t number = SmallNumber(name.substr(digitsStart));
        if (number >= kNumberLimit) return 1;
        if (digitsStart == 0) {
            name.clear();
            return number;
        }
        if (name[digitsStart - 1] != ' ') return 1;
        name.resize(digitsStart - 1);
        return number;
    }
    if (!name.empty() && name.back() == ' ') {
        name.pop_back();
        return 0;
    }
    return 1;
}

} // namespace

void StrSplitTrailingNumber(const char* name, char* copy, int32_t* number)
{
    std::string text = name != nullptr ? name : "";
    const int32_t found = SplitTrailingNumber(text);
    if (number != nullptr) *number = found;
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
}

StatusCode PathNextNumberedName(const char* path, char* out, size_t size)
{
    if (path == nullptr || out == nullptr) return kStatusIllegalArgument;
    const std::string whole = path;
    const size_t nameStart = whole.rfind('/') == std::string::npos ? 0 : whole.rfind('/') + 1;
    const size_t dot = whole.rfind('.');
    const size_t extensionStart = dot != std::string::npos && dot >= nameStart ? dot : whole.size();

    std::string name = whole.substr(nameStart, extensionStart - nameStart);
    const int32_t number = SplitTrailingNumber(name);
    if (!name.empty()) name += ' ';
    name += std::to_string(number + 1);

    const std::string result = whole.substr(0, nameStart) + name + whole.substr(extensionStart);
    if (result.size() >= size) return kStatusBufferTooSmall;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return kStatusOk;
}
