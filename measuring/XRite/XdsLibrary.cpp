// Binding of the USB library. It is opened by its full path in the program
// folder, never through the loader's search path or the current folder, so
// that no other file of that name can be slipped in.
#include "measuring/XRite/XdsLibrary.h"

#include "foundation/Plugins/PluginLoader.h"

namespace {

template <class Proc>
bool Bind(PluginHandle handle, const char* name, Proc* out)
{
    *out = reinterpret_cast<Proc>(PluginGetProcAddress(handle, name));
    return *out != nullptr;
}

XdsLibrary LoadLibrary()
{
    XdsLibrary library;
    PluginHandle handle = nullptr;
    // Checked as the Modules folder's plug-ins are: code that others could
    // have replaced is not run.
    if (PluginLoadTrustedLibrary(kXdsLibraryFileName, &handle) != kStatusOk) return library;
    const bool complete = Bind(handle, "CreateUSBConnection", &library.CreateUSBConnection) &&
                          Bind(handle, "Connect", &library.Connect) &&
                          Bind(handle, "SetMsgTerminator", &library.SetMsgTerminator) &&
                          Bind(handle, "RegisterListener", &library.RegisterListener) &&
                          Bind(handle, "SendAsync", &library.SendAsync) &&
                          Bind(handle, "UnregisterListener", &library.UnregisterListener) &&
                          Bind(handle, "Disconnect", &library.Disconnect) &&
                          Bind(handle, "DestroyConnection", &library.DestroyConnection);
    if (!complete) {
        PluginFreeLibrary(handle);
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
