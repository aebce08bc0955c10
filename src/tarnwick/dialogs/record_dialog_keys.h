#pragma once
// The record dialogs see keys before their controls: Enter saves from anywhere in the dialog
// except the Abort button (which it presses) and the open list of a drop-down box (which it
// picks from); Escape closes the dialog.

#include <functional>

class QDialog;
class QEvent;
class QObject;
class QWidget;

// For the dialog's event filter: runs `save` or closes the dialog (reject) when `event`, on its
// way to `watched`, is one of the dialog's keys. Returns whether it was, so the filter stops it.
[[nodiscard]] bool handle_dialog_key(QDialog* dialog, QObject* watched, QEvent* event,
                                     const QWidget* abort_button,
                                     const std::function<void()>& save);

// Installs the dialog as event filter of itself and of all its controls.
void watch_dialog_keys(QDialog* dialog);
