// Binding of the USB library. It is opened by its full path in the program
// folder, never through the loader's search path or the current folder, so
// that no other file of that name can be slipped in.
#include "measuring/XRite/XdsLibrary.h"

#include "foundation/System/SysUtils.h"

#include <dlfcn.h>

#include <string>

namespace {

template <class Proc>
bool Bind(void* handle, const char* name, Proc* out)
{
    *out = reinterpret_cast<Proc>(dlsym(handle, name));
    return *out != nullptr;
}

XdsLibrary LoadLibrary()
{
    XdsLibrary library;
    char folder[1024];
    if (SysGetExeFolder(folder, sizeof folder) != kStatusOk || folder[0] != '/') return library;
    const std::string path = std::string(folder) + "/" + kXdsLibraryFileName;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return library;
    const bool complete = Bind(handle, "CreateUSBConnection", &library.CreateUSBConnection) &&
                          Bind(handle, "Connect", &library.Connect) &&
                          Bind(handle, "SetMsgTerminator", &library.SetMsgTerminator) &&
                          Bind(handle, "RegisterListener", &library.RegisterListener) &&
                          Bind(handle, "SendAsync", &library.SendAsync) &&
                          Bind(handle, "UnregisterListener", &library.UnregisterListener) &&
                          Bind(handle, "Disconnect", &library.Disconnect) &&
                          Bind(handle, "DestroyConnection", &library.DestroyConnection);
    if (!complete) {
        dlclose(handle);
        return XdsLibrary{};
    }
    library.handle = handle;
    return library;
}

} // namespace

const XdsLibrary* XdsGetLibrary()
{
    static const XdsLibrary library = LoadLibrary();
    return library.handle != nullptr ? &library : nullptr;
}
