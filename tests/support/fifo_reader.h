// A reader at the other end of a FIFO, in a thread of its own. It opens the
// FIFO before anything writes and keeps it open, so a writer never waits for
// it: a FIFO that was replaced by a file, or a writer that closes and opens
// again, shows up in what was read, never as a test that hangs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace sporavel::testing {

class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool opened() const { return fd_ >= 0; }

    // Call once the writing is done: reads what is left and stops.
    void finish() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string text;  // everything written

private:
    void run() {
        char buffer[65536];
        for (;;) {
            const bool stopping = stop_;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 10);
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (stopping) return;
            if (n == 0) ::usleep(2000);  // no writer: poll would not wait
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sporavel::testing
