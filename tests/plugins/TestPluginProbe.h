// What the test plug-in module saw when it was attached: its own foundation
// state before it adopted the host's, and what the host handed over. The
// module registers a component "TestPlugin:<its file>" in the category
// "VantarisPlugin" whose factory answers its probe.
#pragma once
#include <string>

struct TestPluginProbe {
    int attachCount = 0;
    // This module's own state before adopting the host's.
    const void* ownHeadBefore = nullptr;
    const void* ownManagerBefore = nullptr;
    std::string ownFolderBefore;
    bool ownEnglishLoadedBefore = false;
    // This module's copy of a foundation function, to compare with the host's.
    const void* ownGetManagerFunction = nullptr;
    // What the host handed over, and the state after adopting it.
    const void* handedHead = nullptr;
    const void* handedManager = nullptr;
    std::string handedFolder;
    const void* headAfter = nullptr;
    const void* managerAfter = nullptr;
    std::string folderAfter;
};

inline constexpr const char* kTestPluginPrefix = "TestPlugin:";
