// The window system the program starts on: X11 unless the user names one, and
// offscreen for a run without a user where no display is named.
#include "ui/Windows/UiStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets (or with null, removes) an environment variable for one scope.
class ScopedVariable {
public:
    // The old value is noted before the change, and a null value removes the variable, which
    // differs from setting it to "".
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        // The text is copied because a later setenv or unsetenv may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv(name)) kept_ = old, had_ = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was not set before is removed again, not left empty.
    ~ScopedVariable()
    {
        if (had_)
            setenv(name_, kept_.c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::string kept_;
    bool had_ = false;
};

} // namespace

// An empty DISPLAY or WAYLAND_DISPLAY counts as none. With a user the choice is xcb even when
// neither is set, and a named platform gives null.
TEST(WindowSystemChoice, OffscreenOnlyWithoutAUserAndWithoutADisplay)
{
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool withoutUser;
        const char* chosen; // null: the named platform is kept
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true, "offscreen"},
        {nullptr, "", "", true, "offscreen"},
        {nullptr, ":0", nullptr, true, "xcb"},
        {nullptr, nullptr, "wayland-0", true, "xcb"},
        {nullptr, nullptr, nullptr, false, "xcb"},
        {nullptr, ":0", nullptr, false, "xcb"},
        {"minimal", nullptr, nullptr, true, nullptr},
        {"xcb", nullptr, nullptr, true, nullptr},
        {"offscreen", ":0", nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        // The three guards end with each round, so no case sees the variables of the one before.
        const ScopedVariable platform("QT_QPA_PLATFORM", c.platform);
        const ScopedVariable display("DISPLAY", c.display);
        const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
        const char* chosen = UiWindowSystemFor(c.withoutUser);
        // A missing value prints as "-", since a null pointer must not be added to a string.
        const std::string where = std::string("platform ") + (c.platform ? c.platform : "-") + ", DISPLAY " +
                                  (c.display ? c.display : "-") + ", WAYLAND_DISPLAY " +
                                  (c.wayland ? c.wayland : "-") + (c.withoutUser ? ", without a user" : "");
        if (c.chosen == nullptr) {
            EXPECT_EQ(chosen, nullptr) << where;
            // Choosing must leave a platform the user named as it was.
            UiChooseWindowSystem(c.withoutUser);
            EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), c.platform) << where;
        } else {
            EXPECT_STREQ(chosen, c.chosen) << where;
        }
    }
}
