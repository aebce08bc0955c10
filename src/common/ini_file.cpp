#include "common/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/ascii.h"
#include "common/text.h"
#include "common/unique_fd.h"

// Format: "[section]" lines open a section; "key=value" lines hold a value (blanks around the key
// and the value are not part of them); lines starting with ';' or '#' are comments. Section and key
// names compare without regard to ASCII case. Keys before the first section belong to section "".
// With a key written twice the first one counts, for reading and for writing.

namespace {

// A value cannot span lines: line breaks in it would turn the rest into lines of their own.
std::string single_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

ini_file::~ini_file() { forget(); }

void ini_file::forget() {
  for (line& l : lines_) {
    wipe(l.raw);
    wipe(l.value);
  }
  lines_.clear();
}

bool ini_file::load(const std::string& path) {
  forget();
  too_large_ = false;
  // Not blocking on open: a FIFO in the file's place must not stop the program.
  const unique_fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::uint64_t>(st.st_size) > max_ini_file_bytes) {
    too_large_ = true;
    return false;
  }
  // Read with read(2) into one buffer of the file's size (one byte more tells a file that grew),
  // wiped after parsing: no stream buffer keeps a copy of a password stored in the clear.
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t size = 0;
  bool ok = true;
  while (size < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  // A file that grew past its size while being read is not taken in part.
  const bool whole = ok && size < text.size();
  if (whole) parse(std::string_view(text).substr(0, size));
  wipe(text);
  return whole;
}

void ini_file::parse(std::string_view text) {
  forget();
  eol_ = "\n";
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Room for every line at once: a line is never moved, so no copy of it is left behind.
  lines_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::string section;
  bool first = true;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      if (first) eol_ = "\r\n";
    }
    first = false;

    line& l = lines_.emplace_back();
    l.raw.assign(raw);
    l.section = section;
    std::string_view t = trim_blanks(raw);
    if (t.starts_with('[')) {
      std::size_t close = t.find(']');
      if (close != std::string_view::npos) {
        section = std::string(trim_blanks(t.substr(1, close - 1)));
        l.section = section;
        l.is_header = true;
      }
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
      std::size_t eq = t.find('=');
      if (eq != std::string_view::npos && eq > 0) {
        l.key = std::string(trim_blanks(t.substr(0, eq)));
        l.value.assign(trim_blanks(t.substr(eq + 1)));
      }
    }
  }
}

const ini_file::line* ini_file::find(std::string_view section, std::string_view key) const {
  for (const line& l : lines_)
    if (!l.key.empty() && ascii_iequals(l.section, section) && ascii_iequals(l.key, key)) return &l;
  return nullptr;
}

std::string ini_file::get(std::string_view section, std::string_view key,
                          std::string_view fallback) const {
  const line* l = find(section, key);
  return l ? l->value : std::string(fallback);
}

std::string_view ini_file::view(std::string_view section, std::string_view key) const {
  const line* l = find(section, key);
  return l ? std::string_view(l->value) : std::string_view();
}

bool ini_file::has(std::string_view section, std::string_view key) const {
  return find(section, key) != nullptr;
}

void ini_file::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string clean_key = single_line(trim_blanks(key));
  const std::string clean_value = single_line(trim_blanks(value));
  if (clean_key.empty()) return;

  if (const line* found = find(section, clean_key)) {
    line& l = lines_[static_cast<std::size_t>(found - lines_.data())];
    l.value = clean_value;
    l.raw = l.key + "=" + clean_value;
    return;
  }

  // A new key goes after the last non-blank line of the section's first block, so that blank
  // lines separating it from the next section stay where they are. Keys without a section stand
  // before the first section header.
  std::optional<std::size_t> block_start;
  if (section.empty()) {
    block_start = 0;
  } else {
    for (std::size_t i = 0; i < lines_.size() && !block_start; ++i)
      if (lines_[i].is_header && ascii_iequals(lines_[i].section, section)) block_start = i + 1;
  }
  line entry{clean_key + "=" + clean_value, std::string(section), clean_key, clean_value};
  if (block_start) {
    std::size_t insert_at = *block_start;
    for (std::size_t i = *block_start; i < lines_.size() && !lines_[i].is_header; ++i)
      if (!trim_blanks(lines_[i].raw).empty()) insert_at = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(entry));
    return;
  }
  if (!lines_.empty() && !trim_blanks(lines_.back().raw).empty())
    lines_.push_back(line{{}, lines_.back().section, {}, {}});
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict inside std::string for
  // "literal" + std::string (a known fault of its overlap analysis), and packagers build with -O3.
  std::string header_text;
  header_text.reserve(section.size() + 2);
  header_text.append("[").append(section).append("]");
  line header{std::move(header_text), std::string(section), {}, {}};
  header.is_header = true;
  lines_.push_back(std::move(header));
  lines_.push_back(std::move(entry));
}

std::string ini_file::text() const {
  std::string out;
  for (const line& l : lines_) {
    out += l.raw;
    out += eol_;
  }
  return out;
}

bool ini_file::save(const std::string& path) const {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";

  // Written beside the target and renamed over it, so a reader sees the old file or the new one,
  // never a half-written one. mkstemp creates the file with mode 0600.
  std::string temp = (folder / (target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;

  const std::string content = text();
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const unique_fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  return true;
}
