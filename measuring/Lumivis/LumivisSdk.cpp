// Binding the Lumivis SDK on demand. Only the program folder is searched,
// never the library path or the current folder, and a file that lacks a
// call is not used at all.
#include "measuring/Lumivis/LumivisSdk.h"

#include "foundation/Plugins/PluginLoader.h"

#include <iterator>
#include <string>

namespace {

struct Binding {
    Binding() = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding() { PluginFreeLibrary(handle); }
    void Reset(const char* name)
    {
        PluginFreeLibrary(handle);
        handle = nullptr;
        tried = complete = false;
        file = name != nullptr ? name : kLumivisSdkFile;
        sdk = {};
    }
    PluginHandle handle = nullptr;
    bool tried = false;
    bool complete = false;
    std::string file = kLumivisSdkFile;
    LumivisSdk sdk{};
};

Binding& TheBinding()
{
    static Binding binding;
    return binding;
}

template <class Proc>
bool Bind(PluginHandle handle, const char* name, Proc* out)
{
    *out = reinterpret_cast<Proc>(PluginGetProcAddress(handle, name));
    return *out != nullptr;
}

bool BindAll(PluginHandle handle, LumivisSdk* sdk)
{
    static_assert(std::size(kLumivisSdkNames) == 9);
    const char* const* n = kLumivisSdkNames;
    return Bind(handle, n[0], &sdk->calibrate) && Bind(handle, n[1], &sdk->measure) &&
           Bind(handle, n[2], &sdk->getSampleCount) && Bind(handle, n[3], &sdk->getSpectrum) &&
           Bind(handle, n[4], &sdk->getColor) && Bind(handle, n[5], &sdk->setOption) &&
           Bind(handle, n[6], &sdk->getOption) && Bind(handle, n[7], &sdk->isButtonPressed) &&
           Bind(handle, n[8], &sdk->isConnected);
}

} // namespace

const LumivisSdk* LumivisSdkGet()
{
    Binding& binding = TheBinding();
    if (!binding.tried) {
        binding.tried = true;
        // A relative name is taken below the program folder only, and only
        // a file that no one else could have replaced.
        if (binding.file.find('/') == std::string::npos &&
            PluginLoadTrustedLibrary(binding.file.c_str(), &binding.handle) == kStatusOk)
            binding.complete = BindAll(binding.handle, &binding.sdk);
    }
    return binding.complete ? &binding.sdk : nullptr;
}

void LumivisSdkRebind(const char* file)
{
    TheBinding().Reset(file);
}
