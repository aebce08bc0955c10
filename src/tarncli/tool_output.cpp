#include "tarncli/tool_output.h"

#include <unistd.h>

#include <algorithm>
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

// Each thread's own: a session runs reads side by side, each collecting its own answer.
thread_local std::ostream* current = nullptr;

std::ostream& standard_output() {
  static standard_output_buffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

bool is_line_breaking(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && c != '\t';
}

bool put(std::streambuf& buffer, std::string_view text) {
  const auto size = static_cast<std::streamsize>(text.size());
  return buffer.sputn(text.data(), size) == size;
}

// Writes `value` in the runs between its control characters, each of those as a blank.
bool put_value(std::streambuf& buffer, std::string_view value) {
  while (!value.empty()) {
    const auto control = std::find_if(value.begin(), value.end(), is_line_breaking);
    const auto run = static_cast<std::size_t>(control - value.begin());
    if (!put(buffer, value.substr(0, run))) return false;
    if (run == value.size()) return true;
    if (buffer.sputc(' ') == std::streambuf::traits_type::eof()) return false;
    value.remove_prefix(run + 1);
  }
  return true;
}

}  // namespace

std::ostream& tool_out() { return current ? *current : standard_output(); }

void set_tool_out(std::ostream* stream) { current = stream; }

void write_line(std::string_view text) {
  std::ostream& out = tool_out();
  std::streambuf& buffer = *out.rdbuf();
  if (!put(buffer, text) || !put(buffer, "\r\n")) out.setstate(std::ios::badbit);
}

void write_line(std::string_view label, std::string_view value, std::string_view end) {
  // Straight into the stream's buffer: a line needs none of the stream's formatting.
  std::ostream& out = tool_out();
  std::streambuf& buffer = *out.rdbuf();
  if (!put(buffer, label) || !put_value(buffer, value) || !put(buffer, end) || !put(buffer, "\r\n"))
    out.setstate(std::ios::badbit);
}

std::string one_line(std::string_view value) {
  std::string out(value);
  std::replace_if(out.begin(), out.end(), is_line_breaking, ' ');
  return out;
}
