// One action at a time, also from the keyboard: while a slow tool runs, keys, clicks, shortcuts
// and close requests aimed at the busy window start nothing and close nothing. Focus comes
// back afterwards, a tool failure shows only once the overlay is gone, and tarnwick ended by a
// signal leaves no tool running.

#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <memory>

#include "gui_test_helpers.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/wait_overlay.h"

namespace {

// A window with one action, started by a button, a menu shortcut (F5) or directly; the action
// runs the tool under a BusyGuard, as every page does.
class action_window : public QMainWindow {
 public:
  explicit action_window(const RunContext& context) : context_(context) {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    edit = new QLineEdit(central);
    button = new QPushButton(QStringLiteral("Start"), central);
    layout->addWidget(edit);
    layout->addWidget(button);
    setCentralWidget(central);
    action = new QAction(QStringLiteral("Refresh"), this);
    action->setShortcut(Qt::Key_F5);
    addAction(action);
    connect(action, &QAction::triggered, this, &action_window::start);
    connect(button, &QPushButton::clicked, this, &action_window::start);
    resize(400, 300);
  }

  void start() {
    run_busy_steps(
        context_, {.window = this},
        {{.command = command_number::server_list_servers,
          .make = [](ArgumentString& params, ArgumentString&) { params.add_pairs(u"action"); }}});
  }

  QLineEdit* edit;
  QPushButton* button;
  QAction* action;

 private:
  const RunContext& context_;
};

}  // namespace

class tst_busy_guard : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void input_during_a_run_starts_nothing_data();
  void input_during_a_run_starts_nothing();
  void focus_returns_after_start_up_check();
  void failure_shown_after_overlay_is_gone();
  void nested_guards_keep_the_window_busy();
  void signal_ends_tarnwick_and_its_tool_data();
  void signal_ends_tarnwick_and_its_tool();

 private:
  [[nodiscard]] int runs_started() const {
    return int(read_text_file(dir_->filePath("log")).count(QStringLiteral("start ")));
  }

  QTemporaryDir home_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QWidget> owner_;  // holds the wait overlay, as the main window does
  // The tool runs kept for the whole case (as a window keeps them) and owner_'s overlay.
  RunContext context_;
};

void tst_busy_guard::initTestCase() {
  QVERIFY(home_.isValid());
  qputenv("USERPROFILE", QFile::encodeName(home_.filePath("profile")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
  QDir().mkpath(home_.filePath("profile"));
  prepare_user_folders();
  context_.tools = new ToolRuns(QCoreApplication::instance());
}

void tst_busy_guard::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  qputenv("FAKE_TOOL_DIR", dir_->path().toLocal8Bit());
  qputenv("FAKE_TOOL_DELAY", "0.6");
  qunsetenv("FAKE_TOOL_ANSWER");
  use_fake_tool();
  owner_ = std::make_unique<QWidget>();
  context_.overlay = new WaitOverlay(owner_.get());
}

void tst_busy_guard::cleanup() {
  owner_.reset();
  set_tool_path({});
  qunsetenv("FAKE_TOOL_DELAY");
  QVERIFY(tool_idle());
}

void tst_busy_guard::input_during_a_run_starts_nothing_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("input");
  for (const char* input : {"Enter x3", "Escape", "close request", "click"}) {
    QTest::newRow(qPrintable(QStringLiteral("login dialog: ") + input)) << "login" << input;
    QTest::newRow(qPrintable(QStringLiteral("covered window: ") + input)) << "window" << input;
  }
  QTest::newRow("login dialog: Enter on Abort") << "login"
                                                << "Enter on Abort";
  QTest::newRow("covered window: F5 x3") << "window"
                                         << "F5 x3";
  QTest::newRow("covered window: Space on the button") << "window"
                                                       << "Space on the button";
}

// The action is started once; while its slow run is under way the input arrives. Afterwards
// exactly one run has happened, the window is still there and its focus is back.
void tst_busy_guard::input_during_a_run_starts_nothing() {
  QFETCH(QString, target);
  QFETCH(QString, input);

  std::unique_ptr<LoginDialog> login;
  std::unique_ptr<action_window> window;
  QWidget* busy_window = nullptr;
  QWidget* focus = nullptr;         // has the focus when the action starts
  QWidget* start_button = nullptr;  // starts the action when clicked
  QWidget* other_button = nullptr;  // Abort, where there is one
  if (target == "login") {
    login = std::make_unique<LoginDialog>(context_, owner_.get());
    login->show();
    QVERIFY(QTest::qWaitForWindowActive(login.get()));
    find_control<QLineEdit>(login, "edit_usrname")->setText("demo");
    find_control<QLineEdit>(login, "edit_pass")->setText("demo");
    busy_window = login.get();
    focus = find_control<QLineEdit>(login, "edit_pass");
    start_button = find_control<QPushButton>(login, "btn_login");
    other_button = find_control<QPushButton>(login, "btn_abort");
  } else {
    window = std::make_unique<action_window>(context_);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    busy_window = window.get();
    focus = window->edit;
    start_button = window->button;
  }
  focus->setFocus();
  QVERIFY(focus->hasFocus());

  bool was_busy = false;
  bool close_refused = false;
  QTimer::singleShot(150, this, [&] {
    was_busy = BusyGuard::is_busy(busy_window);
    if (input == "Enter x3") {
      for (int i = 0; i < 3; ++i) QTest::keyClick(focus, Qt::Key_Return);
    } else if (input == "Escape") {
      QTest::keyClick(focus, Qt::Key_Escape);
    } else if (input == "close request") {
      close_refused = !busy_window->close();
    } else if (input == "click") {
      QTest::mouseClick(start_button, Qt::LeftButton);
    } else if (input == "Enter on Abort") {
      QTest::keyClick(other_button, Qt::Key_Return);
    } else if (input == "F5 x3") {
      for (int i = 0; i < 3; ++i) QTest::keyClick(busy_window, Qt::Key_F5);
    } else if (input == "Space on the button") {
      QTest::keyClick(start_button, Qt::Key_Space);
    }
  });
  if (login)
    login->log_in();
  else
    window->start();
  QVERIFY(tool_idle());

  QVERIFY(was_busy);
  if (input == "close request") QVERIFY(close_refused);
  // Whatever came during the run has been handled; nothing more may start now.
  QTest::qWait(100);
  QCOMPARE(runs_started(), 1);
  QVERIFY(!tool_busy());
  QVERIFY(busy_window->isVisible());
  QVERIFY(busy_window->isEnabled());
  QVERIFY(!BusyGuard::is_busy(busy_window));
  if (login) {
    QCOMPARE(login->result(), 0);  // neither accepted nor rejected
    // The stand-in's answer is no successful check.
    QCOMPARE(find_control<QLabel>(login, "StaticText1")->text(),
             QStringLiteral("Error: The login data could not be checked."));
  }
  QCOMPARE(QApplication::focusWidget(), focus);
}

// At start-up the version check covers the login dialog before the user has typed anything:
// afterwards the user name field has the focus again.
void tst_busy_guard::focus_returns_after_start_up_check() {
  qputenv("FAKE_TOOL_ANSWER", "No update needed.");
  qputenv("FAKE_TOOL_DELAY", "0.2");
  LoginDialog login(context_, owner_.get());
  login.set_update_check(true);
  login.show();
  QVERIFY(QTest::qWaitForWindowActive(&login));
  QTRY_VERIFY(!login.update_check());
  QTRY_VERIFY(!tool_busy() && !BusyGuard::is_busy(&login));
  QCOMPARE(runs_started(), 1);
  QCOMPARE(QApplication::focusWidget(), find_control<QLineEdit>(&login, "edit_usrname"));
}

// A tool that cannot be started is reported once the overlay has gone and the window is usable.
void tst_busy_guard::failure_shown_after_overlay_is_gone() {
  action_window window(context_);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  set_tool_path(dir_->filePath("no-such-tool"));
  bool overlay_gone = false;
  bool window_enabled = false;
  bool shown = false;
  const auto watch = when_modal<QMessageBox>([&](QMessageBox* box) {
    shown = true;
    overlay_gone = !context_.overlay->isVisible();
    window_enabled = window.isEnabled() && !BusyGuard::is_busy(&window);
    QVERIFY(box->text().contains(QStringLiteral("could not be started")));
    box->accept();
  });
  window.start();
  QVERIFY(tool_idle());
  QVERIFY(shown);
  QVERIFY(overlay_gone);
  QVERIFY(window_enabled);
}

// A loader's guard over the window and its steps' guards: the window stays busy and covered
// until the outermost guard ends; a failure of a step waits for that end too.
void tst_busy_guard::nested_guards_keep_the_window_busy() {
  action_window window(context_);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  set_tool_path(dir_->filePath("no-such-tool"));
  bool shown_while_busy = false;
  bool shown = false;
  const auto watch = when_modal<QMessageBox>([&](QMessageBox* box) {
    shown = true;
    shown_while_busy = BusyGuard::is_busy(&window);
    box->accept();
  });
  {
    BusyGuard outer(&window, context_.overlay, QStringLiteral("Loading..."));
    window.start();
    QVERIFY(tool_idle());
    QVERIFY(BusyGuard::is_busy(&window));
    QVERIFY(!window.isEnabled());
    QVERIFY(context_.overlay->isVisible());
    QTest::qWait(50);
    QVERIFY(!shown);
  }
  QVERIFY(shown);
  QVERIFY(!shown_while_busy);
  QVERIFY(window.isEnabled());
  QVERIFY(!context_.overlay->isVisible());
}

void tst_busy_guard::signal_ends_tarnwick_and_its_tool_data() {
  QTest::addColumn<int>("signal_number");
  QTest::newRow("SIGTERM") << int(SIGTERM);
  QTest::newRow("SIGINT") << int(SIGINT);
}

// The real program, with a stand-in tool beside it that hangs in the start-up version check:
// the signal ends both, the program cleanly (not killed by the signal).
void tst_busy_guard::signal_ends_tarnwick_and_its_tool() {
  QFETCH(int, signal_number);
  QTemporaryDir bin;
  QVERIFY(bin.isValid());
  const QString program = bin.filePath("tarnwick");
  QVERIFY(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath("tarnwick"), program));
  QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
  QFile tool(bin.filePath("tarncli"));
  QVERIFY(tool.open(QIODevice::WriteOnly));
  tool.write("#!/bin/sh\necho $$ > \"$TOOL_PID_FILE\"\nexec sleep 60\n");
  tool.close();
  QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString pid_file = bin.filePath("tool.pid");

  QProcess tarnwick;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TOOL_PID_FILE", pid_file);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  tarnwick.setProcessEnvironment(env);
  tarnwick.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tarnwick.start(program, {});
  QVERIFY(tarnwick.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(!read_text_file(pid_file).trimmed().isEmpty(), 15000);
  const pid_t tool_pid = read_text_file(pid_file).trimmed().toInt();
  QVERIFY(tool_pid > 0);
  QVERIFY(process_exists(tool_pid));

  QCOMPARE(::kill(pid_t(tarnwick.processId()), signal_number), 0);
  QVERIFY(tarnwick.waitForFinished(15000));
  QCOMPARE(tarnwick.exitStatus(), QProcess::NormalExit);
  QCOMPARE(tarnwick.exitCode(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!process_exists(tool_pid), 5000);
}

QTEST_MAIN(tst_busy_guard)
#include "tst_busy_guard.moc"
