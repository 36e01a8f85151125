// TXDSIIIDevice: one connection of the X-Rite USB library to an instrument of
// one product. The library delivers the instrument's answers on its own thread
// to a listener, which files each message in a receive ring; the reading side
// (the user-interface thread) empties the ring into its text and hands out one
// answer at a time up to a terminator.
#pragma once
#include "foundation/System/StatusCode.h"
#include "measuring/XRite/XdsApi.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TXDSIIIDevice {
public:
    static constexpr int32_t kRingSlots = 100;

    TXDSIIIDevice() = default;
    TXDSIIIDevice(const TXDSIIIDevice&) = delete;
    TXDSIIIDevice& operator=(const TXDSIIIDevice&) = delete;
    virtual ~TXDSIIIDevice();
    virtual uint32_t ProductId() = 0;

    bool Connect();
    void Disconnect();
    // Sends the text without its NUL; false when not connected or refused.
    bool Send(const char* text);
    bool HasData();
    void Clear();
    // One answer up to and including `pattern` into `buffer` (NUL-terminated):
    // 0; 20302 when none comes within timeoutMs or the answer does not fit
    // (it then stays, and the buffer holds an empty text); 20303 when the ring
    // overflowed since the last read (the broken text is discarded).
    StatusCode ReadUntil(char* buffer, int32_t size, const char* pattern, uint32_t timeoutMs);

    // The listener the library calls; public so that a test can feed it.
    static int32_t Listener(const XdsMessage* message, void* context);
    bool IsConnected() const { return connection_ != 0; }

private:
    struct Slot {
        std::vector<uint8_t> data;
    };
    // Moves every unread slot into text_; true when one was taken or the
    // ring had overflowed (reported through `overflowed`).
    bool TakeSlots(bool* overflowed);
    void DropSlots();

    XdsConnection connection_ = 0;
    uint32_t listenerId_ = 0;
    std::mutex ringLock_;
    Slot slots_[kRingSlots];
    int32_t writeIndex_ = 0;
    int32_t readIndex_ = 0;
    int32_t unread_ = 0;      // so that a full ring is told apart from an empty one
    bool overflow_ = false;   // a message was dropped because the ring was full
    std::string text_;        // the reader's alone
};

// The DTP41 strip reader on USB.
class TXRiteDTP41BDevice : public TXDSIIIDevice {
public:
    uint32_t ProductId() override { return 53313; }
};

// The DTP92 monitor colorimeter on USB.
class TXDSIIIDTP92USBDevice : public TXDSIIIDevice {
public:
    uint32_t ProductId() override { return 53394; }
};
