#include "tarnwick/dialogs/record_dialog_keys.h"

#include <QDialog>
#include <QKeyEvent>

DialogKey dialog_key(const QDialog* dialog, QObject* watched, QEvent* event,
                     const QWidget* abort_button) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return DialogKey::none;
  const auto* widget = static_cast<const QWidget*>(watched);
  // The open list of a drop-down box is a window of its own.
  if (widget->window() != dialog) return DialogKey::none;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return widget == abort_button ? DialogKey::none : DialogKey::save;
    case Qt::Key_Escape:
      return DialogKey::close;
    default:
      return DialogKey::none;
  }
}

void watch_dialog_keys(QDialog* dialog) {
  dialog->installEventFilter(dialog);
  for (QWidget* child : dialog->findChildren<QWidget*>()) child->installEventFilter(dialog);
}
