#include "tarnwick/widgets/busy_guard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMessageBox>
#include <algorithm>
#include <vector>

#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/wait_overlay.h"

namespace {

// The guards alive now, innermost last.
std::vector<BusyGuard*> guards;

bool window_is_busy(const QWidget* window) {
  return window && std::any_of(guards.begin(), guards.end(),
                               [window](const BusyGuard* g) { return g->window() == window; });
}

// The nearest widget an object belongs to: itself, or for an action its parent widget.
QWidget* owning_widget(QObject* object) {
  for (QObject* o = object; o; o = o->parent())
    if (o->isWidgetType()) return static_cast<QWidget*>(o);
  return nullptr;
}

// Whether the widget lies in a busy window, also through the menus and pop-ups it opened.
bool in_busy_window(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (window_is_busy(w->window())) return true;
    // A pop-up (menu, list of a combo box) belongs to the window that opened it; any other
    // window (a dialog shown during the action) is a window of its own.
    if (w->isWindow() && !(w->windowType() == Qt::Popup)) return false;
  }
  return false;
}

// Swallows input and close requests meant for busy windows. Installed on the application once,
// so it sees events before any control or dialog of the window does.
class BusyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (guards.empty()) return false;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::ContextMenu:
        if (!watched->isWidgetType()) return false;
        return in_busy_window(static_cast<QWidget*>(watched));
      case QEvent::Shortcut: {
        // Shortcuts of actions and buttons: refused while their window or the window the user
        // works in is busy.
        const QWidget* active = QApplication::activeWindow();
        return window_is_busy(active) || in_busy_window(owning_widget(watched));
      }
      case QEvent::Close:
        if (!watched->isWidgetType() || !window_is_busy(static_cast<QWidget*>(watched)))
          return false;
        event->ignore();
        return true;
      default:
        return false;
    }
  }
};

void install_filter() {
  static QPointer<BusyFilter> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new BusyFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

void cover(WaitOverlay* overlay, QWidget* window, const QString& message) {
  if (overlay) {
    overlay->cover(window, message);
    return;
  }
  window->setEnabled(false);
}

void uncover(WaitOverlay* overlay, QWidget* window) {
  if (overlay) {
    overlay->uncover(window);
    return;
  }
  window->setEnabled(true);
  restore_main_window();
}

}  // namespace

BusyGuard::BusyGuard(QWidget* window, WaitOverlay* overlay, const QString& message)
    : window_(window), overlay_(overlay), message_(message) {
  if (!window) {
    released_ = true;
    return;
  }
  install_filter();
  // Taken before the window is disabled, which moves the focus away.
  focus_ = window->focusWidget();
  guards.push_back(this);
  cover(overlay_, window, message);
}

BusyGuard::~BusyGuard() { release(); }

void BusyGuard::keep_failure(const ToolResult& run) {
  if (!run.ok() && failed_run_.ok()) failed_run_ = run;
}

bool BusyGuard::is_busy(const QWidget* window) { return window_is_busy(window); }

void BusyGuard::release() {
  if (released_) return;
  released_ = true;
  std::erase(guards, this);
  if (window_ && !window_is_busy(window_)) {
    uncover(overlay_, window_);
    if (focus_ && focus_->window() == window_ && focus_->isEnabled() && focus_->isVisible())
      focus_->setFocus(Qt::OtherFocusReason);
  }
  // The overlay goes back to the innermost window still busy.
  if (!guards.empty()) {
    const BusyGuard* inner = guards.back();
    WaitOverlay* overlay = inner->overlay_;
    if (inner->window_ && overlay && overlay->covered() != inner->window_)
      cover(overlay, inner->window_, inner->message_);
  }
  if (failed_run_.ok()) return;
  // Under an outer guard of the same window the failure waits for that guard's end, so it is
  // still shown only once the overlay is gone.
  const auto outer = std::find_if(guards.rbegin(), guards.rend(),
                                  [this](const BusyGuard* g) { return g->window_ == window_; });
  if (outer != guards.rend()) {
    if ((*outer)->failed_run_.ok()) (*outer)->failed_run_ = failed_run_;
    return;
  }
  show_tool_failure(window_, failed_run_);
}

void show_tool_failure(QWidget* parent, const ToolResult& run) {
  const QString message = tool_failure_message(run);
  if (message.isEmpty()) return;
  if (!parent) parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  QMessageBox::critical(parent, QStringLiteral("Error"), message);
}
