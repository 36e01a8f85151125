// The display profile of an X11 screen: a profile set as the root window's
// _ICC_PROFILE reads back byte for byte (run under an X server; skipped on
// other window systems).
#include "tests/ui/UiTestSupport.h"

#include "support/TempFolder.h"
#include "ui/qt/QtPlatformServices.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char kProfile[] = "/usr/share/color/icc/colord/sRGB.icc";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void SetRootProperty(const char* name, const std::string& bytes)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name),
        nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                        static_cast<uint32_t>(bytes.size()), bytes.data());
    free(atom);
    xcb_flush(connection);
}

} // namespace

TEST(DisplayProfile, X11ProfileReadsBackByteForByte)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    const std::string profile = ReadAll(kProfile);
    if (profile.empty()) GTEST_SKIP() << kProfile << " is not installed";
    QtPlatformServices services;
    std::string path;
    SetRootProperty("_ICC_PROFILE", "");
    EXPECT_EQ(services.DisplayProfile(-1, &path), kStatusFileNotFound);
    SetRootProperty("_ICC_PROFILE", profile);
    SetRootProperty("_ICC_PROFILE_1", profile.substr(0, 128));
    ASSERT_EQ(services.DisplayProfile(-1, &path), kStatusOk);
    EXPECT_EQ(ReadAll(path), profile);
    ASSERT_EQ(services.DisplayProfile(1, &path), kStatusOk);
    EXPECT_EQ(ReadAll(path), profile.substr(0, 128));
}

// The profile is kept in the user's cache. A relative XDG_CACHE_HOME, or a
// relative HOME, would put it into whatever folder is current (the
// program's): it counts as unset, and the profile goes to the cache in the
// home folder.
TEST(DisplayProfile, KeptInTheHomesCacheNeverInTheCurrentFolder)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    const std::string profile = ReadAll(kProfile);
    if (profile.empty()) GTEST_SKIP() << kProfile << " is not installed";
    TempFolder home, program;
    const char* oldHome = std::getenv("HOME");
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "", savedCache = oldCache != nullptr ? oldCache : "";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(program.Path());
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CACHE_HOME", "cache", 1);
    QtPlatformServices services;
    std::string path;
    SetRootProperty("_ICC_PROFILE", profile);
    const StatusCode status = services.DisplayProfile(0, &path);
    std::filesystem::current_path(before);
    if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    if (oldCache != nullptr) setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(path, home.Path() + "/.cache/Kelo/DisplayProfile0.icc");
    EXPECT_EQ(ReadAll(path), profile);
    EXPECT_EQ(program.EntryCount(), 0u);
}
