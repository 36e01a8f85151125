// The allocator of the plain-function layers: fixed blocks (a pointer) and
// moveable blocks (a handle locked around use). Both are freed by MemDispose;
// whoever receives a block from the foundation frees it that way. A null
// result means out of memory (callers report 21002).
#pragma once
#include <cstddef>
#include <cstdint>

struct MemHandleRecord;
using MemHandle = MemHandleRecord*;

// A fixed block of count bytes (zero-filled), null when out of memory.
void* MemAllocFixed(size_t count);
// A moveable block of count bytes (zero-filled), null when out of memory.
MemHandle MemAllocMoveable(size_t count);
// Frees a fixed block or a moveable block's handle; null does nothing.
void MemDispose(void* blockOrHandle);
// The address of a moveable block, counting one more lock; null for null.
void* MemLock(MemHandle handle);
// Unlocks completely, whatever the lock count; null does nothing.
void MemUnlock(MemHandle handle);
// The number of locks a moveable block holds; 0 for null.
uint32_t MemGetLockCount(MemHandle handle);
// The size in bytes of a fixed block or of a moveable block's data; 0 for null.
size_t MemGetSize(const void* blockOrHandle);
// Copies count bytes from source to destination; the ranges may overlap.
void MemMoveBlock(const void* source, void* destination, size_t count);
