#include "tarnwick/user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "common/platform.h"

namespace fs = std::filesystem;

namespace {

QString settings_file;
QString temp_folder_path;

// Creates `folder` and its missing parents, each private to the user. Failures are skipped.
void make_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  const fs::path parent = folder.parent_path();
  if (parent != folder) make_private_folder(parent);
  if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
}

// Makes an existing folder (`folder` true) or file private to the user when its mode is looser:
// 0700 for folders, 0600 for files. Links are not followed, and what the user does not own is
// left alone.
void make_private(const fs::path& path, bool folder) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : O_NONBLOCK);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return;
  struct stat st {};
  const mode_t wanted = folder ? 0700 : 0600;
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
      (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && (st.st_mode & 07777 & ~wanted) != 0)
    ::fchmod(fd, st.st_mode & wanted);
  ::close(fd);
}

// Creates an empty settings file readable by the user only, unless one exists.
void create_empty_settings(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Replaces `target` by a copy of `source` without a moment in which `target` is half written:
// the copy goes to a new private file in the same folder, which is then renamed over it.
bool copy_over(const fs::path& source, const fs::path& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;

  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t written = 0;
  while (ok && written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0)
      ok = false;
    else
      written += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Whether `folder` holds anything but folders directly. Links and other entries count as files,
// so nothing is deleted through them.
bool holds_files(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) return true;
  }
  return !!ec;  // an unreadable folder is treated as holding files and kept
}

void remove_if_without_files(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec)) || holds_files(folder)) return;
  fs::remove_all(folder, ec);
}

}  // namespace

void prepare_user_folders() {
  // Without a profile folder the paths lie below the root folder, as they always have.
  const std::string profile_text = profile_folder();
  const fs::path profile = profile_text.empty() ? fs::path("/") : fs::path(profile_text);
  const fs::path program_folder = profile / "Quellar" / "Tarnwick";
  const fs::path temp_folder = program_folder / "temp";
  const fs::path settings = program_folder / "config.ini";
  const fs::path legacy_folder = profile / "zub";
  const fs::path legacy_settings = legacy_folder / "config.ini";
  const fs::path legacy_temp = legacy_folder / "temp";

  make_private_folder(program_folder);
  make_private_folder(temp_folder);

  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(legacy_folder, ec))) {
    // The older version's settings win over the current ones. The old file is deleted only once
    // its copy is in place, so a failed copy never loses the login data.
    const bool legacy_present = fs::exists(fs::symlink_status(legacy_settings, ec));
    if (!legacy_present || copy_over(legacy_settings, settings)) fs::remove(legacy_settings, ec);
    remove_if_without_files(legacy_temp);
    remove_if_without_files(legacy_folder);
  }

  if (!fs::exists(fs::symlink_status(settings, ec))) create_empty_settings(settings);

  // Folders and settings left readable by others (by an older version, a copy, a restore) are
  // made private again.
  make_private(program_folder, true);
  make_private(temp_folder, true);
  make_private(settings, false);

  settings_file = QString::fromStdString(settings.string());
  temp_folder_path = QString::fromStdString(temp_folder.string()) + u'/';
}

QString config_path() { return settings_file; }

QString temp_path() { return temp_folder_path; }

ArgumentString settings_arguments() {
  ArgumentString options;
  options.add(u"config_file", config_path());
  return options;
}
