/*
 * Sorts the events that reach a dialog's event filter: key presses inside the dialog's own window
 * may save or close it, and the rest pass through untouched.
 */
#include "tarnwick/dialogs/record_dialog_keys.h"

#include <QDialog>
#include <QKeyEvent>

bool handle_dialog_key(QDialog* dialog, QObject* watched, QEvent* event,
                       const QWidget* abort_button, const std::function<void()>& save) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  const auto* widget = static_cast<const QWidget*>(watched);
  // The open list of a drop-down box is a window of its own.
  if (widget->window() != dialog) return false;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (widget == abort_button) return false;  // the button presses itself
      save();
      // Also true when save declined to run, so the control does not receive the Enter instead.
      return true;
    case Qt::Key_Escape:
      dialog->reject();
      return true;
    default:
      return false;
  }
}

void watch_dialog_keys(QDialog* dialog) {
  dialog->installEventFilter(dialog);
  // The search is recursive and so reaches controls inside group boxes.
  for (QWidget* child : dialog->findChildren<QWidget*>()) child->installEventFilter(dialog);
}
