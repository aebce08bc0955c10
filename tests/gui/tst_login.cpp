// The login dialog and the start-up handshake against the provider sandbox, with the real
// tarncli: checking and storing the login data, refusals, the update question, the keys.

#include <sys/stat.h>

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "common/command_table.h"
#include "common/ini_file.h"
#include "common/protect.h"
#include "demo_window.h"
#include "gui_test_helpers.h"
#include "support/run_tool.h"
#include "support/sandbox.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/open_address.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/link_label.h"
#include "tarnwick/widgets/wait_overlay.h"

class tst_login : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void success_stores_data_that_tarncli_uses();
  void refused_login_shows_message_and_code_link();
  void incomplete_or_unsendable_data_runs_nothing_data();
  void incomplete_or_unsendable_data_runs_nothing();
  void answer_without_result_is_a_failure_data();
  void answer_without_result_is_a_failure();
  void update_check_data();
  void update_check();
  void accepted_update_hands_over_to_tarncli();
  void enter_on_a_link_opens_it();
  void escape_and_abort_close_data();
  void escape_and_abort_close();
  void start_up_handshake_data();
  void start_up_handshake();
  void accounts_are_offered_created_and_switched();
  void the_login_check_and_the_loads_share_a_session();
  void a_password_the_keyring_cannot_give_is_said();
  void a_reload_without_the_keyring_password_opens_the_login_dialog();

 private:
  // Opens the dialog with the given data typed in.
  void open_with(const QString& name, const QString& password, const QString& server);

  std::unique_ptr<sandbox_process> sandbox_;
  QTemporaryDir home_;
  std::unique_ptr<LoginDialog> login_;
  // The dialog's tool runs, kept for the whole case as a window keeps them; no overlay.
  RunContext context_;
  QStringList opened_;
};

void tst_login::initTestCase() {
  // Before anything reads the endpoint settings; tarncli inherits all of these.
  qputenv("TARNWICK_SETUP_MARK", QFile::encodeName(home_.filePath("setup-ran")));
  const QString failed = start_sandbox_profile(sandbox_, home_);
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
  set_address_opener([this](const QString& a) { opened_ << a; });
}

void tst_login::cleanupTestCase() {
  set_address_opener({});
  stop_sandbox(sandbox_);
}

void tst_login::init() {
  sandbox_->reset();
  opened_.clear();
  // Every case starts without stored accounts.
  QDir(home_.filePath("profile/.config/tarnwick")).removeRecursively();
  choose_account({});
  prepare_user_folders();
  QFile::remove(config_path());
  if (!context_.tools) context_.tools = new ToolRuns(QCoreApplication::instance());
  login_ = std::make_unique<LoginDialog>(context_);
}

void tst_login::cleanup() {
  login_.reset();
  use_real_tool();
}

void tst_login::open_with(const QString& name, const QString& password, const QString& server) {
  login_->show();
  QVERIFY(QTest::qWaitForWindowExposed(login_.get()));
  find_control<QLineEdit>(login_, "edit_usrname")->setText(name);
  find_control<QLineEdit>(login_, "edit_pass")->setText(password);
  QComboBox* server_box = find_control<QComboBox>(login_, "cb_apisrv");
  server_box->setCurrentIndex(server_box->findText(server));
}

void tst_login::success_stores_data_that_tarncli_uses() {
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);
  open_with("demo", "demo", "Sandbox");
  QLineEdit* password_edit = find_control<QLineEdit>(login_, "edit_pass");
  QTest::keyClick(password_edit, Qt::Key_Return);
  QVERIFY(tool_idle());

  QCOMPARE(succeeded.count(), 1);
  QVERIFY(!login_->isVisible());
  QCOMPARE(login_->result(), int(QDialog::Accepted));
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(),
           QStringLiteral("Connection successful!"));

  // The check went to the sandbox with the password typed.
  const std::vector<sandbox_call> calls = sandbox_->calls();
  QCOMPARE(calls.size(), size_t(1));
  QCOMPARE(calls[0].method, std::string("debug.check_auth"));
  QCOMPARE(calls[0].params.at(1), (std::pair<std::string, std::string>("password", "demo")));

  QCOMPARE(setting("login", "name"), QStringLiteral("demo"));
  QCOMPARE(setting("login", "serv"), QStringLiteral("Sandbox"));
  const QString stored = setting("login", "pass");
  QVERIFY2(stored.startsWith("fk1:"), qPrintable(stored));
  QCOMPARE(unprotect_password(stored.toStdString()), std::string("demo"));
  struct stat st {};
  QCOMPARE(::stat(QFile::encodeName(config_path()).constData(), &st), 0);
  QCOMPARE(st.st_mode & 0777, 0600u);

  // tarncli reads the stored data and logs in with them.
  const tool_result listed = run_program(
      {tarncli_path(), "server.list_servers", "", settings_arguments().text().toStdString()});
  QVERIFY2(listed.out.find("Connection successful!") != std::string::npos, listed.out.c_str());
  QVERIFY2(listed.out.find("error: ") == std::string::npos, listed.out.c_str());

  // The next showing reads the stored data back into the fields.
  login_->show();
  QCOMPARE(find_control<QLineEdit>(login_, "edit_usrname")->text(), QStringLiteral("demo"));
  QCOMPARE(password_edit->text(), QStringLiteral("demo"));
  QCOMPARE(find_control<QComboBox>(login_, "cb_apisrv")->currentText(), QStringLiteral("Sandbox"));
}

void tst_login::refused_login_shows_message_and_code_link() {
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);
  open_with("demo", "wrong", "Sandbox");
  QPushButton* login_button = find_control<QPushButton>(login_, "btn_login");
  login_button->click();
  QVERIFY(tool_idle());

  QVERIFY(login_->isVisible());
  QVERIFY(login_->isEnabled());
  QCOMPARE(succeeded.count(), 0);
  QCOMPARE(
      find_control<QLabel>(login_, "StaticText1")->text(),
      QStringLiteral("Error: Authentication failed: Invalid user data, please check your data!"));
  // A screen reader hears the message itself, not a fixed word.
  QAccessibleInterface* status =
      QAccessible::queryAccessibleInterface(find_control<QLabel>(login_, "StaticText1"));
  QVERIFY(status);
  QCOMPARE(status->text(QAccessible::Name), find_control<QLabel>(login_, "StaticText1")->text());
  LinkLabel* code_link = find_control<LinkLabel>(login_, "lbl_codelink");
  QVERIFY(code_link->isVisible());
  QCOMPARE(code_link->text(), QStringLiteral("Code: 10033"));
  QCOMPARE(code_link->toolTip(), api_doc_page() + "#Authentication_Errors");
  QTest::mouseClick(code_link, Qt::LeftButton);
  QTest::mouseClick(find_control<LinkLabel>(login_, "lbl_helplink"), Qt::LeftButton);
  QCOMPARE(opened_,
           (QStringList{api_doc_page() + "#Authentication_Errors", manual_page() + "#Login"}));
  QVERIFY(setting("login", "name").isEmpty());
  QVERIFY(setting("login", "pass").isEmpty());

  // A later failure without a code does not keep the old code beside its message.
  QComboBox* server_box = find_control<QComboBox>(login_, "cb_apisrv");
  server_box->setCurrentIndex(server_box->findText("Livesystem"));
  sandbox_->set_switch("http500", "1");
  login_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(),
           QStringLiteral("Error: Unable to connect to the server!"));
  QVERIFY(!code_link->isVisible());
}

void tst_login::incomplete_or_unsendable_data_runs_nothing_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("message");
  const QString incomplete = "Login data incomplete, please check your data.";
  QTest::newRow("empty password") << "demo"
                                  << "" << incomplete;
  QTest::newRow("empty user name") << ""
                                   << "demo" << incomplete;
  QTest::newRow("both empty") << ""
                              << "" << incomplete;
  QTest::newRow("user name that would end its value")
      << "de';mo"
      << "demo" << value_refused_message("Username");
  QTest::newRow("user name with a double quote") << "de\"mo"
                                                 << "demo" << value_refused_message("Username");
}

void tst_login::incomplete_or_unsendable_data_runs_nothing() {
  QFETCH(QString, name);
  QFETCH(QString, password);
  QFETCH(QString, message);
  QTemporaryDir tool_dir;
  qputenv("FAKE_TOOL_DIR", tool_dir.path().toLocal8Bit());
  use_fake_tool();

  open_with(name, password, "Sandbox");
  QLineEdit* user_name_edit = find_control<QLineEdit>(login_, "edit_usrname");
  QTest::keyClick(user_name_edit, Qt::Key_Enter);
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(), message);
  QVERIFY(login_->isVisible());
  QCOMPARE(user_name_edit->text(), name);
  QVERIFY2(!QFile::exists(tool_dir.filePath("log")), "the tool was run");
}

// A tool that answers neither success nor a failure line: the login is not taken as checked.
// The stand-in also shows how the dialog hands the password over.
// The check goes to the tool session with the password in its parameter string (over the
// session's pipe); a password that string cannot carry goes to a single run's standard input.
// Either way, an answer that says neither success nor an error is a failed check.
void tst_login::answer_without_result_is_a_failure_data() {
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("params");  // what the tool got as its parameter string
  QTest::addColumn<QByteArray>("input");
  QTest::newRow("on the session") << "pass word"
                                  << "'name'=>'demo'; 'serv'=>'Sandbox'; 'pass'=>'pass word';"
                                  << QByteArray();
  QTest::newRow("an apostrophe before a semicolon: a single run")
      << "pass';word"
      << "'name' => 'demo'; 'serv' => 'Sandbox';" << QByteArray("pass';word\r\n");
  QTest::newRow("a key of the call in apostrophes: a single run")
      << "x'name'y"
      << "'name' => 'demo'; 'serv' => 'Sandbox';" << QByteArray("x'name'y\r\n");
}

void tst_login::answer_without_result_is_a_failure() {
  QFETCH(QString, password);
  QFETCH(QString, params);
  QFETCH(QByteArray, input);
  QTemporaryDir tool_dir;
  qputenv("FAKE_TOOL_DIR", tool_dir.path().toLocal8Bit());
  use_fake_tool();
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);

  open_with("demo", password, "Sandbox");
  find_control<QPushButton>(login_, "btn_login")->click();
  QVERIFY(tool_idle());
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(),
           QStringLiteral("Error: The login data could not be checked."));
  QVERIFY(login_->isVisible());
  QCOMPARE(succeeded.count(), 0);
  QVERIFY(setting("login", "name").isEmpty());

  const QString run = tool_dir.filePath(params);
  QFile args(run + ".args");
  QVERIFY(args.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(args.readAll()),
           "3\ncheck_auth\n" + params + "\n" + settings_arguments().text() + "\n");
  QFile stdin_file(run + ".stdin");
  QVERIFY(stdin_file.open(QIODevice::ReadOnly));
  QCOMPARE(stdin_file.readAll(), input);
  // The session got it as a request (never on the session's own command line) exactly when the
  // single run did not.
  QFile sessions(tool_dir.filePath("sessions"));
  const QByteArray requests =
      sessions.open(QIODevice::ReadOnly) ? sessions.readAll() : QByteArray();
  QCOMPARE(requests.contains("request " + params.toUtf8()), input.isEmpty());
}

void tst_login::update_check_data() {
  QTest::addColumn<QString>("switch_name");
  QTest::addColumn<QString>("switch_value");
  QTest::addColumn<bool>("question");
  QTest::addColumn<QString>("status");
  QTest::newRow("current version: no question") << ""
                                                << "" << false << "";
  QTest::newRow("newer version published: question") << "version"
                                                     << "0.6.10_20130101" << true << "";
  QTest::newRow("download server down: error, no question")
      << "download_down"
      << "1" << false << "Error: Connection failed!";
}

// The check runs once, at the first showing after the main window marked the dialog, with the
// settings file named like every other run (without it the tool would always ask to update).
void tst_login::update_check() {
  QFETCH(QString, switch_name);
  QFETCH(QString, switch_value);
  QFETCH(bool, question);
  QFETCH(QString, status);
  if (!switch_name.isEmpty())
    sandbox_->set_switch(switch_name.toStdString(), switch_value.toStdString());
  QSignalSpy update_started(login_.get(), &LoginDialog::update_started);

  const auto box = answer_message_box(QMessageBox::No);
  login_->set_update_check(true);
  login_->show();
  QTRY_VERIFY(!login_->update_check());
  QTRY_VERIFY(!tool_busy() && login_->isEnabled());

  QCOMPARE(box->shown, question);
  if (question) {
    QCOMPARE(box->title, QStringLiteral("Update"));
    QCOMPARE(box->text,
             QStringLiteral("A new version of Quellar Tarnwick is available. Would you like to "
                            "update now?\r\nNote: You can access the API server only with the "
                            "latest program version!"));
  }
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(), status);
  QCOMPARE(update_started.count(), 0);
  QVERIFY(login_->isVisible());
  QVERIFY(!context_.overlay || !context_.overlay->isVisible());

  // Not asked again while the program runs.
  login_->hide();
  const auto again = answer_message_box(QMessageBox::No);
  login_->show();
  login_->activateWindow();
  QTest::qWait(200);
  QVERIFY(!again->shown);
  QVERIFY(!tool_busy());
}

void tst_login::accepted_update_hands_over_to_tarncli() {
  sandbox_->set_switch("version", "0.7_20130101");
  QSignalSpy update_started(login_.get(), &LoginDialog::update_started);
  const auto box = answer_message_box(QMessageBox::Yes);
  login_->set_update_check(true);
  login_->show();
  QTRY_VERIFY(box->shown);
  QTRY_COMPARE(update_started.count(), 1);
  QVERIFY(!login_->isVisible());
  // The tool found the settings file, downloaded and verified the setup, and started it.
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home_.filePath("setup-ran")), 20000);
}

// Enter on the focused "Help" link opens the manual instead of logging in.
void tst_login::enter_on_a_link_opens_it() {
  open_with("demo", "demo", "Sandbox");
  LinkLabel* help_link = find_control<LinkLabel>(login_, "lbl_helplink");
  help_link->setFocus();
  QTest::keyClick(help_link, Qt::Key_Return);
  QCOMPARE(opened_, QStringList{manual_page() + "#Login"});
  QVERIFY(login_->isVisible());
  QVERIFY(sandbox_->calls().empty());
}

void tst_login::escape_and_abort_close_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");
  QTest::newRow("Escape in the user name") << "edit_usrname" << int(Qt::Key_Escape);
  QTest::newRow("Escape on the login button") << "btn_login" << int(Qt::Key_Escape);
  QTest::newRow("Enter on the abort button") << "btn_abort" << int(Qt::Key_Return);
}

void tst_login::escape_and_abort_close() {
  QFETCH(QString, control);
  QFETCH(int, key);
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);
  open_with("demo", "demo", "Sandbox");
  auto* widget = login_->findChild<QWidget*>(control);
  QVERIFY(widget);
  QTest::keyClick(widget, Qt::Key(key));
  QVERIFY(!login_->isVisible());
  QCOMPARE(login_->result(), int(QDialog::Rejected));
  QCOMPARE(succeeded.count(), 0);
  QVERIFY(sandbox_->calls().empty());
}

void tst_login::start_up_handshake_data() {
  QTest::addColumn<bool>("log_in");
  QTest::newRow("login succeeds: window shown") << true;
  QTest::newRow("login cancelled: program ends") << false;
}

void tst_login::start_up_handshake() {
  QFETCH(bool, log_in);
  login_.reset();
  MainWindow form;
  bool dialog_seen = false;
  const auto watch = when_modal<LoginDialog>(
      [&](LoginDialog* dialog) {
        dialog_seen = true;
        QVERIFY(!form.isVisible());
        // No update offered, no error.
        QVERIFY(find_control<QLabel>(dialog, "StaticText1")->text().isEmpty());
        if (!log_in) {
          QTest::keyClick(find_control<QLineEdit>(dialog, "edit_usrname"), Qt::Key_Escape);
          return;
        }
        find_control<QLineEdit>(dialog, "edit_usrname")->setText("demo");
        find_control<QLineEdit>(dialog, "edit_pass")->setText("demo");
        QComboBox* server_box = find_control<QComboBox>(dialog, "cb_apisrv");
        server_box->setCurrentIndex(server_box->findText("Sandbox"));
        find_control<QPushButton>(dialog, "btn_login")->click();
        QVERIFY(tool_idle());
      },
      // Once the update check of the first showing has run.
      [](LoginDialog* dialog) {
        return !dialog->update_check() && dialog->isEnabled() && !tool_busy();
      });

  const bool shown = form.start_up();
  QVERIFY(dialog_seen);
  QCOMPARE(shown, log_in);
  QCOMPARE(form.isVisible(), log_in);
  QVERIFY(!form.first_show());
  if (log_in) {
    QVERIFY(form.reload_pending());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(!form.reload_pending());  // the first paint starts the complete reload
    QVERIFY(tool_idle());
    // A start without saved window settings opens 800 x 600.
    QCOMPARE(form.size(), QSize(800, 600));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tarnwick \u2014 demo on Sandbox"));
    form.close();
  }
  // Closing (also after a cancelled login) saves the window state.
  QCOMPARE(setting("window", "wstate"), QStringLiteral("wsNormal"));
  QCOMPARE(setting("window", "wwidth"), QStringLiteral("800"));
  QCOMPARE(setting("window", "wheight"), QStringLiteral("600"));
  QVERIFY(!setting("window", "wleft").isEmpty());
  QVERIFY(!setting("window", "wtop").isEmpty());
}

// The login check goes to the tool session that checked the version, and the loads after it use
// the same child. A later login (a change of the login data) ends that child: the new login is
// checked on a child of its own, which the loads after it share again.
void tst_login::the_login_check_and_the_loads_share_a_session() {
  ToolSession* session = &context_.tools->session();
  const auto load = [this, session] {
    QString output;
    session->send({command_number::server_list_servers, {}, settings_arguments().text()},
                  settings_arguments().text(), this, [&output](quint64, const ToolResult& result) {
                    output = result.output.lines().join(u'\n');
                  });
    return QTest::qWaitFor([&output] { return !output.isEmpty(); }, 60000) ? output : QString();
  };
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);
  login_->set_update_check(true);
  open_with("demo", "demo", "Sandbox");
  QVERIFY(tool_idle());
  const qint64 checked_version = session->child_pid();
  QVERIFY(checked_version > 0);
  find_control<QPushButton>(login_, "btn_login")->click();
  QVERIFY(tool_idle());
  QCOMPARE(succeeded.count(), 1);
  QCOMPARE(session->child_pid(), checked_version);
  QVERIFY(load().contains(QStringLiteral("server list")));
  QCOMPARE(session->child_pid(), checked_version);
  // One login check for the check and the load: the load found it passed.
  std::vector<std::string> methods;
  for (const sandbox_call& call : sandbox_->calls()) methods.push_back(call.method);
  QCOMPARE(methods, (std::vector<std::string>{"debug.check_auth", "server.list_servers"}));

  open_with("demo", "demo", "Sandbox");
  find_control<QPushButton>(login_, "btn_login")->click();
  QVERIFY(tool_idle());
  QCOMPARE(succeeded.count(), 2);
  const qint64 changed = session->child_pid();
  QVERIFY(changed > 0);
  QVERIFY(changed != checked_version);
  QTRY_VERIFY(!process_exists(pid_t(checked_version)));
  QVERIFY(load().contains(QStringLiteral("server list")));
  QCOMPARE(session->child_pid(), changed);
}

void tst_login::accounts_are_offered_created_and_switched() {
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);
  const QString folder = home_.filePath("profile/.config/tarnwick/");
  const std::string sealed = protect_password("demo");
  {
    QFile file(config_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[login]\r\nname=demo\r\npass=" + QByteArray::fromStdString(sealed) +
               "\r\nserv=Sandbox\r\n");
  }
  const auto items = [](QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  };
  const auto log_in_with = [&](const QString& name, const QString& password) {
    find_control<QLineEdit>(login_, "edit_usrname")->setText(name);
    find_control<QLineEdit>(login_, "edit_pass")->setText(password);
    find_control<QPushButton>(login_, "btn_login")->click();
    QVERIFY(tool_idle());
  };

  login_->show();
  QVERIFY(QTest::qWaitForWindowExposed(login_.get()));
  QComboBox* accounts = find_control<QComboBox>(login_, "cb_account");
  QCOMPARE(accounts->accessibleName(), QStringLiteral("Account"));
  QCOMPARE(items(accounts), (QStringList{"demo on Sandbox", "New account\u2026"}));
  QCOMPARE(accounts->currentIndex(), 0);
  QCOMPARE(find_control<QLineEdit>(login_, "edit_pass")->text(), QStringLiteral("demo"));
  // Without a session bus the dialog says where the password goes.
  QCOMPARE(find_control<QLabel>(login_, "lbl_note")->text(),
           QStringLiteral(
               "No desktop keyring can be reached: the password is sealed in the settings file."));

  // A new account: the fields are emptied, the login gets a settings file of its own.
  accounts->setCurrentIndex(1);
  QVERIFY(find_control<QLineEdit>(login_, "edit_usrname")->text().isEmpty());
  QVERIFY(find_control<QLineEdit>(login_, "edit_pass")->text().isEmpty());
  QComboBox* servers = find_control<QComboBox>(login_, "cb_apisrv");
  servers->setCurrentIndex(servers->findText("Sandbox"));
  log_in_with("empty", "empty");
  QCOMPARE(succeeded.count(), 1);
  QCOMPARE(current_account(), QStringLiteral("empty"));
  QCOMPARE(config_path(), folder + "accounts/empty.ini");
  QCOMPARE(setting("login", "name"), QStringLiteral("empty"));
  QVERIFY(setting("login", "pass").startsWith("fk1:"));
  QVERIFY(settings_arguments().text().contains(folder + "accounts/empty.ini"));
  // The default account is as it was.
  ini_file first;
  first.load((folder + "config.ini").toStdString());
  QCOMPARE(first.get("login", "pass"), sealed);

  // The next showing offers both, the current one chosen; choosing the other switches back
  // without retyping.
  login_->show();
  QCOMPARE(items(accounts),
           (QStringList{"demo on Sandbox", "empty on Sandbox", "New account\u2026"}));
  QCOMPARE(accounts->currentIndex(), 1);
  QCOMPARE(find_control<QLineEdit>(login_, "edit_usrname")->text(), QStringLiteral("empty"));
  accounts->setCurrentIndex(0);
  QCOMPARE(find_control<QLineEdit>(login_, "edit_usrname")->text(), QStringLiteral("demo"));
  QCOMPARE(find_control<QLineEdit>(login_, "edit_pass")->text(), QStringLiteral("demo"));
  sandbox_->clear_calls();
  find_control<QPushButton>(login_, "btn_login")->click();
  QVERIFY(tool_idle());
  QCOMPARE(succeeded.count(), 2);
  QCOMPARE(sandbox_->calls().at(0).params.at(1),
           (std::pair<std::string, std::string>("password", "demo")));
  QCOMPARE(current_account(), QStringLiteral("default"));
  QCOMPARE(config_path(), folder + "config.ini");
  QFile remembered(folder + "tarnwick.ini");
  QVERIFY(remembered.open(QIODevice::ReadOnly));
  QVERIFY(remembered.readAll().contains("current=default"));
}

// The settings say the password is in the keyring, but no session bus is there (these tests run
// without one): the dialog says so and leaves the password empty; tarncli refuses to send.
void tst_login::a_password_the_keyring_cannot_give_is_said() {
  {
    QFile file(config_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[login]\r\nname=demo\r\npass=keyring:\r\nserv=Sandbox\r\n");
  }
  login_->show();
  QVERIFY(QTest::qWaitForWindowExposed(login_.get()));
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(),
           QStringLiteral("Error: The stored password is in the desktop keyring, which cannot be "
                          "reached: no session bus"));
  QVERIFY(find_control<QLineEdit>(login_, "edit_pass")->text().isEmpty());
  QCOMPARE(find_control<QLineEdit>(login_, "edit_usrname")->text(), QStringLiteral("demo"));
  const tool_result listed = run_program(
      {tarncli_path(), "server.list_servers", "", settings_arguments().text().toStdString()});
  QCOMPARE(listed.exit_status, 1);
  QVERIFY(sandbox_->calls().empty());
}

void tst_login::a_reload_without_the_keyring_password_opens_the_login_dialog() {
  login_.reset();
  {
    QFile file(config_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[login]\r\nname=demo\r\npass=keyring:\r\nserv=Sandbox\r\n");
  }
  MainWindow form;
  form.set_first_show(false);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The login dialog opens by itself and says why.
  QString said;
  const auto login_watch = when_modal<LoginDialog>(
      [&](LoginDialog* dialog) { said = find_control<QLabel>(dialog, "StaticText1")->text(); },
      [](LoginDialog* dialog) { return dialog->isEnabled() && !tool_busy(); });
  form.set_reload_pending(true);
  form.refresh_all();
  QTRY_VERIFY_WITH_TIMEOUT(!said.isEmpty(), 30000);
  QCOMPARE(said, QStringLiteral("Error: The stored password is in the desktop keyring, which "
                                "cannot be reached: no session bus"));
  QVERIFY(sandbox_->calls().empty());
  QVERIFY(tool_idle());
}

QTEST_MAIN(tst_login)
#include "tst_login.moc"
