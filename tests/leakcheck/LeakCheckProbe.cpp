// A program started under the sanitized tree's settings, as the tests start
// the program: it opens a library with thread-local storage made at run time,
// lets that storage hold a block, and with "lost" drops a block too. The leak
// check must report the dropped block only, and must not fail on the way.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

__attribute__((noinline)) void DropABlock()
{
    void* volatile block = std::malloc(4711);
    block = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    void* library = dlopen(VANTARIS_LEAK_CHECK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto hold = reinterpret_cast<void (*)()>(dlsym(library, "LeakCheckHold"));
    auto touch = reinterpret_cast<int (*)()>(dlsym(library, "LeakCheckTouch"));
    if (hold == nullptr || touch == nullptr) return 2;
    hold();
    // Threads that make their own storage of the library while the check's
    // thread count grows.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([touch] { touch(); });
    for (auto& thread : threads) thread.join();
    if (std::strcmp(argv[1], "lost") == 0) DropABlock();
    return 0;
}
