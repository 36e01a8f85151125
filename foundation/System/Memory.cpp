// Fixed and moveable memory blocks over the C heap. Every block carries a small
// header in front of its data telling its kind and size, so that MemDispose and
// MemGetSize accept either kind.
#include "foundation/System/Memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Allocates zero-filled blocks with a header just before the address handed out, and steps back to
// that header to free or measure them. A moveable block is two such blocks: a handle block holding
// this record, and a fixed block for the data that the record points to. Locking only counts; the
// data keeps its address until the handle is disposed of.
struct MemHandleRecord {
    void* data;
    size_t size;
    uint32_t locks;
};

namespace {

constexpr uint32_t kBlockMagic = 0x4B4D454Du;
enum class BlockKind : uint32_t { Fixed = 1, Handle = 2 };

// The alignment also pads the header's size to a multiple of it, so the data right behind suits
// any ordinary type.
struct alignas(std::max_align_t) BlockHeader {
    uint32_t magic;
    BlockKind kind;
    size_t size;
};

void* AllocateBlock(size_t count, BlockKind kind)
{
    // Without this check the sum below could wrap round and yield a block smaller than asked for.
    if (count > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + count));
    if (header == nullptr) return nullptr;
    header->magic = kBlockMagic;
    header->kind = kind;
    header->size = count;
    // Even a count of 0 gives a non-null address, since the header is always allocated.
    return header + 1;
}

BlockHeader* HeaderOf(const void* block)
{
    auto* header = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(block)) - 1;
    return header->magic == kBlockMagic ? header : nullptr;
}

void FreeBlock(BlockHeader* header)
{
    header->magic = 0;
    std::free(header);
}

} // namespace

void* MemAllocFixed(size_t count)
{
    return AllocateBlock(count, BlockKind::Fixed);
}

MemHandle MemAllocMoveable(size_t count)
{
    auto* handle = static_cast<MemHandle>(AllocateBlock(sizeof(MemHandleRecord), BlockKind::Handle));
    if (handle == nullptr) return nullptr;
    handle->data = AllocateBlock(count, BlockKind::Fixed);
    if (handle->data == nullptr) {
        // The handle block already exists here and would leak if only null were returned.
        FreeBlock(HeaderOf(handle));
        return nullptr;
    }
    handle->size = count;
    handle->locks = 0;
    return handle;
}

void MemDispose(void* blockOrHandle)
{
    if (blockOrHandle == nullptr) return;
    BlockHeader* header = HeaderOf(blockOrHandle);
    if (header == nullptr) return;
    if (header->kind == BlockKind::Handle) {
        auto* handle = static_cast<MemHandle>(blockOrHandle);
        // The data goes first, because its address is kept in the handle block freed below. Locks
        // are not consulted.
        if (handle->data != nullptr) FreeBlock(HeaderOf(handle->data));
    }
    FreeBlock(header);
}

void* MemLock(MemHandle handle)
{
    if (handle == nullptr) return nullptr;
    ++handle->locks;
    return handle->data;
}

void MemUnlock(MemHandle handle)
{
    // Locks do not nest: after three MemLock calls, one unlock brings the count from 3 to 0.
    if (handle != nullptr) handle->locks = 0;
}

uint32_t MemGetLockCount(MemHandle handle)
{
    return handle == nullptr ? 0 : handle->locks;
}

size_t MemGetSize(const void* blockOrHandle)
{
    if (blockOrHandle == nullptr) return 0;
    const BlockHeader* header = HeaderOf(blockOrHandle);
    if (header == nullptr) return 0;
    // A handle's header holds the size of the record, so the data's size comes from the record
    // itself.
    if (header->kind == BlockKind::Handle) return static_cast<const MemHandleRecord*>(blockOrHandle)->size;
    return header->size;
}

void MemMoveBlock(const void* source, void* destination, size_t count)
{
    if (count == 0 || source == nullptr || destination == nullptr) return;
    // The source comes first in this function's parameters, the reverse of memmove.
    std::memmove(destination, source, count);
}
