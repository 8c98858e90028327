// Text, tables and pictures as files: the one way every front end writes an
// output it has made (a CSV table, a sweep's lines, a picture's bytes), with
// the one number format of the tables and the one text of a failed write.
//
// The file itself is written by OutputFile (output_file.h): a regular file,
// or a name that does not exist yet, is replaced only by a complete new one
// (a temporary file renamed over it); a device or a FIFO is written in place.
// Where a caller allows it, the name "-" stands for its standard output.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace sporavel::storage {

// A real as every table writes it: its shortest form that reads back as the
// same double (std::to_chars), such as "0.1", "12", "1e-05".
std::string shortest(double v);
void appendShortest(std::string& text, double v);

// For `standardOutput` below: "-" is a file name like any other.
constexpr int kNoStandardOutput = -1;

// What a failed write says: "Cannot write file PATH\n(REASON)".
std::string cannotWriteMessage(std::string_view path, std::string_view reason);

// Writes `bytes` as the whole new content of `path`, or to the descriptor
// `standardOutput` when `path` is "-" and one is given (it stays open).
// False with `error` = cannotWriteMessage(...) when it cannot; an existing
// regular file is then left as it was.
bool writeOutput(const std::string& path, std::string_view bytes, std::string& error,
                 int standardOutput = kNoStandardOutput);

// The same for an output made a piece at a time through a stream (a sweep's
// lines as they come). Nothing replaces the old file before commit(); an
// output destroyed without a commit leaves it as it was.
class OutputStream {
public:
    OutputStream();
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // False with error() when the output cannot be started.
    bool open(const std::string& path, int standardOutput = kNoStandardOutput);
    // Where the content goes; after a failed write it is in a failed state.
    std::ostream& stream();
    // Flushes the stream and completes the output; false with error() when
    // this or any write failed.
    bool commit();
    // What a failed open, write or commit says (cannotWriteMessage).
    std::string error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string error_;
};

}  // namespace sporavel::storage
