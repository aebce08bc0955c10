#pragma once
// The record dialogs see keys before their controls: Enter saves from anywhere in the dialog
// except the Abort button (which it presses) and the open list of a drop-down box (which it
// picks from); Escape closes the dialog.

class QDialog;
class QEvent;
class QObject;
class QWidget;

enum class DialogKey { none, save, close };

// What `event`, seen by the dialog's filter on its way to `watched`, asks the dialog to do.
[[nodiscard]] DialogKey dialog_key(const QDialog* dialog, QObject* watched, QEvent* event,
                                   const QWidget* abort_button);

// Installs the dialog as event filter of itself and of all its controls.
void watch_dialog_keys(QDialog* dialog);
