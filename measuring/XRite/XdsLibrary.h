// The X-Rite USB library bound on demand: loaded once, from the program
// folder only, by its full path. Without it no connection can be made.
#pragma once
#include "measuring/XRite/XdsApi.h"

struct XdsLibrary {
    void* handle = nullptr;
    XdsCreateUSBConnectionProc CreateUSBConnection = nullptr;
    XdsConnectProc Connect = nullptr;
    XdsSetMsgTerminatorProc SetMsgTerminator = nullptr;
    XdsRegisterListenerProc RegisterListener = nullptr;
    XdsSendAsyncProc SendAsync = nullptr;
    XdsUnregisterListenerProc UnregisterListener = nullptr;
    XdsDisconnectProc Disconnect = nullptr;
    XdsDestroyConnectionProc DestroyConnection = nullptr;
};

// The library with every call bound, or null when it is missing or lacks a
// call. The first call decides; the library stays loaded.
const XdsLibrary* XdsGetLibrary();
