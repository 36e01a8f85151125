// Reading resource libraries: a header line, then blocks of a header line and
// a counted run of bytes. Every count is checked against what is left, so no
// file can make the reader step outside its bytes.
#include "foundation/Resources/ResourceLibrary.h"

#include <charconv>

namespace {

// Takes one line off the front of the text (without its LF or CR LF); false
// when the text holds no LF.
bool TakeLine(std::string_view* text, std::string_view* line)
{
    const size_t end = text->find('\n');
    if (end == std::string_view::npos) return false;
    *line = text->substr(0, end);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    text->remove_prefix(end + 1);
    return true;
}

// The line end after a block's bytes, when there is one.
void SkipLineEnd(std::string_view* text)
{
    if (text->substr(0, 2) == "\r\n") text->remove_prefix(2);
    else if (!text->empty() && text->front() == '\n') text->remove_prefix(1);
}

bool IsValidName(std::string_view name)
{
    return !name.empty() && name.find_first_of(std::string_view("\t\r\n\0", 4)) == std::string_view::npos;
}

struct BlockHeader {
    std::string_view type;
    std::string_view name;
    size_t size = 0;
};

bool ParseBlockHeader(std::string_view line, BlockHeader* header)
{
    const size_t firstTab = line.find('\t');
    if (firstTab == std::string_view::npos) return false;
    const size_t secondTab = line.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos) return false;
    header->type = line.substr(0, firstTab);
    header->name = line.substr(firstTab + 1, secondTab - firstTab - 1);
    const std::string_view count = line.substr(secondTab + 1);
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), header->size);
    return IsValidName(header->type) && IsValidName(header->name) && !count.empty() &&
           error == std::errc() && end == count.data() + count.size();
}

} // namespace

const ResourceModule::Entry* ResourceModule::Find(std::string_view type, std::string_view name) const
{
    for (const Entry& entry : entries)
        if (entry.type == type && entry.name == name) return &entry;
    return nullptr;
}

bool ResourceLibraryParse(std::string_view bytes, ResourceModule* module)
{
    // Each block's bytes are copied out with a NUL after them, so that a text
    // resource reads as a text without running past its block.
    std::vector<ResourceModule::Entry> entries;
    std::vector<size_t> offsets;
    std::string owned;
    std::string_view text = bytes;
    std::string_view line;
    if (!TakeLine(&text, &line) || line != kResourceLibraryHeader) return false;
    while (!text.empty()) {
        if (!TakeLine(&text, &line)) return false;
        if (line.empty()) continue;
        BlockHeader header;
        if (!ParseBlockHeader(line, &header) || header.size > text.size()) return false;
        ResourceModule::Entry entry;
        entry.type = header.type;
        entry.name = header.name;
        entry.size = header.size;
        entries.push_back(std::move(entry));
        offsets.push_back(owned.size());
        owned.append(text.substr(0, header.size));
        owned.push_back('\0');
        text.remove_prefix(header.size);
        SkipLineEnd(&text);
    }
    module->bytes = std::move(owned);
    const auto* base = reinterpret_cast<const unsigned char*>(module->bytes.data());
    for (size_t i = 0; i < entries.size(); ++i) entries[i].data = base + offsets[i];
    module->entries = std::move(entries);
    return true;
}
