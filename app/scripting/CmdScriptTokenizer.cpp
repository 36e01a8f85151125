// The tokenizer of command scripts: a state machine over single bytes that
// splits the input into bare words, quoted texts (with backslash escapes)
// and line ends, and skips "#" comments to the end of their line.
#include "app/scripting/CmdScript.h"

#include "foundation/Streams/Streams.h"

namespace {

enum class State { Between, Bare, Quoted, Escape, Comment };

bool IsBlank(int byte) { return byte == ' ' || byte == '\t'; }
bool IsLineEnd(int byte) { return byte == '\r' || byte == '\n'; }

// The next byte, or -1 when a read fails or brings nothing; the place
// counts the line ends.
int NextByte(SpecialFile* stream, CmdScriptPlace* place)
{
    uint8_t byte = 0;
    uint32_t count = 0;
    if (stream->Read(1, &count, &byte) != kStatusOk || count != 1) return -1;
    if (place != nullptr) {
        if (byte == '\n' ? !place->afterCarriageReturn : byte == '\r') ++place->line;
        place->afterCarriageReturn = byte == '\r';
    }
    return byte;
}

} // namespace

StatusCode CmdScriptNextToken(SpecialFile* stream, bool* complete, bool* endOfLine, bool* quoted, char* token)
{
    return CmdScriptNextTokenAt(stream, complete, endOfLine, quoted, token, nullptr);
}

StatusCode CmdScriptNextTokenAt(SpecialFile* stream, bool* complete, bool* endOfLine, bool* quoted, char* token,
                                CmdScriptPlace* place)
{
    if (stream == nullptr || complete == nullptr || endOfLine == nullptr || quoted == nullptr || token == nullptr)
        return kStatusIllegalArgument;
    *complete = false;
    *endOfLine = false;
    *quoted = false;
    size_t length = 0;
    token[0] = '\0';
    // Ends the token; complete only when it holds a byte.
    auto finish = [&] {
        token[length] = '\0';
        *complete = length > 0;
        return StatusCode{kStatusOk};
    };
    // A token that does not fit stops the script rather than being cut.
    auto store = [&](int byte) {
        if (length + 1 >= kCmdScriptTokenSize) {
            token[length] = '\0';
            return false;
        }
        token[length++] = static_cast<char>(byte);
        return true;
    };

    State state = State::Between;
    for (;;) {
        const int byte = NextByte(stream, place);
        if (byte < 0) {
            token[length] = '\0';
            // The end of the input ends a bare word as a blank would, so that
            // a last word without a line end still runs.
            if (state == State::Bare) return finish();
            return kStatusUnexpectedEof;
        }
        switch (state) {
        case State::Between:
            if (IsBlank(byte)) break;
            if (IsLineEnd(byte)) {
                *endOfLine = true;
                return finish();
            }
            if (place != nullptr && byte != '#') place->tokenLine = place->line;
            if (byte == '"') {
                *quoted = true;
                state = State::Quoted;
            } else if (byte == '#') {
                state = State::Comment;
            } else {
                if (!store(byte)) return kStatusBufferTooSmall;
                *quoted = false;
                state = State::Bare;
            }
            break;
        case State::Bare:
            if (IsBlank(byte)) return finish();
            if (IsLineEnd(byte)) {
                *endOfLine = true;
                return finish();
            }
            if (!store(byte)) return kStatusBufferTooSmall;
            break;
        case State::Quoted:
            if (byte == '"') return finish();
            if (byte == '\\') {
                state = State::Escape;
            } else if (!store(byte)) {
                return kStatusBufferTooSmall;
            }
            break;
        case State::Escape:
            if (!store(byte)) return kStatusBufferTooSmall;
            state = State::Quoted;
            break;
        case State::Comment:
            if (IsLineEnd(byte)) state = State::Between;
            break;
        }
    }
}
