// The test-only controls of the simulated X-Rite USB library (libXdsIII.so in
// the test folder). Tests reach them with dlsym on the handle the drivers'
// loader opened; the program never sees them.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
// Forgets every connection, override, log line and fault; unplugs everything.
using XdsSimResetProc = void (*)();
// Attaches or removes an instrument of a product (53313 DTP41, 53394 DTP92).
using XdsSimAttachProc = void (*)(uint32_t productId, int32_t attached);
// Answers `command` with `reply` from now on (null: back to the personality;
// empty: silent).
using XdsSimSetReplyProc = void (*)(const char* command, const char* reply);
// Cuts every answer into this many messages (1: whole).
using XdsSimSetSplitProc = void (*)(int32_t parts);
// Joins the next answer and the one after into one message.
using XdsSimJoinNextProc = void (*)();
// Delivers `count` messages of `text` unasked, as fast as it can.
using XdsSimFloodProc = void (*)(int32_t count, const char* text);
// While on, delivers a short message unasked every few microseconds.
using XdsSimStreamProc = void (*)(int32_t on);
// Unplugs the attached instruments: sends are refused, the listener is silent.
using XdsSimUnplugProc = void (*)();
// The call log, one line per call ("Connect 4294967297"): copies up to size
// bytes (NUL-terminated) and returns the full length.
using XdsSimLogProc = size_t (*)(char* buffer, size_t size);
// Messages delivered to a listener so far.
using XdsSimDeliveredProc = int64_t (*)();
// Messages queued (answers and floods) that the listener has not had yet:
// the simulated instrument owes them.
using XdsSimPendingProc = int64_t (*)();
}
