// Every test program runs in folders of its own: before anything else of the
// program starts, HOME, the XDG folders and TMPDIR are pointed into a fresh
// folder below the temporary folder it was started with, and that folder goes
// when the program ends. So no test writes into the folders of the user who
// runs it (settings, data, caches), two runs on one machine never share a
// file, and a file a test leaves behind is gone with its run. Programs a test
// starts inherit the folders. A test that needs other folders still sets its
// own over these.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace private_test_home {

class Folders {
public:
    Folders()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vantaris-tests-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        owner_ = ::getpid();
        const struct {
            const char* variable;
            const char* folder;
        } kFolders[] = {{"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},  {"XDG_RUNTIME_DIR", "run"},
                        {"TMPDIR", "tmp"}};
        // The way down to the temporary folder stays open to other users
        // (search, not listing): tests that save as another user (nobody)
        // reach the folders they made for it there. The others stay private.
        ::chmod(root_.c_str(), 0711);
        for (const auto& entry : kFolders) {
            const std::string path = root_ + "/" + entry.folder;
            const bool temporary = std::string_view(entry.variable) == "TMPDIR";
            ::mkdir(path.c_str(), temporary ? 0711 : 0700);
            if (temporary) ::chmod(path.c_str(), 0711);
            ::setenv(entry.variable, path.c_str(), 1);
        }
    }
    ~Folders()
    {
        // A child made by fork that ends through exit leaves its parent's
        // folders alone.
        if (root_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

private:
    std::string root_;
    pid_t owner_ = 0;
};

// Made before every other object of the program and destroyed after them,
// so that none of them sees the user's folders or writes after the removal.
__attribute__((init_priority(101))) Folders g_folders;

} // namespace private_test_home
