// A named pipe that nobody writes into, for readers that must refuse it at
// once. A reader that opens it the ordinary way waits in its open for ever;
// Answer runs the reader on another thread and, when it has not returned
// after a few seconds, opens the pipe for writing and closes it again, so
// that the waiting reader gets its end of file and the test ends either way.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

class NamedPipe {
public:
    explicit NamedPipe(std::string path) : path_(std::move(path))
    {
        made_ = mkfifo(path_.c_str(), 0600) == 0;
        EXPECT_TRUE(made_) << "no named pipe at " << path_;
    }
    const std::string& Path() const { return path_; }

    // The reader's result; *waited tells whether the pipe had to be written
    // to before it returned.
    template <typename Reader>
    auto Answer(Reader reader, bool* waited) const
    {
        auto running = std::async(std::launch::async, reader);
        *waited = running.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
        while (*waited && running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            // Opening the writing end without a reader fails; with one waiting
            // it succeeds, and closing it gives that reader its end of file.
            const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) close(writer);
        }
        return running.get();
    }

private:
    std::string path_;
    bool made_ = false;
};
