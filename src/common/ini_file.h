#pragma once
// The settings file (INI) shared by both programs: tarnwick writes what tarncli reads.
// Sections, keys and lines this program does not know are kept as they are when saving.
// Section and key names compare without regard to ASCII case; blanks around keys and values are
// not part of them; lines starting with ';' or '#' are comments.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The largest settings file read; a bigger one is not a settings file of ours.
inline constexpr std::size_t max_ini_file_bytes = std::size_t{1024} * 1024;

class ini_file {
 public:
  ini_file() = default;
  ini_file(const ini_file&) = default;
  ini_file& operator=(const ini_file&) = default;
  ini_file(ini_file&&) = default;
  ini_file& operator=(ini_file&&) = default;
  // Wipes every line: a settings file of an older version holds the password in the clear.
  ~ini_file();

  // Reads the file. A missing or unreadable file, one that is no regular file (a FIFO, a device)
  // or one larger than max_ini_file_bytes gives an empty document (load gives false). The file's
  // bytes stand in no buffer but the document's lines once it has been read.
  bool load(const std::string& path);
  // The last load found a regular file larger than max_ini_file_bytes: the file is there, but it
  // is not a settings file of ours.
  [[nodiscard]] bool too_large() const { return too_large_; }
  void parse(std::string_view text);

  // A missing section or key reads as `fallback`.
  [[nodiscard]] std::string get(std::string_view section, std::string_view key,
                                std::string_view fallback = {}) const;
  // The value as stored, without a copy (for secrets, which the document wipes); valid until the
  // document changes. Empty for a missing section or key.
  [[nodiscard]] std::string_view view(std::string_view section, std::string_view key) const;
  // Changes the first line of the key in place, or adds the key at the end of its section (a new
  // section goes at the end of the file). Line breaks in key or value are dropped.
  void set(std::string_view section, std::string_view key, std::string_view value);
  [[nodiscard]] bool has(std::string_view section, std::string_view key) const;

  [[nodiscard]] std::string text() const;
  // Writes atomically: a new file in the same folder (mode 0600), then renamed over the old one.
  bool save(const std::string& path) const;

 private:
  struct line {
    std::string raw;      // the line as read (without its line end)
    std::string section;  // the section the line stands in
    std::string key;      // empty for comments, blank lines and section headers
    std::string value;
    bool is_header = false;  // a "[section]" line
  };
  [[nodiscard]] const line* find(std::string_view section, std::string_view key) const;
  // Wipes and drops every line.
  void forget();

  std::vector<line> lines_;
  bool too_large_ = false;
  // Line end of the file as read (CR LF or LF), kept when saving; always one of the two
  // literals (a view, not a string: assigning a literal to a std::string member trips GCC 12's
  // false -Wrestrict at -O3).
  std::string_view eol_ = "\n";
};
