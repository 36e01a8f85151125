// What both JPEG contexts share: libjpeg's error manager, whose fatal errors
// pass their message on and jump back into the context that armed the jump,
// and the memory callbacks.
#include "imageio/Jpeg/JpegContext.h"

#include "foundation/System/Memory.h"

namespace {

void OutputMessage(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    if (manager->messages == nullptr) return;
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ImageMessageEmit(manager->messages, manager->messageUser, "%s\n", text);
}

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

}  // namespace

jpeg_error_mgr* JpegErrorManagerInit(JpegErrorManager* manager, ImageMessageProc messages, intptr_t messageUser)
{
    jpeg_error_mgr* error = jpeg_std_error(&manager->pub);
    error->error_exit = ErrorExit;
    error->output_message = OutputMessage;
    manager->messages = messages;
    manager->messageUser = messageUser;
    manager->status = kStatusDecodeError;
    return error;
}

void* JpegMemoryAllocate(const JpegMemory& memory, size_t count)
{
    return memory.alloc != nullptr ? memory.alloc(memory.user, count) : MemAllocFixed(count);
}

void JpegMemoryRelease(const JpegMemory& memory, void* block)
{
    if (block == nullptr) return;
    if (memory.release != nullptr)
        memory.release(memory.user, block);
    else
        MemDispose(block);
}
