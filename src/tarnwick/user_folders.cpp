#include "tarnwick/user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/ini_file.h"
#include "common/platform.h"
#include "common/user_paths.h"

namespace fs = std::filesystem;

namespace {

QString settings_file;
QString temp_folder_path;
QString folder_move_note;
std::optional<QString> chosen_account;

QString from_path(const fs::path& p) { return QString::fromStdString(p.string()); }

fs::path remembered_file() { return settings_folder() / "tarnwick.ini"; }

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

QString remembered_account() {
  ini_file remembered;
  remembered.load(remembered_file().string());
  const std::string name = remembered.get("accounts", "current");
  return valid_account_name(name)
             ? QString::fromStdString(name)
             : QString::fromUtf8(default_account.data(),
                                 static_cast<qsizetype>(default_account.size()));
}

}  // namespace

void prepare_user_folders() {
  // Without a profile folder the paths lie below the root folder, as they always have.
  const std::string profile_text = profile_folder();
  const fs::path profile = profile_text.empty() ? fs::path("/") : fs::path(profile_text);
  const fs::path folder = settings_folder();
  const fs::path default_settings = account_settings_path(default_account);
  const fs::path legacy_folder = profile / "zub";
  const fs::path legacy_settings = legacy_folder / "config.ini";
  const fs::path legacy_temp = legacy_folder / "temp";

  // A no-op once the per-user folder holds settings; the note waits until it is shown.
  const QString moved = QString::fromStdString(move_old_settings());
  if (!moved.isEmpty()) folder_move_note = moved;
  make_private_folder(folder);

  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(legacy_folder, ec))) {
    // The older version's settings win over the current ones. The old file is deleted only once
    // its copy is in place, so a failed copy never loses the login data.
    const bool legacy_present = fs::exists(fs::symlink_status(legacy_settings, ec));
    if (!legacy_present || copy_over(legacy_settings, default_settings))
      fs::remove(legacy_settings, ec);
    remove_if_without_files(legacy_temp);
    remove_if_without_files(legacy_folder);
  }

  const fs::path settings = account_settings_path(current_account().toStdString());
  if (settings.parent_path() != folder) make_private_folder(settings.parent_path());
  if (!fs::exists(fs::symlink_status(settings, ec))) create_empty_settings(settings);

  // Folders and settings left readable by others (by an older version, a copy, a restore) are
  // made private again.
  make_private(folder, true);
  make_private(settings, false);

  const fs::path temp_folder = temporary_files_folder();
  settings_file = from_path(settings);
  temp_folder_path = temp_folder.empty() ? QString() : from_path(temp_folder) + u'/';
}

QString take_folder_move_note() { return std::exchange(folder_move_note, QString()); }

QString current_account() { return chosen_account ? *chosen_account : remembered_account(); }

bool choose_account(const QString& name) {
  if (name.isEmpty()) {
    chosen_account.reset();
    settings_file = from_path(account_settings_path(current_account().toStdString()));
    return true;
  }
  if (!valid_account_name(name.toStdString())) return false;
  chosen_account = name;
  settings_file = from_path(account_settings_path(name.toStdString()));
  return true;
}

void remember_current_account() {
  const std::string path = remembered_file().string();
  ini_file remembered;
  remembered.load(path);
  remembered.set("accounts", "current", current_account().toStdString());
  (void)remembered.save(path);
}

QList<stored_account> stored_logins() {
  QList<stored_account> found;
  for (const std::string& name : stored_accounts()) {
    ini_file settings;
    settings.load(account_settings_path(name).string());
    stored_account account{QString::fromStdString(name),
                           QString::fromStdString(settings.get("login", "serv")),
                           QString::fromStdString(settings.get("login", "name"))};
    if (!account.login_name.isEmpty() && !account.server.isEmpty()) found.push_back(account);
  }
  return found;
}

QString account_for_login(const QString& server, const QString& login_name) {
  const QList<stored_account> logins = stored_logins();
  for (const stored_account& a : logins)
    if (a.server == server && a.login_name == login_name) return a.name;
  QString current = current_account();
  const bool current_taken = std::any_of(
      logins.begin(), logins.end(), [&](const stored_account& a) { return a.name == current; });
  if (!current_taken) return current;
  // A name of the allowed characters, made from the login name, not yet in use.
  QString base;
  for (const QChar c : login_name) {
    const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                         (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
    base += allowed ? c : u'_';
  }
  base = base.left(static_cast<qsizetype>(max_account_name_bytes) - 4);
  if (base.isEmpty()) base = QStringLiteral("account");
  QString name = base;
  for (int n = 2; fs::exists(account_settings_path(name.toStdString())) ||
                  name == QLatin1String(default_account.data(),
                                        static_cast<qsizetype>(default_account.size()));
       ++n)
    name = base + u'-' + QString::number(n);
  return name;
}

QString config_path() { return settings_file; }

QString account_config_path(const QString& name) {
  return from_path(account_settings_path(name.toStdString()));
}

QString temp_path() { return temp_folder_path; }

ArgumentString settings_arguments() {
  ArgumentString options;
  options.add(u"config_file", config_path());
  return options;
}
