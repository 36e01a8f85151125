// A fresh folder below the system's temporary folder for tests that write
// files; it is removed with everything in it when the test ends.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaris-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "no temporary folder";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full path of a file in the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes to a file in the folder and answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(File(name), std::ios::binary);
        out << bytes;
        return File(name);
    }

    // The bytes of a file in the folder ("" when it cannot be read).
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The number of entries in the folder (to see that no temporary file is
    // left behind).
    size_t EntryCount() const
    {
        std::error_code ignored;
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_, ignored),
                                                 std::filesystem::directory_iterator()));
    }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
