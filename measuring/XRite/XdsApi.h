// The C interface of the X-Rite USB connection library, libXdsIII.so: our own
// stand-in for the vendor's library, with the eight calls the drivers use. The
// library lives in the program folder and is bound on demand; the instrument
// transport behind it is the library's business.
//
// Contract: the listener runs on the library's own thread, once per message
// received; UnregisterListener returns only when no listener call is running
// and none can start any more.
#pragma once
#include <cstdint>

extern "C" {

// A connection: 0 is none.
using XdsConnection = uint64_t;

// One message delivered to a listener; `data` is valid only during the call.
struct XdsMessage {
    const uint8_t* data;
    uint32_t length;
};

// Returns non-zero when the message was consumed for good (our listeners
// always answer 0, leaving it to other listeners).
using XdsListener = int32_t (*)(const XdsMessage* message, void* context);

// Fixed arguments and their meanings.
enum : int32_t {
    kXdsAnyInstrument = 0,      // not used as a number: the serial text "0" means any instrument
    kXdsAsciiMessages = 1,      // CreateUSBConnection: the instrument speaks ASCII commands
    kXdsTerminatorPrompt = 7,   // SetMsgTerminator: ASCII answers, ended by the prompt '>'
    kXdsReceivedData = 2,       // RegisterListener: listen to data received from the instrument
    kXdsOwnThread = 1,          // RegisterListener: call the listener on the library's thread
};

using XdsCreateUSBConnectionProc = XdsConnection (*)(uint32_t productId, const char* serial, int32_t messageKind);
using XdsConnectProc = int32_t (*)(XdsConnection connection);
using XdsSetMsgTerminatorProc = void (*)(XdsConnection connection, int32_t terminator);
using XdsRegisterListenerProc = uint32_t (*)(XdsConnection connection, int32_t events, XdsListener listener,
                                             void* context, int32_t threading);
using XdsSendAsyncProc = int32_t (*)(XdsConnection connection, const uint8_t* bytes, uint32_t count,
                                     uint32_t timeoutMs, void* completion);
using XdsUnregisterListenerProc = void (*)(XdsConnection connection, uint32_t listenerId);
using XdsDisconnectProc = void (*)(XdsConnection connection);
using XdsDestroyConnectionProc = void (*)(XdsConnection connection);
}

// The library's file name in the program folder.
inline constexpr const char* kXdsLibraryFileName = "libXdsIII.so";
