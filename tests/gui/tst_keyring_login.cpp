// The login dialog with a real desktop keyring (run by tests/keyring/with_keyring.sh): the
// password stored there and read back, by the dialog and by tarncli, an item gone from it, and a
// sealed password moving into it.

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

#include "common/ini_file.h"
#include "common/keyring.h"
#include "common/protect.h"
#include "demo_window.h"
#include "gui_test_helpers.h"
#include "support/run_tool.h"
#include "support/sandbox.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/user_folders.h"

namespace {

// Any status but done gives "(none)", so a missing item and an unreachable keyring both fail a
// comparison with a readable value instead of an empty string.
std::string in_keyring(const char* name) {
  std::string password;
  return keyring_lookup("Sandbox", name, password).status == keyring_status::done ? password
                                                                                  : "(none)";
}

}  // namespace

// The cases share one sandbox process, one home folder and context_, while init() gives each its
// own dialog, an empty settings folder and a cleared keyring item. A login leaves two traces to
// check: the marker "keyring:" in the settings file and the password itself in the keyring.
class tst_keyring_login : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void login_stores_the_password_in_the_keyring();
  void an_item_gone_from_the_keyring_is_said();
  void a_sealed_password_moves_into_the_keyring();

 private:
  // A failed check in here returns only from this helper, so the calling case runs on and has to
  // check the outcome itself.
  void log_in(const QString& name, const QString& password);

  std::unique_ptr<sandbox_process> sandbox_;
  QTemporaryDir home_;
  std::unique_ptr<LoginDialog> login_;
  // The dialog's tool runs, kept for the whole case as a window keeps them; no overlay.
  RunContext context_;
};

void tst_keyring_login::initTestCase() {
  // Without a session bus the dialog seals the password in the settings file instead. Failing here
  // makes Qt Test skip the cases.
  QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
           "run through tests/keyring/with_keyring.sh");
  const QString failed = start_sandbox_profile(sandbox_, home_);
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_keyring_login::cleanupTestCase() { stop_sandbox(sandbox_); }

void tst_keyring_login::init() {
  sandbox_->reset();
  // The keyring item lives outside the settings folder, so removing that folder does not clear it.
  // The status is dropped because there may be no item yet.
  static_cast<void>(keyring_clear("Sandbox", "demo"));
  QDir(home_.filePath("profile/.config/tarnwick")).removeRecursively();
  prepare_user_folders();
  if (!context_.tools) context_.tools = new ToolRuns(QCoreApplication::instance());
  login_ = std::make_unique<LoginDialog>(context_);
}

void tst_keyring_login::cleanup() { login_.reset(); }

void tst_keyring_login::log_in(const QString& name, const QString& password) {
  find_control<QLineEdit>(login_, "edit_usrname")->setText(name);
  find_control<QLineEdit>(login_, "edit_pass")->setText(password);
  QComboBox* servers = find_control<QComboBox>(login_, "cb_apisrv");
  servers->setCurrentIndex(servers->findText("Sandbox"));
  find_control<QPushButton>(login_, "btn_login")->click();
  // The click only starts the check; the settings and the keyring are read after the tool runs
  // have ended.
  QVERIFY(tool_idle());
}

void tst_keyring_login::login_stores_the_password_in_the_keyring() {
  QSignalSpy succeeded(login_.get(), &LoginDialog::login_succeeded);
  login_->show();
  QVERIFY(QTest::qWaitForWindowExposed(login_.get()));
  // The note appears when no keyring can be reached, so it has to stay hidden here.
  QVERIFY(!find_control<QLabel>(login_, "lbl_note")->isVisible());
  log_in("demo", "demo");
  QCOMPARE(succeeded.count(), 1);
  QCOMPARE(setting("login", "pass"), QStringLiteral("keyring:"));
  QCOMPARE(in_keyring("demo"), std::string("demo"));

  // tarncli logs in with the password from the keyring.
  const tool_result listed = run_program(
      {tarncli_path(), "server.list_servers", "", settings_arguments().text().toStdString()});
  QVERIFY2(listed.out.find("Connection successful!") != std::string::npos, listed.out.c_str());
  QCOMPARE(listed.exit_status, 0);

  // The next showing reads it back.
  login_->show();
  QCOMPARE(find_control<QLineEdit>(login_, "edit_pass")->text(), QStringLiteral("demo"));
}

void tst_keyring_login::an_item_gone_from_the_keyring_is_said() {
  login_->show();
  QVERIFY(QTest::qWaitForWindowExposed(login_.get()));
  log_in("demo", "demo");
  // Only the item goes; the settings file still holds "keyring:", so the two now disagree.
  QCOMPARE(keyring_clear("Sandbox", "demo").status, keyring_status::done);
  login_->show();
  // log_in() left "demo" in this same field, so finding it empty proves that a new showing reads
  // the store again.
  QVERIFY(find_control<QLineEdit>(login_, "edit_pass")->text().isEmpty());
  QCOMPARE(find_control<QLabel>(login_, "StaticText1")->text(),
           QStringLiteral(
               "Error: The stored password is no longer in the desktop keyring; log in again"));
  // Nothing is sent by a tool run that would need it.
  sandbox_->clear_calls();
  const tool_result listed = run_program(
      {tarncli_path(), "server.list_servers", "", settings_arguments().text().toStdString()});
  QCOMPARE(listed.exit_status, 1);
  // The login above made a call of its own, hence the clearing before the run.
  QVERIFY(sandbox_->calls().empty());
}

void tst_keyring_login::a_sealed_password_moves_into_the_keyring() {
  {
    // The inner block closes the file, which flushes it before the dialog reads it on showing.
    QFile file(config_path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[login]\r\nname=demo\r\npass=" +
               QByteArray::fromStdString(protect_password("demo")) + "\r\nserv=Sandbox\r\n");
  }
  login_->show();
  QVERIFY(QTest::qWaitForWindowExposed(login_.get()));
  QCOMPARE(find_control<QLineEdit>(login_, "edit_pass")->text(), QStringLiteral("demo"));
  // Nothing is retyped: the unsealed password from the field is what gets checked and stored.
  find_control<QPushButton>(login_, "btn_login")->click();
  QVERIFY(tool_idle());
  QCOMPARE(setting("login", "pass"), QStringLiteral("keyring:"));
  // init() cleared this item, so "demo" can only come from the login just made.
  QCOMPARE(in_keyring("demo"), std::string("demo"));
}

QTEST_MAIN(tst_keyring_login)
#include "tst_keyring_login.moc"
