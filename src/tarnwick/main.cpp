#include <QApplication>
#include <QIcon>

#include "tarnwick/dialogs/about_dialog.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/termination.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellar Tarnwick"));
  // The installed launcher and icon carry this name; the desktop matches windows to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.quellar.Tarnwick"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("example.quellar.Tarnwick")));
  end_cleanly_on_termination_signals();

  // The main window prepares the per-user folders and creates the login dialog and the wait
  // overlay; the other dialogs follow, hidden, and live as long as the main window.
  MainWindow window;
  new LoadingDialog(&window);
  new AboutDialog(&window);
  new ErrorDialog(&window);

  if (!window.start_up()) return 0;
  const int status = QApplication::exec();
  // Left by a termination signal: the window closes as usual and keeps its state.
  if (window.isVisible()) window.close();
  return status;
}
