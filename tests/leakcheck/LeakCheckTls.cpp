// A library opened at run time whose thread-local storage is made on first
// use, as the instrument library's is: it holds a block in the storage of the
// thread that asks.
#include <cstdlib>

namespace {
thread_local void* held = nullptr;
thread_local int touched = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) void LeakCheckHold()
{
    held = std::malloc(64);
}

extern "C" __attribute__((visibility("default"))) int LeakCheckTouch()
{
    return ++touched;
}
