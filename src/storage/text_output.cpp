/*
 * Sends every text or binary output through an OutputFile, either in one call or a piece at a time
 * through a std::ostream. start picks the destination: the caller's standard output for "-", or
 * else the named path. OutputBuffer collects stream output in a 64 KiB area and hands it to the
 * file when full or flushed. OutputStream owns the file, buffer and stream together, and its
 * commit either completes the file or abandons it.
 */
#include "storage/text_output.h"

#include <charconv>
#include <streambuf>

#include "storage/output_file.h"

namespace sporavel::storage {

namespace {

// A stream buffer that writes through an output file.
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(OutputFile& file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }

protected:
    // Called when the buffer is full: it empties the buffer first, then stores c as the first byte
    // of the fresh one; eof tells the stream a write failed.
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    // The put area is reset before writing, so a failed write drops those bytes rather than
    // retrying them; an empty buffer succeeds without a write.
    bool drain() {
        const auto n = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        return n == 0 || file_.write(buffer_, n);
    }
    OutputFile& file_;
    char buffer_[1 << 16];
};

bool start(OutputFile& file, const std::string& path, int standardOutput) {
    // A negative descriptor such as kNoStandardOutput makes "-" an ordinary path.
    if (path == "-" && standardOutput >= 0) {
        file.attach(standardOutput);
        return true;
    }
    return file.open(path);
}

}  // namespace

std::string shortest(double v) {
    std::string text;
    appendShortest(text, v);
    return text;
}

void appendShortest(std::string& text, double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // If to_chars fails, the appended range is empty and text is unchanged.
    text.append(buf, ec == std::errc() ? p : buf);
}

std::string cannotWriteMessage(std::string_view path, std::string_view reason) {
    std::string text = "Cannot write file ";
    text += path;
    text += "\n(";
    text += reason;
    text += ')';
    return text;
}

bool writeOutput(const std::string& path, std::string_view bytes, std::string& error, int standardOutput) {
    OutputFile file;
    if (start(file, path, standardOutput) && file.write(bytes) && file.commit()) return true;
    error = cannotWriteMessage(path, file.reason());
    return false;
}

// Declaration order matters: the buffer is built on the file and the stream on the buffer.
struct OutputStream::Impl {
    OutputFile file;
    OutputBuffer buffer{file};
    std::ostream stream{&buffer};
};

OutputStream::OutputStream() : impl_(std::make_unique<Impl>()) {}

OutputStream::~OutputStream() = default;

bool OutputStream::open(const std::string& path, int standardOutput) {
    path_ = path;
    error_.clear();
    // A fresh Impl makes a reopened output start from an empty buffer and a new file.
    impl_ = std::make_unique<Impl>();
    if (start(impl_->file, path, standardOutput)) return true;
    error_ = cannotWriteMessage(path, impl_->file.reason());
    // badbit makes later writes to stream() do nothing.
    impl_->stream.setstate(std::ios::badbit);
    return false;
}

std::ostream& OutputStream::stream() { return impl_->stream; }

std::string OutputStream::error() const {
    return error_.empty() ? cannotWriteMessage(path_, impl_->file.reason()) : error_;
}

bool OutputStream::commit() {
    impl_->stream.flush();
    // The stream is false if any overflow or sync failed, so a partial output is abandoned.
    if (impl_->stream && impl_->file.commit()) return true;
    impl_->file.abandon();
    error_ = error();
    return false;
}

}  // namespace sporavel::storage
