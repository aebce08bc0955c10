#include <QApplication>
#include <QIcon>

#include "tarnwick/TForm1.h"
#include "tarnwick/Tform_about.h"
#include "tarnwick/Tform_load.h"
#include "tarnwick/Tfrm_error.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellar Tarnwick"));
  // The installed launcher and icon carry this name; the desktop matches windows to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.quellar.Tarnwick"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("example.quellar.Tarnwick")));

  // The main window prepares the per-user folders and creates the login dialog and the wait
  // overlay; the other dialogs follow, hidden, and live as long as the main window.
  TForm1 form1;
  new Tform_load(&form1);
  new Tform_about(&form1);
  new Tfrm_error(&form1);

  if (!form1.FormShow()) return 0;
  return QApplication::exec();
}
