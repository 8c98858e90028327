#include "storage/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace sporavel::storage {

namespace fs = std::filesystem;

namespace {

// Where a name leads once every symbolic link on the way is followed.
struct Destination {
    enum Kind { Missing, Regular, Directory, Other, Error } kind;
    std::string path;  // the end of the chain; for Other, a name to open it by
    mode_t mode = 0;   // of a regular file
    int error = 0;     // for Error
};

// The link's content, or false with errno set.
bool readLink(const std::string& link, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

Destination follow(const std::string& name) {
    constexpr int kMaxLinks = 40;  // as the kernel allows
    std::string path = name;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            const int error = errno;
            if (error != ENOENT) return {Destination::Error, path, 0, error};
            // A link of /proc/self/fd to a pipe or a deleted file names no
            // path, yet the name still opens what it refers to.
            struct stat through {};
            if (links > 0 && ::stat(name.c_str(), &through) == 0) {
                if (S_ISDIR(through.st_mode)) return {Destination::Directory, name};
                return {Destination::Other, name};
            }
            return {Destination::Missing, path};
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == kMaxLinks) return {Destination::Error, path, 0, ELOOP};
            std::string target;
            if (!readLink(path, target)) return {Destination::Error, path, 0, errno};
            // A relative target is taken from the link's own directory; ".."
            // is left to the kernel, which resolves it as the link does.
            path = target.starts_with('/') ? target : (fs::path(path).parent_path() / target).string();
            continue;
        }
        if (S_ISREG(st.st_mode)) return {Destination::Regular, path, st.st_mode & 07777};
        if (S_ISDIR(st.st_mode)) return {Destination::Directory, path};
        return {Destination::Other, path};
    }
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::fail(int error) {
    failed_ = true;
    if (reason_.empty()) reason_ = systemReason(error);
    return false;
}

bool OutputFile::open(const std::string& path) {
    abandon();
    target_.clear();
    failed_ = false;
    reason_.clear();
    const Destination d = follow(path);
    switch (d.kind) {
        case Destination::Error: return fail(d.error);
        case Destination::Directory: return fail(EISDIR);
        case Destination::Other: {
            // No O_CREAT and no O_TRUNC: a device or a FIFO is used as it is.
            // Opening a FIFO waits for its reader, as a shell redirection does.
            int fd;
            do fd = ::open(d.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            if (fd < 0) return fail(errno);
            fd_ = fd;
            ownsFd_ = true;
            return true;
        }
        case Destination::Missing:
        case Destination::Regular: break;
    }

    const fs::path target(d.path);
    if (target.filename().empty()) return fail(EISDIR);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";

    // Keep the mode of the file being replaced, else the usual mode of a new file.
    mode_t mode = d.mode;
    if (d.kind == Destination::Missing) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string temp = (dir / (target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    fd_ = fd;
    ownsFd_ = true;
    temp_ = temp;
    target_ = d.path;
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        abandon();
        return fail(error);
    }
    return true;
}

void OutputFile::attach(int descriptor) {
    abandon();
    target_.clear();
    failed_ = false;
    reason_.clear();
    fd_ = descriptor;
    ownsFd_ = false;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (failed_) return false;
    if (fd_ < 0) return fail(EBADF);
    std::string reason;
    if (!writeAll(fd_, data, size, reason)) {
        failed_ = true;
        if (reason_.empty()) reason_ = reason;
        return false;
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0 && !failed_) return fail(EBADF);
    if (failed_) {
        abandon();
        return false;
    }
    if (!ownsFd_) {  // an attached descriptor stays open
        fd_ = -1;
        return true;
    }
    if (temp_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        ownsFd_ = false;
        return ::close(fd) == 0 || fail(errno);
    }
    if (::fsync(fd_) != 0) {
        const int error = errno;
        abandon();
        return fail(error);
    }
    const int fd = fd_;
    fd_ = -1;
    ownsFd_ = false;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        temp_.clear();
        return fail(error);
    }
    temp_.clear();
    // Make the rename itself durable; the file is already complete either way.
    fs::path dir = fs::path(target_).parent_path();
    if (dir.empty()) dir = ".";
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void OutputFile::abandon() {
    if (fd_ >= 0 && ownsFd_) ::close(fd_);
    fd_ = -1;
    ownsFd_ = false;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

int OutputFile::release() {
    if (!temp_.empty() || !ownsFd_) return -1;
    const int fd = fd_;
    fd_ = -1;
    ownsFd_ = false;
    return fd;
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
    OutputFile out;
    if (out.open(path) && out.write(bytes) && out.commit()) return true;
    reason = out.reason();
    return false;
}

BrokenPipeIsAnError::BrokenPipeIsAnError() {
    sigset_t pipeSignal, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask_);
}

BrokenPipeIsAnError::~BrokenPipeIsAnError() {
    // Take back the signal of a broken pipe met here, then unblock it.
    sigset_t pipeSignal, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
        const timespec none{};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool writeAll(int descriptor, const void* data, std::size_t size, std::string& reason) {
    BrokenPipeIsAnError guard;
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(descriptor, p + done, std::min<std::size_t>(size - done, SSIZE_MAX));
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = systemReason(errno);
            return false;
        }
        if (n == 0) {
            reason = systemReason(EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool sameFile(const std::string& path, int descriptor) {
    struct stat named {
    }, open{};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

}  // namespace sporavel::storage
