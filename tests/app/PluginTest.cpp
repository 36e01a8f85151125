// Components of plug-in modules in the Special menu: a module's
// "VantarisPlugin" window appears in the Plugins submenu and opens, and its
// "MonitorCalibration" runs with three zero arguments. Run as a suite of its
// own: the module's registrations last for the rest of the process.
#include "AppTestSupport.h"

#include "app/KVSMenus.h"
#include "app/shell/MainFrame.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Plugins/PluginLoader.h"
#include "support/OwnComponentManager.h"
#include "ui/Windows/Menus.h"

#include <string>

namespace {

std::string g_log;

class Plugins : public AppFixture {};

TEST_F(Plugins, ComponentsOfAModuleAppearAndRun)
{
    LogSetChannel(0, [](void*, const char* text) { g_log += text; }, nullptr);
    ASSERT_EQ(PluginLoadFolder(VANTARIS_APP_PLUGIN_DIR), kStatusOk);
    BuildMenus();
    TMenu* plugins = FindMenu(175);
    ASSERT_NE(plugins, nullptr);
    ASSERT_EQ(plugins->CountItems(), 1);
    char text[64];
    plugins->GetItemText(1, text, sizeof text);
    EXPECT_STREQ(text, "Probe Window");
    EXPECT_TRUE(plugins->IsItemEnabled(1));

    EXPECT_EQ(RouteMenuCommand(17501), kStatusOk);
    EXPECT_NE(g_log.find("plugin window opened"), std::string::npos) << g_log;
    EXPECT_EQ(FindMenu(310)->InvokeItem(nullptr, 15), kStatusOk);
    EXPECT_NE(g_log.find("calibration ran 0 0 0"), std::string::npos) << g_log;
    LogSetChannel(0, nullptr, nullptr);
}

TEST_F(Plugins, AComponentThatCannotBeMadeIsReported)
{
    // Registered for this test only: the process's manager keeps what it is given.
    OwnComponentManager components;
    ASSERT_EQ(ComponentRegister("Broken Window", "VantarisPlugin", [](const char*) -> void* { return nullptr; }),
              kStatusOk);
    BuildMenus();
    TMenu* plugins = FindMenu(175);
    ASSERT_NE(plugins, nullptr);
    for (int32_t item = 1; item <= plugins->CountItems(); ++item) {
        char text[64];
        plugins->GetItemText(item, text, sizeof text);
        if (std::string(text) == "Broken Window") {
            EXPECT_EQ(plugins->InvokeItem(nullptr, item), kStatusComponentMissing);
        }
    }
}

} // namespace
