// The XML writer of property lists: elements named by the keys, TABs by depth,
// texts with the markup characters written as entities.
#include "foundation/PropertyLists/PListXml.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/PropertyLists/PListWriting.h"
#include "foundation/System/SysUtils.h"

#include <string>

namespace {

// Turns a property list into XML text and hands it piece by piece to a write callback.
// PListWriteXml puts out the declaration and the optional root, then walks the list with
// PListForEach; PListWriteXmlItem writes an item's tags and WriteXmlValue its content, which for a
// nested list starts the same walk one level deeper. They share one PListWriter, which carries the
// callback and the depth, and the first failing status ends the work.
std::string Escaped(const char* text)
{
    std::string out;
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        // One pass over the input, so the "&" of an entity just written is not escaped again. Null
        // text gives an empty result.
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *c; break;
        }
    }
    return out;
}

StatusCode Write(PListWriter* writer, const std::string& text)
{
    return PListWriteText(writer, text.c_str());
}

StatusCode WriteXmlValue(PListWriter* writer, int32_t kind, PListValue value)
{
    // PListWriteXmlItem has already dropped pointers and refused blocks and unknown kinds, so the
    // default branch may treat the value as a nested list.
    switch (kind) {
    case kPListString:
        return Write(writer, Escaped(reinterpret_cast<const char*>(value)));
    case kPListBool:
        return PListWriteText(writer, value != 0 ? "true" : "false");
    case kPListInt:
        return Write(writer, std::to_string(static_cast<int32_t>(value)));
    default: {
        const StatusCode status = PListWriteText(writer, KelGetLineEnd());
        if (status != kStatusOk) return status;
        ++writer->depth;
        const StatusCode nested =
            PListForEach(reinterpret_cast<const PropertyList*>(value), PListWriteXmlItem, writer);
        // Lowered on failure too, so the depth after the call is the same as before it.
        --writer->depth;
        return nested;
    }
    }
}

} // namespace

StatusCode PListWriteXmlItem(void* context, const char* key, int32_t kind, PListValue value)
{
    auto* writer = static_cast<PListWriter*>(context);
    if (writer == nullptr || key == nullptr) return kStatusIllegalArgument;
    // Skipped before any tag goes out, so no empty element is left behind; the success status lets
    // the walk go on to the next item.
    if (kind == kPListPointer) return kStatusOk;
    if (!PListItemIsWritable(kind, value)) return kStatusIllegalArgument;
    const std::string name = Escaped(key);
    StatusCode status = writer->depth > 0 ? Write(writer, std::string(static_cast<size_t>(writer->depth), '\t'))
                                          : StatusCode{kStatusOk};
    if (status == kStatusOk) status = Write(writer, "<" + name + ">");
    if (status == kStatusOk) status = WriteXmlValue(writer, kind, value);
    if (status == kStatusOk) status = Write(writer, "</" + name + ">");
    if (status == kStatusOk) status = PListWriteText(writer, KelGetLineEnd());
    return status;
}

StatusCode PListWriteXml(const PropertyList* list, PListWriteFunc write, void* context, const char* rootName)
{
    if (write == nullptr) return kStatusIllegalArgument;
    // Checks the whole tree up front: otherwise a block in the tenth item would be noticed only
    // after nine elements had gone out. A null list passes and gives just the declaration and the
    // root.
    if (list != nullptr && !PListItemIsWritable(kPListList, reinterpret_cast<PListValue>(list))) return kStatusIllegalArgument;
    PListWriter writer;
    writer.write = write;
    writer.context = context;
    const std::string lineEnd = KelGetLineEnd();
    StatusCode status = Write(&writer, "<?xml version=\"1.0\"?>" + lineEnd);
    if (status == kStatusOk && rootName != nullptr) status = Write(&writer, "<" + Escaped(rootName) + ">" + lineEnd);
    if (status == kStatusOk) status = PListForEach(list, PListWriteXmlItem, &writer);
    if (status == kStatusOk && rootName != nullptr) status = Write(&writer, "</" + Escaped(rootName) + ">" + lineEnd);
    return status;
}

StatusCode PListWriteXmlFile(const PropertyList* list, const char* path, const char* rootName)
{
    AtomicFile file;
    StatusCode status = file.Open(path);
    if (status == kStatusOk) status = PListWriteXml(list, PListStreamWriter, file.Stream(), rootName);
    return status == kStatusOk ? file.Commit() : status;
}
