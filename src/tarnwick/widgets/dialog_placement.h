#pragma once
// Where dialogs appear, and which window is the application's main window.

class QWidget;

// The main window registers itself here while it exists; nullptr otherwise.
void set_main_window(QWidget* window);
[[nodiscard]] QWidget* main_window();

// Called when a dialog is shown: centres it on the screen when its top edge lies below the
// screen's height or its left edge beyond the screen's width (it would not be seen), otherwise
// on the main window (on the screen when there is none).
void place_dialog(QWidget* dialog);

// Brings the main window back to its normal state when it is minimised.
void restore_main_window();
