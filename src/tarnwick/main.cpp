#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string_view>

#include "common/user_paths.h"

#include "tarnwick/dialogs/about_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/termination.h"
#include "tarnwick/user_folders.h"

namespace {

// The account named by --account NAME (or --account=NAME); empty when none is named. False for
// a name that cannot be used, or --account without one.
bool account_argument(int argc, char** argv, QString& account) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--account") {
      if (i + 1 >= argc) return false;
      account = QString::fromLocal8Bit(argv[i + 1]);
    } else if (arg.starts_with("--account=")) {
      account = QString::fromLocal8Bit(arg.substr(10).data());
    } else {
      continue;
    }
    return valid_account_name(account.toStdString());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellar Tarnwick"));
  // The installed launcher and icon carry this name; the desktop matches windows to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.quellar.Tarnwick"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("example.quellar.Tarnwick")));

  // tarnwick --account NAME starts with that account; logging in makes it the current one.
  QString account;
  if (!account_argument(argc, argv, account)) {
    std::fprintf(stderr, "tarnwick: %s\n",
                 account_name_error().substr(std::string_view("error: ").size()).c_str());
    return 2;
  }
  if (!account.isEmpty()) choose_account(account);

  // The main window prepares the per-user folders and creates the login dialog, the wait
  // overlay, the loading and the error dialog; the about dialog follows, hidden, and lives as
  // long as the main window.
  MainWindow window;
  new AboutDialog(&window);
  // A termination signal ends the window's tool runs and refuses new ones.
  end_cleanly_on_termination_signals(window.run_context().tools);

  if (!window.start_up()) return 0;
  const int status = QApplication::exec();
  // Left by a termination signal: the window closes as usual and keeps its state.
  if (window.isVisible()) window.close();
  return status;
}
