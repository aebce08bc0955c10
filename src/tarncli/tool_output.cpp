#include "tarncli/tool_output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <streambuf>

namespace {

// Standard output, written in pieces of 64 KiB. A big answer makes hundreds of thousands of
// lines: through std::cout each of them took two locked calls into the C library's stream. The
// tool writes nothing to standard output by any other way, so nothing can come out of order.
class standard_output_buffer : public std::streambuf {
 public:
  standard_output_buffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  ~standard_output_buffer() override { sync(); }
  standard_output_buffer(const standard_output_buffer&) = delete;
  standard_output_buffer& operator=(const standard_output_buffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (!write_out()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    const std::streamsize room = epptr() - pptr();
    if (size > room) {
      if (!write_out()) return 0;
      // A piece larger than the buffer goes out as it is.
      if (size >= static_cast<std::streamsize>(buffer_.size()))
        return write_all(text, static_cast<std::size_t>(size)) ? size : 0;
    }
    traits_type::copy(pptr(), text, static_cast<std::size_t>(size));
    pbump(static_cast<int>(size));
    return size;
  }
  int sync() override { return write_out() ? 0 : -1; }

 private:
  static bool write_all(const char* text, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(STDOUT_FILENO, text, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      text += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // Writes what the buffer holds and empties it.
  bool write_out() {
    const bool written = write_all(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
  }

  std::array<char, std::size_t{64} * 1024> buffer_{};
};

std::ostream* current = nullptr;

std::ostream& standard_output() {
  static standard_output_buffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

}  // namespace

std::ostream& tool_out() { return current ? *current : standard_output(); }

void set_tool_out(std::ostream* stream) { current = stream; }

void write_line(std::string_view text) { write_line(text, {}); }

void write_line(std::string_view label, std::string_view value) {
  // Straight into the stream's buffer: a line needs none of the stream's formatting.
  std::ostream& out = tool_out();
  std::streambuf& buffer = *out.rdbuf();
  const auto label_size = static_cast<std::streamsize>(label.size());
  const auto value_size = static_cast<std::streamsize>(value.size());
  if (buffer.sputn(label.data(), label_size) != label_size ||
      buffer.sputn(value.data(), value_size) != value_size || buffer.sputn("\r\n", 2) != 2)
    out.setstate(std::ios::badbit);
}
