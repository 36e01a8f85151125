// The writer of the property-list text form: one "key = value" line per item,
// TABs by depth, nested lists between braces. Keys and texts are quoted and
// escaped so that the reader gives back exactly what was written.
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/PropertyLists/PListWriting.h"

#include "foundation/Streams/FileStream.h"
#include "foundation/System/SysUtils.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

// Whether the reader would take the key for something else when written bare.
bool KeyNeedsQuotes(const char* key)
{
    // Written bare, an empty key would vanish, a leading "#" would start a comment and "}" would
    // close the list. A "#" further in is kept by the reader as part of the word, so a#b stays
    // bare.
    if (key[0] == '\0' || key[0] == '#' || std::strcmp(key, "}") == 0) return true;
    return std::strpbrk(key, " \t\r\n\"") != nullptr;
}

// The text between double quotes, a backslash before every quote and backslash.
std::string Quoted(const char* text)
{
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    out += '"';
    return out;
}

StatusCode WriteString(PListWriter* writer, const std::string& text)
{
    return PListWriteText(writer, text.c_str());
}

StatusCode WriteTabs(PListWriter* writer, int32_t depth)
{
    // A negative depth cast to size_t would ask for an enormous string.
    if (depth <= 0) return kStatusOk;
    return WriteString(writer, std::string(static_cast<size_t>(depth), '\t'));
}

StatusCode WriteValue(PListWriter* writer, int32_t kind, PListValue value)
{
    switch (kind) {
    case kPListString: {
        const char* text = reinterpret_cast<const char*>(value);
        // The quotes also keep the kind: a string holding true or 12 would be read back as a bool
        // or an integer if it were bare.
        return WriteString(writer, Quoted(text != nullptr ? text : ""));
    }
    case kPListBool:
        return PListWriteText(writer, value != 0 ? "true" : "false");
    case kPListInt:
        return WriteString(writer, std::to_string(static_cast<int32_t>(value)));
    case kPListList: {
        StatusCode status = PListWriteText(writer, "{");
        if (status == kStatusOk) status = PListWriteText(writer, KelGetLineEnd());
        if (status != kStatusOk) return status;
        // PListWriteItem and this case call each other once per nesting level. For a list item at
        // depth 1 the contents get two TABs and the closing brace one. The depth is lowered before
        // the status is looked at, so a failed write leaves it balanced too.
        ++writer->depth;
        status = PListForEach(reinterpret_cast<const PropertyList*>(value), PListWriteItem, writer);
        --writer->depth;
        if (status == kStatusOk) status = WriteTabs(writer, writer->depth);
        return status == kStatusOk ? PListWriteText(writer, "}") : status;
    }
    default:
        return kStatusIllegalArgument;
    }
}

StatusCode CheckWritable(void*, const char*, int32_t kind, PListValue value)
{
    return PListItemIsWritable(kind, value) ? kStatusOk : kStatusIllegalArgument;
}

} // namespace

// Calls itself through CheckWritable for nested lists. Pointer items pass although they have no
// text form, since PListWriteItem leaves them out.
bool PListItemIsWritable(int32_t kind, PListValue value)
{
    if (kind == kPListList)
        return PListForEach(reinterpret_cast<const PropertyList*>(value), CheckWritable, nullptr) == kStatusOk;
    return kind >= kPListString && kind <= kPListPointer;
}

StatusCode PListStreamWriter(void* stream, uint32_t count, uint32_t* outCount, const void* data)
{
    return FileWrite(static_cast<FILE*>(stream), count, outCount, data);
}

StatusCode PListWriteText(PListWriter* writer, const char* text)
{
    if (writer == nullptr || writer->write == nullptr || text == nullptr) return kStatusIllegalArgument;
    const size_t length = std::strlen(text);
    if (length == 0) return kStatusOk;
    uint32_t written = 0;
    const StatusCode status = writer->write(writer->context, static_cast<uint32_t>(length), &written, text);
    // Counted even when the write fails; written starts at 0, so a callback that reports nothing
    // adds nothing.
    writer->byteCount += written;
    return status;
}

StatusCode PListWriteItem(void* context, const char* key, int32_t kind, PListValue value)
{
    auto* writer = static_cast<PListWriter*>(context);
    if (writer == nullptr || key == nullptr) return kStatusIllegalArgument;
    // Skipped before the TABs, so a pointer item leaves no blank line behind.
    if (kind == kPListPointer) return kStatusOk;
    // Checked before any output, so a refused item does not leave half a line.
    if (!PListItemIsWritable(kind, value)) return kStatusIllegalArgument;
    StatusCode status = WriteTabs(writer, writer->depth);
    if (status == kStatusOk) status = WriteString(writer, KeyNeedsQuotes(key) ? Quoted(key) : std::string(key));
    if (status == kStatusOk) status = PListWriteText(writer, " = ");
    if (status == kStatusOk) status = WriteValue(writer, kind, value);
    if (status == kStatusOk) status = PListWriteText(writer, KelGetLineEnd());
    return status;
}

StatusCode PListWriteToStream(const PropertyList* list, FILE* stream)
{
    if (stream == nullptr) return kStatusIllegalArgument;
    // The whole tree is checked before the first byte, so a refused list leaves the stream
    // untouched. The top-level items are then written without enclosing braces.
    if (list != nullptr && !PListItemIsWritable(kPListList, reinterpret_cast<PListValue>(list))) return kStatusIllegalArgument;
    PListWriter writer;
    writer.write = PListStreamWriter;
    writer.context = stream;
    return PListForEach(list, PListWriteItem, &writer);
}
