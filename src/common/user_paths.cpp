/*
 * Works out the per-user settings paths from the environment, lists the accounts stored there and
 * creates the folders that hold them. Settings paths are worked out afresh at each call, while the
 * temporary folder is settled once per process. The move from the old location runs in stages
 * (collect, copy and compare, then delete), so the old files stay until the whole set has been
 * checked.
 */
#include "common/user_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/platform.h"

namespace fs = std::filesystem;

namespace {

// When no profile folder is known, paths built on this start at "/" rather than at the working
// directory.
fs::path profile() {
  const std::string p = profile_folder();
  return p.empty() ? fs::path("/") : fs::path(p);
}

// lstat does not follow a link, so a link is refused even when it leads to a folder of the user.
// Any mode bit for group or others triggers the chmod: 0755 & 077 is 055, so that folder is set to
// 0700.
bool private_folder_of_user(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// This form of std::equal also compares lengths, so a copy cut short counts as different.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  if (!x || !y) return false;
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// The files of the old folder to move (relative paths), without its temporary files. False when
// it holds something else than folders and regular files (a link, a FIFO): that is left to the
// user, and nothing is moved.
bool files_to_move(const fs::path& old_folder, std::vector<fs::path>& files) {
  std::error_code ec;
  fs::recursive_directory_iterator it(old_folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(old_folder);
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_directory(st)) {
      // Only a "temp" directly below the old folder is skipped; one deeper down has a longer
      // relative path and is searched like any folder.
      if (relative == "temp") it.disable_recursion_pending();
      continue;
    }
    // Catches a top-level "temp" that is no folder. It is passed over before the type check, so it
    // does not stop the move.
    if (*relative.begin() == "temp") continue;
    if (!fs::is_regular_file(st)) return false;
    files.push_back(relative);
  }
  // An error while opening or advancing the iterator ends the loop and lands here, so a partly
  // read folder does not pass for a complete list.
  return !ec;
}

// Copies one file with its mode (never through a link; an existing target is not replaced).
bool copy_checked(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!make_private_folder(to.parent_path())) return false;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) return false;
  const fs::file_status st = fs::symlink_status(from, ec);
  if (ec) return false;
  fs::permissions(to, st.permissions(), fs::perm_options::replace, ec);
  return !ec && same_bytes(from, to);
}

}  // namespace

fs::path settings_folder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return fs::path(xdg) / "tarnwick";
  return profile() / ".config" / "tarnwick";
}

fs::path old_settings_folder() { return profile() / "Quellar" / "Tarnwick"; }

// The name becomes a file name in account_settings_path, so without '/' it stays one path
// component: even ".." only gives "...ini".
bool valid_account_name(std::string_view name) {
  if (name.empty() || name.size() > max_account_name_bytes) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

std::string account_name_error() {
  return "error: an account name has 1 to " + std::to_string(max_account_name_bytes) +
         " characters: letters, digits, '-', '_' and '.'";
}

fs::path account_settings_path(std::string_view name) {
  if (name == default_account) return settings_folder() / "config.ini";
  return settings_folder() / "accounts" / (std::string(name) + ".ini");
}

std::vector<std::string> stored_accounts() {
  std::vector<std::string> names;
  std::error_code ec;
  if (fs::is_regular_file(account_settings_path(default_account), ec))
    names.emplace_back(default_account);
  std::vector<std::string> others;
  for (fs::directory_iterator it(settings_folder() / "accounts", ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& p = it->path();
    // A separate error code, so that an entry whose type cannot be read is skipped without ending
    // the loop.
    std::error_code type_ec;
    if (p.extension() != ".ini" || !it->is_regular_file(type_ec)) continue;
    const std::string name = p.stem().string();
    // accounts/default.ini is left out because the name "default" maps to config.ini and would
    // otherwise be listed for the wrong file.
    if (valid_account_name(name) && name != default_account) others.push_back(name);
  }
  std::sort(others.begin(), others.end());
  names.insert(names.end(), others.begin(), others.end());
  return names;
}

bool make_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty()) return false;
  if (!fs::exists(fs::symlink_status(folder, ec))) {
    const fs::path parent = folder.parent_path();
    if (parent != folder && !fs::is_directory(parent, ec)) {
      // Parents above our own folders (~/.config) are the user's and need not be private.
      fs::create_directories(parent, ec);
    }
    // EEXIST is no failure, as something else may have made the folder since the test above; the
    // final check decides whether it is acceptable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return private_folder_of_user(folder);
}

std::string move_old_settings() {
  const fs::path old_folder = old_settings_folder();
  const fs::path new_folder = settings_folder();
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(old_folder, ec))) return {};
  if (fs::exists(fs::symlink_status(new_folder / "config.ini", ec)) ||
      fs::exists(fs::symlink_status(new_folder / "accounts", ec)))
    return {};
  std::vector<fs::path> files;
  const std::string not_moved =
      "Settings not moved from " + old_folder.string() + " to " + new_folder.string() + ": ";
  if (!files_to_move(old_folder, files))
    return not_moved + "it holds something other than files; the old folder is kept.";
  if (files.empty()) return {};
  // Made before the first copy: as a mere missing parent of "accounts" it would be created with
  // the default mode instead of 0700.
  if (!make_private_folder(new_folder)) return not_moved + "the new folder cannot be made.";

  std::vector<fs::path> copied;
  for (const fs::path& file : files) {
    if (!copy_checked(old_folder / file, new_folder / file)) {
      for (const fs::path& done : copied) fs::remove(new_folder / done, ec);
      fs::remove(new_folder / file, ec);
      return not_moved + "a copy failed (" + file.string() + "); the old folder is kept.";
    }
    copied.push_back(file);
  }
  for (const fs::path& file : files) fs::remove(old_folder / file, ec);
  // What is left are folders and old temporary files, which need no keeping.
  fs::remove_all(old_folder, ec);
  const fs::path maker_folder = old_folder.parent_path();
  if (fs::is_empty(maker_folder, ec)) fs::remove(maker_folder, ec);
  return "Settings moved from " + old_folder.string() + " to " + new_folder.string() + ".";
}

fs::path temporary_files_folder() {
  // The static runs this once, so later calls get the same folder, or the same empty path if none
  // could be made.
  static const fs::path folder = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid()) {
      fs::path p = fs::path(runtime) / "tarnwick";
      // errno is read only after mkdir has failed. A folder that exists but cannot be made private
      // falls through to the mkdtemp way.
      if (::mkdir(p.c_str(), 0700) == 0 || errno == EEXIST) {
        if (private_folder_of_user(p)) return p;
      }
    }
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string, which afterwards holds
    // the real path.
    std::string pattern = (fs::path(temp_folder()) / "tarnwick-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return fs::path();
    return fs::path(pattern);
  }();
  return folder;
}
