// Fuzz target for command scripts: arbitrary bytes through the tokenizer
// (its invariants checked token by token), through the interpreter and
// through a script file, with a receiver that only records, so no real
// command runs.
#include "app/scripting/CmdScript.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Streams/Streams.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// A text parameter must be a NUL-terminated token that fits its buffer.
StatusCode RecordOnly(int32_t target, int16_t command, std::intptr_t parameter)
{
    Check(target >= 0 && target <= 2);
    Check(CmdScriptMaySend(command));
    if (CmdScriptTakesText(command)) {
        const char* text = reinterpret_cast<const char*>(parameter);
        Check(text != nullptr && std::strlen(text) < kCmdScriptTokenSize);
    }
    return kStatusOk;
}

void CheckTokens(const uint8_t* data, size_t size)
{
    TMemoryFile stream(data, static_cast<uint32_t>(size));
    stream.Open(1);
    char token[kCmdScriptTokenSize];
    bool complete = false, endOfLine = false, quoted = false;
    for (size_t calls = 0; calls <= size + 1; ++calls) {
        const StatusCode status = CmdScriptNextToken(&stream, &complete, &endOfLine, &quoted, token);
        const size_t length = std::strlen(token);
        Check(length < kCmdScriptTokenSize);
        if (status == kStatusOk) continue;
        Check(status == kStatusUnexpectedEof || status == kStatusBufferTooSmall);
        Check(!complete);
        return;
    }
    // Every call that answers 0 consumes at least one byte.
    Check(false);
}

std::string ScratchFile()
{
    return FuzzTemporaryFolder() + "/vantaris-fuzz-cmd-script-" + std::to_string(getpid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (CmdScriptSetDispatcher(RecordOnly), true);
    (void)installed;
    CheckTokens(data, size);

    TMemoryFile stream(data, static_cast<uint32_t>(size));
    stream.Open(1);
    CmdScriptRun(&stream);

    static const std::string path = ScratchFile();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        const bool written = std::fwrite(data, 1, size, file) == size;
        std::fclose(file);
        FileSpec spec;
        if (written && PathSet(&spec, path.c_str()) == kStatusOk) CmdScriptRunFile(spec);
        std::remove(path.c_str());
    }
    return 0;
}
