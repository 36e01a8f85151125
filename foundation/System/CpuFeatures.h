// What the processor offers beyond the build's baseline, asked once. Kernels
// with a wider form (marked with the target attribute) check this before
// they take it; the wider forms do the same operations in the same order,
// so the results do not depend on the answer. VANTARIS_CPU_BASELINE set
// (to anything but "" or "0") keeps every kernel on its baseline form, so the
// tests can run those forms on a processor that has the wider ones.
#pragma once

#include <cstdlib>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VANTARIS_X86_AVX2 1
#endif

inline bool CpuHasAvx2()
{
#if defined(VANTARIS_X86_AVX2)
    static const bool has = [] {
        const char* baseline = std::getenv("VANTARIS_CPU_BASELINE");
        if (baseline != nullptr && *baseline != '\0' && std::string_view(baseline) != "0") return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
