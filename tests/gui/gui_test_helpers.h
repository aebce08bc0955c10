#pragma once
// Small helpers shared by the GUI test suites.

#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <memory>

#include "common/ini_file.h"
#include "find_control.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/user_folders.h"

// The text of a file; empty when it cannot be read.
[[nodiscard]] inline QString read_text_file(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Runs `start` (starting a sandbox or an account, which throw when they cannot); the reason it
// threw, empty when it did not. Suites check it with QVERIFY2(failed.isEmpty(), ...).
template <typename Start>
[[nodiscard]] QString failure_of(Start&& start) {
  try {
    start();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// One value of the settings file that tarnwick and tarncli read (config_path()); empty when the
// file or the key is missing.
[[nodiscard]] inline QString setting(const char* section, const char* key) {
  ini_file settings;
  settings.load(config_path().toStdString());
  return QString::fromStdString(settings.get(section, key));
}

// Whether a process with this id exists (a child that was reaped does not).
[[nodiscard]] inline bool process_exists(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Watches (from inside whatever modal loop is running) for the next modal widget of type T for
// which `ready` holds and hands it to `inspect`, which closes it; should a failed check return
// early, the widget is closed afterwards so the test does not hang. The watch ends with the
// returned timer, so a watch that saw nothing cannot catch a later test's widget.
template <typename T>
[[nodiscard]] std::unique_ptr<QTimer> when_modal(
    std::function<void(T*)> inspect, std::function<bool(T*)> ready = [](T*) { return true; }) {
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, [t, inspect, ready] {
    auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!widget || !widget->isVisible() || !ready(widget)) return;
    t->stop();
    QPointer<T> guard(widget);
    inspect(widget);
    if (guard && guard->isVisible()) guard->close();
  });
  t->start();
  return timer;
}

// Answers the next message box with `button`, keeping its title and text. The watch lasts as
// long as the returned object.
struct message_box_seen {
  bool shown = false;
  QString title;
  QString text;
  std::unique_ptr<QTimer> watch;
};
[[nodiscard]] inline std::unique_ptr<message_box_seen> answer_message_box(
    QMessageBox::StandardButton button) {
  auto seen = std::make_unique<message_box_seen>();
  message_box_seen* s = seen.get();
  seen->watch = when_modal<QMessageBox>([s, button](QMessageBox* box) {
    s->shown = true;
    s->title = box->windowTitle();
    s->text = box->text();
    if (QAbstractButton* b = box->button(button))
      b->click();
    else
      box->reject();
  });
  return seen;
}

// Makes tarnwick start the stand-in tool (fake_tool.sh): single runs directly, sessions through
// the session stand-in, which runs it once per request.
inline void use_fake_tool() {
  qputenv("SESSION_TOOL_PROGRAM", FAKE_TOOL);
  set_tool_path(QStringLiteral(SESSION_TOOL));
}

// Whether a load, an action or a single run of any window's tool runs is under way: the tool
// runs of every window (a main window's own) and those a test keeps beside the application.
[[nodiscard]] inline bool tool_busy() {
  QList<ToolRuns*> all = QCoreApplication::instance()->findChildren<ToolRuns*>();
  for (QWidget* window : QApplication::topLevelWidgets()) all += window->findChildren<ToolRuns*>();
  return std::any_of(all.begin(), all.end(), [](const ToolRuns* runs) { return runs->busy(); });
}

// Serves events until no load, action or single run is under way (their end handled, whatever
// it showed answered); false when that takes longer than `ms`.
[[nodiscard]] inline bool tool_idle(int ms = 60000) {
  return QTest::qWaitFor([] { return !tool_busy(); }, ms);
}
