// The files the program writes: saved season files, the report and the batch
// runner's tables.
//
// A name is followed through its whole chain of symbolic links, so the links
// stay links and the file at the end of the chain receives the content.
// - A regular file, or a name that does not exist yet, is replaced only once
//   the new content is complete: the bytes go to a temporary file in the same
//   directory, which is flushed to the disk and renamed over the old file,
//   keeping its mode. On failure the old file is left byte for byte.
// - Anything else that exists (a character device, a FIFO, a terminal, or a
//   pipe reached through /proc/self/fd, which has no file-system path) is
//   written in place through its name: nothing is created, renamed or removed
//   there, and every write and the close are checked.
// - A directory is refused.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace sporavel::storage {

class OutputFile {
public:
    OutputFile() = default;
    // An output that was neither committed nor released is abandoned.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the whole new content of the file named `path`. False, with
    // reason(), when the file cannot be written at all.
    bool open(const std::string& path);
    // Writes to a descriptor that is already open (standard output), in
    // place. The descriptor stays open.
    void attach(int descriptor);

    // Every byte or false; after a failure the output is spoilt and
    // commit() fails too.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }

    // Completes the output: a replacement reaches the disk and takes the old
    // file's place; a file opened in place is closed. False, with reason(),
    // when this or any write failed; a replacement then leaves the old file.
    bool commit();
    // Stops without completing; the temporary file of a replacement is
    // removed and the old file stays as it was.
    void abandon();

    // Whether the output goes in place rather than replacing a file.
    bool inPlace() const { return temp_.empty(); }
    // The open descriptor of an output opened in place, handed over to the
    // caller, who closes it; -1 for a replacement.
    int release();

    // The file a replacement takes the place of: the end of the name's links.
    const std::string& replaced() const { return target_; }
    const std::string& reason() const { return reason_; }

private:
    bool fail(int error);

    int fd_ = -1;
    bool ownsFd_ = false;
    bool failed_ = false;
    std::string temp_;    // a replacement's temporary file
    std::string target_;  // the file it replaces
    std::string reason_;
};

// While alive, a write to a pipe or a FIFO whose reader has gone fails with
// "Broken pipe" in this thread instead of ending the program with SIGPIPE.
class BrokenPipeIsAnError {
public:
    BrokenPipeIsAnError();
    ~BrokenPipeIsAnError();
    BrokenPipeIsAnError(const BrokenPipeIsAnError&) = delete;
    BrokenPipeIsAnError& operator=(const BrokenPipeIsAnError&) = delete;

private:
    sigset_t previousMask_;
    bool wasPending_;
};

// Writes `bytes` as the whole new content of `path` (see above).
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason);

// Writes every byte to an open descriptor, going on after interrupted writes.
bool writeAll(int descriptor, const void* data, std::size_t size, std::string& reason);

// Whether `path` names the file that `descriptor` has open.
bool sameFile(const std::string& path, int descriptor);

}  // namespace sporavel::storage
