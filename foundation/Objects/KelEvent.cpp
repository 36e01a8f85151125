// The event record: its fields and flags, the command form, and the readers
// of the files and data dropped onto a window.
#include "foundation/Objects/KelEvent.h"

#include "foundation/System/PlatformServices.h"

namespace {

constexpr std::uintptr_t kDoubleClickBit = 0x1;
constexpr unsigned kNotifyShift = 1;
constexpr std::uintptr_t kNotifyMask = 0x7u << kNotifyShift;
constexpr size_t kMaxDroppedPathLength = 1023; // paths travel in 1024-byte buffers

// A framework point: horizontal coordinate in the high, vertical in the low
// 16 bits, each signed.
uint32_t FrameworkPoint(int32_t horizontal, int32_t vertical)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(horizontal)) << 16) |
           static_cast<uint16_t>(vertical);
}

} // namespace

TKelEvent::TKelEvent()
{
    Clear();
}

TKelEvent::~TKelEvent()
{
    if (kind == kKelEventDropFiles) {
        delete FileDrop();
        parameter_ = 0;
    }
}

void TKelEvent::Reset()
{
    Clear();
}

void TKelEvent::Clear()
{
    message = 0;
    lParam = 0;
    wParam = 0;
    kind = kKelEventIdle;
    target = nullptr;
    item_ = 0;
    menu_ = 0;
    key_ = 0;
    modifiers_ = 0;
    parameter_ = 0;
    commandCode_ = 0;
    listNotification_ = 0;
    // The tick count is kept in 32 bits; whoever compares two of them must do
    // so by their difference, which stays right across the wrap.
    time = static_cast<uint32_t>(Platform().TickCount());
}

bool TKelEvent::IsDoubleClick() const
{
    return (static_cast<std::uintptr_t>(parameter_) & kDoubleClickBit) != 0;
}

void TKelEvent::SetDoubleClick(bool on)
{
    auto word = static_cast<std::uintptr_t>(parameter_);
    word = on ? (word | kDoubleClickBit) : (word & ~kDoubleClickBit);
    parameter_ = static_cast<std::intptr_t>(word);
}

uint32_t TKelEvent::GetNotifyCode() const
{
    return static_cast<uint32_t>((static_cast<std::uintptr_t>(parameter_) & kNotifyMask) >> kNotifyShift);
}

void TKelEvent::SetNotifyCode(uint32_t code)
{
    auto word = static_cast<std::uintptr_t>(parameter_) & ~kNotifyMask;
    word |= (static_cast<std::uintptr_t>(code) << kNotifyShift) & kNotifyMask;
    parameter_ = static_cast<std::intptr_t>(word);
}

void TKelEvent::SetRightClick()
{
    parameter_ = static_cast<std::intptr_t>(static_cast<std::uintptr_t>(parameter_) |
                                            (std::uintptr_t{kKelNotifyRightClick} << kNotifyShift));
}

void TKelEvent::InitCommand(const void* commandTarget, int16_t commandCode, std::intptr_t parameter)
{
    kind = kKelEventCommand;
    target = commandTarget;
    commandCode_ = commandCode;
    parameter_ = parameter;
}

uint32_t TKelEvent::GetMouse() const
{
    int32_t x = 0;
    int32_t y = 0;
    PlatformMousePosition(&x, &y);
    return FrameworkPoint(x, y);
}

// The parameter is read as a drop only on events of the drop's own kind, so a
// command parameter is never taken for an address.
const KelFileDrop* TKelEvent::FileDrop() const
{
    if (kind != kKelEventDropFiles) return nullptr;
    return reinterpret_cast<const KelFileDrop*>(parameter_);
}

const KelDropRecord* TKelEvent::DropRecord() const
{
    if (kind != kKelEventDropData) return nullptr;
    return reinterpret_cast<const KelDropRecord*>(parameter_);
}

uint32_t TKelEvent::GetDroppedFileCount() const
{
    const KelFileDrop* drop = FileDrop();
    return drop ? static_cast<uint32_t>(drop->paths.size()) : 0;
}

StatusCode TKelEvent::GetDroppedFile(uint32_t index, std::string* path) const
{
    const KelFileDrop* drop = FileDrop();
    if (!drop || !path || index >= drop->paths.size()) return kStatusSystemCallFailed;
    const std::string& dropped = drop->paths[index];
    if (dropped.empty() || dropped.size() > kMaxDroppedPathLength) return kStatusSystemCallFailed;
    *path = dropped;
    return kStatusOk;
}

uint32_t TKelEvent::GetDropDataCount() const
{
    const KelDropRecord* record = DropRecord();
    return record ? record->count : 0;
}

StatusCode TKelEvent::GetDropData(uint32_t index, KelDropEntry* entry) const
{
    if (!entry) return kStatusIllegalArgument;
    const KelDropRecord* record = DropRecord();
    if (!record) return kStatusGeneralError;
    if (index >= record->count || !record->entries) return kStatusIllegalArgument;
    *entry = record->entries[index];
    return kStatusOk;
}

StatusCode TKelEvent::GetWhere(uint32_t* point) const
{
    if (kind == kKelEventDropFiles) {
        const KelFileDrop* drop = FileDrop();
        if (!drop) return kStatusSystemCallFailed;
        if (point) *point = FrameworkPoint(drop->x, drop->y);
        return kStatusOk;
    }
    if (kind == kKelEventDropData) {
        const KelDropRecord* record = DropRecord();
        if (!record) return kStatusGeneralError;
        if (point) *point = record->where;
        return kStatusOk;
    }
    return kStatusIllegalArgument;
}
