// The measurement text as the caller gets it: a fixed block with CR line
// ends, the same with CR LF, written to an open stream or saved as a file
// (through a temporary file, so a failed save never harms the old one).
#include "colordata/MeasurementText/MeasurementTextWriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "colordata/MeasurementText/MeasurementTextWriting.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/System/Memory.h"

namespace {

// The composed text, or false when there is none.
bool ComposeText(const ColorDataSet* set, const ColorDataSet* second, bool emission, std::string& text)
{
    if (set == nullptr) return false;
    try {
        return MeasurementTextCompose(set, second, emission, text);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

char* CopyToBlock(const std::string& text)
{
    char* block = static_cast<char*>(MemAllocFixed(text.size() + 1));
    if (block != nullptr) std::memcpy(block, text.data(), text.size());
    return block;
}

// Every CR followed by an LF; the block is zero-filled, so the text ends.
char* CopyToBlockCRLF(const std::string& text)
{
    const size_t returns = size_t(std::count(text.begin(), text.end(), '\r'));
    char* block = static_cast<char*>(MemAllocFixed(text.size() + returns + 1));
    if (block == nullptr) return nullptr;
    char* out = block;
    const char* in = text.data();
    const char* const end = in + text.size();
    while (in < end) {
        const char* cr = static_cast<const char*>(std::memchr(in, '\r', size_t(end - in)));
        const char* stop = cr != nullptr ? cr + 1 : end;
        std::memcpy(out, in, size_t(stop - in));
        out += stop - in;
        if (cr != nullptr) *out++ = '\n';
        in = stop;
    }
    return block;
}

}  // namespace

char* DataSetToText(const ColorDataSet* set, const ColorDataSet* second, int32_t emission)
{
    std::string text;
    if (!ComposeText(set, second, emission != 0, text)) return nullptr;
    return CopyToBlock(text);
}

char* DataSetToTextCRLF(const ColorDataSet* set, const ColorDataSet* second)
{
    std::string text;
    if (!ComposeText(set, second, false, text)) return nullptr;
    return CopyToBlockCRLF(text);
}

StatusCode DataSetWriteStream(const ColorDataSet* set, const ColorDataSet* second, FILE* stream)
{
    if (set == nullptr) return kStatusOk;
    char* text = DataSetToTextCRLF(set, second);
    if (text == nullptr) return kStatusChartCannotSave;
    const StatusCode status = FileWriteString(stream, text);
    MemDispose(text);
    return status;
}

StatusCode DataSetSaveFile(const ColorDataSet* set, const ColorDataSet* second, const char* path)
{
    if (set == nullptr) return kStatusOk;
    AtomicFile file;
    StatusCode status = file.Open(path);
    if (status != kStatusOk) return status;
    status = DataSetWriteStream(set, second, file.Stream());
    if (status != kStatusOk) return status;  // the temporary file is abandoned
    return file.Commit();
}
