// Collects a reply up to its terminator. The terminator is complete when it
// is a suffix of the bytes received, so a byte that breaks a partial match can
// begin a new one ("OK\r\r\n" completes "\r\n"). One byte of the size is kept
// for the closing NUL, so a reply that exactly fills the buffer is complete
// and every outcome leaves a terminated text.
#include "measuring/Serial/SerialByteCollector.h"

SerialByteCollector::SerialByteCollector(const char* terminator, char* buffer, int32_t size)
    : terminator_(terminator != nullptr ? terminator : ""), buffer_(buffer), size_(size < 0 ? 0 : size)
{
    Terminate();
}

void SerialByteCollector::Terminate()
{
    if (buffer_ != nullptr && count_ < size_) buffer_[count_] = '\0';
}

StatusCode SerialByteCollector::Take(uint8_t byte)
{
    if (complete_ || byte == 0) return kStatusOk;
    if (count_ + 1 >= size_) return kStatusSerialUnexpectedData;
    if (buffer_ != nullptr) buffer_[count_] = static_cast<char>(byte);
    ++count_;
    Terminate();
    tail_.push_back(static_cast<char>(byte));
    if (tail_.size() > terminator_.size()) tail_.erase(0, tail_.size() - terminator_.size());
    complete_ = !terminator_.empty() && tail_ == terminator_;
    return kStatusOk;
}
