#pragma once
// One action at a time, also from the keyboard. A BusyGuard marks a window busy for as long as
// it lives: the wait overlay covers the window (with an optional message), and no key, click or
// close request reaches that window or its controls, so nothing in it can start a second action
// or close it (Enter, Escape, the title bar's close button, menu shortcuts included). Other
// windows, such as an error dialog shown during the action, work as usual.
//
// When the guard ends, the overlay goes, the window is usable again and the keyboard focus
// returns to the control of that window that had it (window->focusWidget() at the start).
// A tool failure met by run() is shown after that, so its message never sits under the overlay.
//
//   void DomainsPage::delete_dns_record() {
//     ...
//     BusyGuard busy(this);
//     const ToolResult run = busy.run(command_number::domain_dns_delete_record, params.text(),
//                                     settings_arguments().text());
//     if (!run.ok()) return;                         // shown when `busy` ends
//     if (check_api_error(run.output, true)) return;  // the error dialog, over the overlay
//     ...
//   }
//
// Guards nest: a loader may hold one over the main window while each of its steps holds another
// over the same window; the window stays busy until the outermost ends. A guard over another
// window (a dialog) moves the overlay there and back when it ends. GUI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "tarnwick/tool/tool_runner.h"

class BusyGuard {
 public:
  // Marks the window of `widget` (a page may pass itself) busy and covers it, showing `message`
  // (may be empty) on the overlay. A null widget gives a guard that does nothing.
  explicit BusyGuard(QWidget* widget, const QString& message = {});
  ~BusyGuard();
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

  // run_tool under this guard. A failed run is kept and shown (show_tool_failure) when the guard
  // ends; the caller only stops reading.
  [[nodiscard]] ToolResult run(int command, const QString& params, const QString& options,
                               const QString& input = {});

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
  QPointer<QWidget> focus_;
  QString message_;
  ToolResult failed_run_;
  bool released_ = false;
};
