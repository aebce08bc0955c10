#pragma once
// One action at a time, also from the keyboard. A BusyGuard marks a window busy for as long as
// it lives: the wait overlay covers the window (with an optional message), and no key, click or
// close request reaches that window or its controls, so nothing in it can start a second action
// or close it (Enter, Escape, the title bar's close button, menu shortcuts included). Other
// windows, such as an error dialog shown during the action, work as usual.
//
// When the guard ends, the overlay goes, the window is usable again and the keyboard focus
// returns to the control of that window that had it (window->focusWidget() at the start).
// A tool failure handed to keep_failure is shown after that, so its message never sits under
// the overlay. Loads and actions hold their guard for as long as their steps run (see
// run_busy_steps); the event loop runs on meanwhile, the guard keeps the window out of reach.
//
// Guards nest: a guard over a window already held busy keeps it busy until the outer one ends
// too. A guard over another window (a dialog) moves the overlay there and back when it ends.
// GUI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "tarnwick/tool/tool_result.h"
#include "tarnwick/widgets/wait_overlay.h"

class BusyGuard {
 public:
  // Marks the window of `widget` (a page may pass itself) busy and covers it with `overlay`,
  // showing `message` (may be empty); without an overlay the window is only disabled. A null
  // widget gives a guard that does nothing.
  BusyGuard(QWidget* widget, WaitOverlay* overlay, const QString& message = {});
  ~BusyGuard();
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

  // Keeps a failed run to be shown (show_tool_failure) when the guard ends; the first one kept
  // wins.
  void keep_failure(const ToolResult& run);

  // Ends the guard now, as its destructor would (the overlay goes, focus returns, a kept
  // failure is shown); the destructor then does nothing. For actions that go on to ask the
  // user something once the tool has answered.
  void release();

  // The window held busy.
  [[nodiscard]] QWidget* window() const { return window_; }

  // Whether a guard holds `window` busy now.
  [[nodiscard]] static bool is_busy(const QWidget* window);

 private:
  QPointer<QWidget> window_;
  QPointer<WaitOverlay> overlay_;
  QPointer<QWidget> focus_;
  QString message_;
  ToolResult failed_run_;
  bool released_ = false;
};

// Shows tool_failure_message in a modal error box over `parent` (the active window when null).
// Does nothing when there is nothing to tell. Call it only after the wait overlay is gone.
void show_tool_failure(QWidget* parent, const ToolResult& run);
