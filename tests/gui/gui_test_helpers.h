#pragma once
// Small helpers shared by the GUI test suites.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Waits (from inside whatever modal loop is running) for the next modal widget of type T and
// hands it to `inspect`, which closes it; should a failed check return early, the widget is
// closed afterwards so the test does not hang. Returns at once; the check runs from timers.
template <typename T>
void when_modal(std::function<void(T*)> inspect) {
  auto timer = std::make_shared<QPointer<QTimer>>(new QTimer(qApp));
  (*timer)->setInterval(10);
  QObject::connect(*timer, &QTimer::timeout, [timer, inspect] {
    auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!widget || !widget->isVisible()) return;
    (*timer)->stop();
    (*timer)->deleteLater();
    QPointer<T> guard(widget);
    inspect(widget);
    if (guard && guard->isVisible()) guard->close();
  });
  (*timer)->start();
}

// Answers the next message box with `button`, keeping its title and text.
struct message_box_seen {
  bool shown = false;
  QString title;
  QString text;
};
inline std::shared_ptr<message_box_seen> answer_message_box(QMessageBox::StandardButton button) {
  auto seen = std::make_shared<message_box_seen>();
  when_modal<QMessageBox>([seen, button](QMessageBox* box) {
    seen->shown = true;
    seen->title = box->windowTitle();
    seen->text = box->text();
    if (QAbstractButton* b = box->button(button)) b->click();
    else box->reject();
  });
  return seen;
}
