#pragma once
// The main window as a customer of the provider sandbox sees it after logging in, shared by the
// GUI tests, the screenshots and the GUI benchmark: a private profile pointed at a running
// sandbox, the login stored, the window shown and its lists loaded, with the real tarncli.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <memory>

#include "find_control.h"
#include "support/run_tool.h"
#include "support/sandbox.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/user_folders.h"

// Makes tarnwick start the real tarncli, for its single runs and its session alike.
inline void use_real_tool() { set_tool_path(QString::fromStdString(tarncli_path())); }

// Points tarnwick and the tarncli it starts at `sandbox`, with profile, data and temporary folders
// below `home` (nothing of the user's own). Call before anything reads the endpoint settings.
inline void use_sandbox_profile(const sandbox_process& sandbox, const QTemporaryDir& home) {
  qputenv("TARNWICK_ENDPOINTS", QByteArray::fromStdString(sandbox.endpoints_path()));
  qputenv("USERPROFILE", QFile::encodeName(home.filePath("profile")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
  qputenv("TEMP", QFile::encodeName(home.path()));
  QDir().mkpath(home.filePath("profile"));
  use_real_tool();
}

// Starts the provider sandbox into `sandbox` and points tarnwick at it with its folders below
// `home` (use_sandbox_profile); the reason it could not, empty when the sandbox runs. A suite
// checks it with QVERIFY2(failed.isEmpty(), ...) and ends with stop_sandbox.
[[nodiscard]] inline QString start_sandbox_profile(std::unique_ptr<sandbox_process>& sandbox,
                                                   const QTemporaryDir& home) {
  if (!home.isValid()) return QStringLiteral("no temporary folder for the profile");
  try {
    sandbox = std::make_unique<sandbox_process>();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  use_sandbox_profile(*sandbox, home);
  return {};
}

// Ends what start_sandbox_profile began: no tool is started any more, the sandbox is stopped.
inline void stop_sandbox(std::unique_ptr<sandbox_process>& sandbox) {
  set_tool_path({});
  sandbox.reset();
}

// Writes the settings file as a successful login of `account` would leave it (the sandbox's
// accounts have their name as password), followed by `more` (another section). The password is
// stored unprotected, as older versions did; tarncli reads it as it stands.
[[nodiscard]] inline bool store_login(const QByteArray& account = "demo",
                                      const QByteArray& more = {}) {
  prepare_user_folders();
  QFile file(config_path());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write("[login]\r\nname=" + account + "\r\npass=" + account + "\r\nserv=Sandbox\r\n" + more);
  return file.error() == QFileDevice::NoError;
}

// The main window (with the dialogs it creates), shown (in `size` when given)
// and loaded as after the login; nullptr when it could not be shown.
[[nodiscard]] inline std::unique_ptr<MainWindow> open_loaded_window(QSize size = {}) {
  auto window = std::make_unique<MainWindow>();
  window->set_first_show(false);
  if (size.isValid()) window->resize(size);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
  QSignalSpy reloaded(window.get(), &MainWindow::reload_done);
  window->set_reload_pending(true);
  window->refresh_all();
  if (!reloaded.wait(60000)) return nullptr;
  return window;
}
