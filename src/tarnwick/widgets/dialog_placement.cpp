/*
 * Holds one weak pointer to the main window and centres dialogs on that window or on their own
 * screen.
 */
#include "tarnwick/widgets/dialog_placement.h"

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

// The QPointer clears itself when the window is destroyed, so main_window() returns nullptr from
// then on even if nobody unregistered it.
QPointer<QWidget>& registered_main_window() {
  static QPointer<QWidget> window;
  return window;
}

void centre_on(QWidget* dialog, const QRect& area) {
  // The frame includes title bar and borders, as move() expects, so the whole window ends up
  // centred.
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(area.center());
  dialog->move(frame.topLeft());
}

}  // namespace

void set_main_window(QWidget* window) { registered_main_window() = window; }

QWidget* main_window() { return registered_main_window().data(); }

void place_dialog(QWidget* dialog) {
  QScreen* screen = dialog->screen();
  const QRect screen_area = screen ? screen->availableGeometry() : QRect();
  const QWidget* main = main_window();
  const bool off_screen =
      screen && (dialog->y() > screen_area.height() || dialog->x() > screen_area.width());
  if (off_screen || !main || main == dialog) {
    if (screen) centre_on(dialog, screen_area);
    return;
  }
  centre_on(dialog, main->frameGeometry());
}

void restore_main_window() {
  QWidget* main = main_window();
  if (main && main->isMinimized()) main->showNormal();
}
