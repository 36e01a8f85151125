// Loading data sets from files: a whole stream or file reference parsed as
// measurement text, any file by its detected type, the device data of a file
// tried space by space, and the profile entry points, which reach the
// profile layer through the reader it installs.
#include "colordata/MeasurementText/MeasurementTextReader.h"

#include <memory>

#include "foundation/Streams/FileStream.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/System/Memory.h"

namespace {

// Reads measurement text whole into memory, from an open stream, a path or a memory range, and
// hands the buffer with its length to the parser the caller chose. The stream and file entry
// points differ in the parser they pass; a path is opened and then goes the way of a stream, while
// a memory range is copied by ReadMemoryRange. Profiles take another way: they are forwarded to
// the function table held here, which has to be installed through DataSetSetProfileReader first.
const DataSetProfileReader* gProfileReader = nullptr;

// Frees the text block once parse has returned, on success and failure alike, so a parsed set must
// not keep pointers into the text.
struct MemBlockDeleter {
    void operator()(char* block) const { MemDispose(block); }
};
using TextBlock = std::unique_ptr<char, MemBlockDeleter>;

// Closes the memory file on each return after a successful open, including a failed length query
// or allocation.
struct MemFileCloser {
    void operator()(MemFile* handle) const { MemFileClose(handle); }
};

// The whole of a memory-file descriptor's range in a new block.
StatusCode ReadMemoryRange(const FileSpec* file, TextBlock* text, uint32_t* length)
{
    MemFile* opened = nullptr;
    StatusCode status = MemFileOpen(file, kFileModeRead, &opened);
    if (status != kStatusOk) return status;
    std::unique_ptr<MemFile, MemFileCloser> handle(opened);
    status = MemFileGetLength(handle.get(), length);
    if (status != kStatusOk) return status;
    // Widening before adding 1 keeps a length of 0xFFFFFFFF from wrapping to 0 where size_t has 64
    // bits. The extra byte also means an empty range still asks for one byte, so a null block can
    // be taken as lack of memory.
    text->reset(static_cast<char*>(MemAllocFixed(size_t{*length} + 1)));
    if (*text == nullptr) return kStatusOutOfMemory;
    // An empty range is no error here: the read is skipped and the parser gets a text of length 0.
    return *length > 0 ? MemFileRead(handle.get(), *length, nullptr, text->get()) : StatusCode{kStatusOk};
}

// The text of a stream, parsed.
template <typename Parse>
StatusCode ReadStreamWith(FILE* stream, ColorDataSet** outSet, Parse parse)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    uint32_t length = 0;
    TextBlock text(FileReadAll(stream, &length));
    if (text == nullptr) return kStatusOutOfMemory;
    return parse(text.get(), length, outSet);
}

// The text of a file by its reference (a path or a memory range), parsed.
template <typename Parse>
StatusCode LoadFileWith(const FileSpec* file, ColorDataSet** outSet, Parse parse)
{
    if (file == nullptr || outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    if (file->HoldsPath()) {
        FILE* stream = nullptr;
        const StatusCode status = FileOpen(file->Path(), kFileModeRead, &stream);
        if (status != kStatusOk) return status;
        // The status is held back so that the stream is closed whether or not reading and parsing
        // succeeded.
        const StatusCode readStatus = ReadStreamWith(stream, outSet, parse);
        std::fclose(stream);
        return readStatus;
    }
    TextBlock text;
    uint32_t length = 0;
    const StatusCode status = ReadMemoryRange(file, &text, &length);
    if (status != kStatusOk) return status;
    return parse(text.get(), length, outSet);
}

}  // namespace

// The stream stays the caller's to close; LoadFileWith relies on the same rule when it closes the
// stream it opened.
StatusCode DataSetReadStream(FILE* stream, ColorDataType wanted, bool names, bool scrambled, ColorDataSet** outSet)
{
    return ReadStreamWith(stream, outSet, [&](const char* text, size_t length, ColorDataSet** out) {
        return DataSetParseTextAs(text, length, wanted, names, scrambled, out);
    });
}

StatusCode DataSetLoadFile(const FileSpec* file, ColorDataType wanted, bool names, bool scrambled,
                           ColorDataSet** outSet)
{
    return LoadFileWith(file, outSet, [&](const char* text, size_t length, ColorDataSet** out) {
        return DataSetParseTextAs(text, length, wanted, names, scrambled, out);
    });
}

// The emission parser is passed on directly, as it takes neither a wanted space nor the names and
// scrambled flags.
StatusCode DataSetReadEmissionStream(FILE* stream, ColorDataSet** outSet)
{
    return ReadStreamWith(stream, outSet, DataSetParseEmissionText);
}

StatusCode DataSetLoadEmissionFile(const FileSpec* file, ColorDataSet** outSet)
{
    return LoadFileWith(file, outSet, DataSetParseEmissionText);
}

// The pointer is stored, not the table it points to, so the table must outlive its use. Passing
// null removes the reader, and both profile functions then answer kStatusComponentMissing.
void DataSetSetProfileReader(const DataSetProfileReader* reader)
{
    gProfileReader = reader;
}

StatusCode DataSetLoadFromProfile(const FileSpec* profile, ColorDataType wanted, bool names, bool scrambled,
                                  ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    // The two functions of the table are checked separately, so a reader may supply one and leave
    // the other null.
    if (gProfileReader == nullptr || gProfileReader->loadFromProfile == nullptr) return kStatusComponentMissing;
    return gProfileReader->loadFromProfile(profile, wanted, names, scrambled, outSet);
}

StatusCode DataSetLoadDeviceFromProfile(const FileSpec* profile, ColorDataType key, bool names, bool scrambled,
                                        ColorDataSet** outSet)
{
    if (outSet == nullptr) return kStatusIllegalArgument;
    *outSet = nullptr;
    if (gProfileReader == nullptr || gProfileReader->loadDeviceFromProfile == nullptr)
        return kStatusComponentMissing;
    return gProfileReader->loadDeviceFromProfile(profile, key, names, scrambled, outSet);
}
