// The USB connection and its receive ring. The ring is shared with the
// library's thread under ringLock_; the collected text belongs to the reader.
// A message that finds the ring full is dropped and the overflow flagged, so
// that the reader never hands out an answer with a hole in it.
#include "measuring/XRite/XdsConnection.h"

#include "measuring/Clock/MeasuringClock.h"
#include "measuring/XRite/XdsLibrary.h"

#include <cstring>

TXDSIIIDevice::~TXDSIIIDevice()
{
    Disconnect();
}

bool TXDSIIIDevice::Connect()
{
    const XdsLibrary* library = XdsGetLibrary();
    if (library == nullptr) return false;
    if (connection_ != 0) Disconnect();
    connection_ = library->CreateUSBConnection(ProductId(), "0", kXdsAsciiMessages);
    if (connection_ == 0) return false;
    // A failed Connect keeps the handle, so that Disconnect destroys it.
    if (library->Connect(connection_) == 0) return false;
    library->SetMsgTerminator(connection_, kXdsTerminatorPrompt);
    listenerId_ = library->RegisterListener(connection_, kXdsReceivedData, Listener, this, kXdsOwnThread);
    return listenerId_ != 0;
}

void TXDSIIIDevice::Disconnect()
{
    const XdsLibrary* library = XdsGetLibrary();
    if (connection_ != 0 && library != nullptr) {
        // No delivery can arrive once the listener is unregistered.
        if (listenerId_ != 0) library->UnregisterListener(connection_, listenerId_);
        library->Disconnect(connection_);
        library->DestroyConnection(connection_);
    }
    connection_ = 0;
    listenerId_ = 0;
    DropSlots();
    std::lock_guard<std::mutex> lock(ringLock_);
    writeIndex_ = 0;
    readIndex_ = 0;
    overflow_ = false;
}

bool TXDSIIIDevice::Send(const char* text)
{
    const XdsLibrary* library = XdsGetLibrary();
    if (connection_ == 0 || library == nullptr || text == nullptr) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    return library->SendAsync(connection_, bytes, static_cast<uint32_t>(std::strlen(text)), 0, nullptr) != 0;
}

bool TXDSIIIDevice::HasData()
{
    if (!text_.empty()) return true;
    std::lock_guard<std::mutex> lock(ringLock_);
    return unread_ > 0;
}

void TXDSIIIDevice::Clear()
{
    DropSlots();
    std::lock_guard<std::mutex> lock(ringLock_);
    overflow_ = false;
}

void TXDSIIIDevice::DropSlots()
{
    {
        std::lock_guard<std::mutex> lock(ringLock_);
        for (; unread_ > 0; --unread_) {
            slots_[readIndex_].data = {};
            readIndex_ = (readIndex_ + 1) % kRingSlots;
        }
    }
    text_.clear();
    text_.shrink_to_fit();
}

int32_t TXDSIIIDevice::Listener(const XdsMessage* message, void* context)
{
    auto* self = static_cast<TXDSIIIDevice*>(context);
    if (self == nullptr || message == nullptr || message->data == nullptr || message->length == 0) return 0;
    std::lock_guard<std::mutex> lock(self->ringLock_);
    if (self->unread_ == kRingSlots) {
        self->overflow_ = true;
        return 0;
    }
    Slot& slot = self->slots_[self->writeIndex_];
    slot.data.assign(message->data, message->data + message->length);
    self->writeIndex_ = (self->writeIndex_ + 1) % kRingSlots;
    ++self->unread_;
    return 0;
}

bool TXDSIIIDevice::TakeSlots(bool* overflowed)
{
    std::lock_guard<std::mutex> lock(ringLock_);
    *overflowed = overflow_;
    overflow_ = false;
    const bool took = unread_ > 0;
    for (; unread_ > 0; --unread_) {
        Slot& slot = slots_[readIndex_];
        // NUL bytes are skipped, as on the serial line: the answer is handed
        // out as a C text.
        if (!*overflowed)
            for (uint8_t byte : slot.data)
                if (byte != 0) text_.push_back(static_cast<char>(byte));
        slot.data = {};
        readIndex_ = (readIndex_ + 1) % kRingSlots;
    }
    return took;
}

StatusCode TXDSIIIDevice::ReadUntil(char* buffer, int32_t size, const char* pattern, uint32_t timeoutMs)
{
    if (buffer == nullptr || size <= 0 || pattern == nullptr || pattern[0] == '\0') return kStatusIllegalArgument;
    const uint64_t start = MeasureClockNow();
    for (;;) {
        // The time is taken before the messages are: one that came while
        // this thread was not running is taken, never counted as late.
        const uint64_t now = MeasureClockNow();
        bool overflowed = false;
        const bool took = TakeSlots(&overflowed);
        if (overflowed) {
            // A message is missing: what was collected cannot be trusted.
            text_.clear();
            buffer[0] = '\0';
            return kStatusSerialUnexpectedData;
        }
        if (!took && text_.empty()) {
            MeasureClockSleep(1);
        } else {
            const size_t found = text_.find(pattern);
            if (found != std::string::npos) {
                const size_t length = found + std::strlen(pattern);
                if (length + 1 > static_cast<size_t>(size)) {
                    buffer[0] = '\0';
                    return kStatusSerialTimeout;
                }
                std::memcpy(buffer, text_.data(), length);
                buffer[length] = '\0';
                text_.erase(0, length);
                return kStatusOk;
            }
            if (!took) MeasureClockSleep(1);
        }
        if (now - start > timeoutMs) {
            buffer[0] = '\0';
            return kStatusSerialTimeout;
        }
    }
}
