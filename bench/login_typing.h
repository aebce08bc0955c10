#pragma once
// The login typed into a window's login dialog, for the benchmarks that time a login from Enter.

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/tool/single_run.h"

// Once the login dialog of `window` shows and its update check has answered (no run under
// way), types `account` as name and password with the sandbox's endpoint and presses Enter;
// `at_enter` runs just before the key (where a benchmark starts its clock). A dialog without
// its fields ends the benchmark through `fail`. The typing is watched while the returned timer
// lives.
[[nodiscard]] inline std::unique_ptr<QTimer> type_login(MainWindow& window, const QString& account,
                                                        void (*fail)(const char*),
                                                        const std::function<void()>& at_enter) {
  auto typing = std::make_unique<QTimer>();
  QTimer* timer = typing.get();
  timer->setInterval(1);
  QObject::connect(timer, &QTimer::timeout, [&window, timer, account, fail, at_enter] {
    auto* dialog = window.findChild<LoginDialog*>();
    if (dialog == nullptr || !dialog->isVisible() || dialog->update_check() ||
        window.run_context().tools->busy())
      return;
    timer->stop();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edit_usrname"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("edit_pass"));
    auto* server = dialog->findChild<QComboBox*>(QStringLiteral("cb_apisrv"));
    if (name == nullptr || password == nullptr || server == nullptr)
      fail("the login dialog lacks a field");
    name->setText(account);
    password->setText(account);
    server->setCurrentText(QStringLiteral("Sandbox"));
    password->setFocus();
    at_enter();
    QTest::keyClick(password, Qt::Key_Return);
  });
  timer->start();
  return typing;
}
