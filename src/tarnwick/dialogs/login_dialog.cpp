#include "tarnwick/dialogs/login_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "common/apitypes.h"
#include "common/command_table.h"
#include "common/ini_file.h"
#include "common/protect.h"
#include "tarnwick/open_address.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/tool_runner.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/busy_steps.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/link_label.h"

namespace {

// What the tool prints when the checks pass.
const QString connection_successful = QStringLiteral("Connection successful!");
const QString no_update_needed = QStringLiteral("No update needed.");

void wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

}  // namespace

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Label1(new QLabel(QStringLiteral("Username"), this)),
      edit_usrname(new QLineEdit(this)),
      Label2(new QLabel(QStringLiteral("Password"), this)),
      edit_pass(new QLineEdit(this)),
      Label3(new QLabel(QStringLiteral("Server"), this)),
      cb_apisrv(new QComboBox(this)),
      btn_login(new QPushButton(QStringLiteral("Login"), this)),
      btn_abort(new QPushButton(QStringLiteral("Abort"), this)),
      GroupBox1(new QGroupBox(this)),
      StaticText1(new QLabel(GroupBox1)),
      lbl_codelink(new LinkLabel({}, GroupBox1)),
      lbl_helplink(new LinkLabel(QStringLiteral("Help"), GroupBox1)) {
  setObjectName(QStringLiteral("LoginDialog"));
  setWindowTitle(QStringLiteral("Login"));
  Label1->setObjectName(QStringLiteral("Label1"));
  edit_usrname->setObjectName(QStringLiteral("edit_usrname"));
  Label2->setObjectName(QStringLiteral("Label2"));
  edit_pass->setObjectName(QStringLiteral("edit_pass"));
  Label3->setObjectName(QStringLiteral("Label3"));
  cb_apisrv->setObjectName(QStringLiteral("cb_apisrv"));
  btn_login->setObjectName(QStringLiteral("btn_login"));
  btn_abort->setObjectName(QStringLiteral("btn_abort"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  lbl_codelink->setObjectName(QStringLiteral("lbl_codelink"));
  lbl_helplink->setObjectName(QStringLiteral("lbl_helplink"));

  Label1->setBuddy(edit_usrname);
  Label2->setBuddy(edit_pass);
  Label3->setBuddy(cb_apisrv);
  edit_usrname->setAccessibleName(Label1->text());
  edit_pass->setAccessibleName(Label2->text());
  cb_apisrv->setAccessibleName(Label3->text());
  edit_pass->setEchoMode(QLineEdit::Password);
  edit_pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  cb_apisrv->setEditable(false);
  // Enter logs in from everywhere but the Abort button (see eventFilter).
  btn_login->setDefault(true);
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setWordWrap(true);
  StaticText1->setMinimumWidth(300);
  // Room for the longest messages (three lines), so the dialog need not grow while shown.
  StaticText1->setMinimumHeight(3 * StaticText1->fontMetrics().lineSpacing());
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A screen reader reads the message itself (a label's text is its accessible name).
  StaticText1->setAccessibleDescription(QStringLiteral("Status"));
  lbl_codelink->hide();
  lbl_helplink->setToolTip(manual_page() + QStringLiteral("#Login"));

  for (const serverdata& server : serverlist(false).servers)
    cb_apisrv->addItem(QString::fromStdString(server.name));
  cb_apisrv->setCurrentIndex(0);

  auto* fields = new QGridLayout;
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(edit_usrname, 0, 1);
  fields->addWidget(Label2, 1, 0);
  fields->addWidget(edit_pass, 1, 1);
  fields->addWidget(Label3, 2, 0);
  fields->addWidget(cb_apisrv, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_login);
  buttons->addWidget(btn_abort);
  auto* links = new QHBoxLayout;
  links->addWidget(lbl_codelink);
  links->addStretch(1);
  links->addWidget(lbl_helplink);
  auto* status = new QVBoxLayout(GroupBox1);
  status->addWidget(StaticText1);
  status->addLayout(links);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->addWidget(GroupBox1);

  setTabOrder(edit_usrname, edit_pass);
  setTabOrder(edit_pass, cb_apisrv);
  setTabOrder(cb_apisrv, btn_login);
  setTabOrder(btn_login, btn_abort);
  setTabOrder(btn_abort, lbl_codelink);
  setTabOrder(lbl_codelink, lbl_helplink);

  connect(btn_login, &QPushButton::clicked, this, &LoginDialog::log_in);
  connect(btn_abort, &QPushButton::clicked, this, &LoginDialog::reject);
  connect(lbl_codelink, &LinkLabel::clicked, this,
          [this] { open_address(lbl_codelink->toolTip()); });
  connect(lbl_helplink, &LinkLabel::clicked, this,
          [this] { open_address(lbl_helplink->toolTip()); });

  // Enter and Escape are the dialog's, whichever control has the focus.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  prepare_user_folders();

  // Read anew at every showing, so a cancelled edit leaves no trace.
  ini_file settings;
  settings.load(config_path().toStdString());
  edit_usrname->setText(QString::fromStdString(settings.get("login", "name")));
  std::string password = unprotect_password(settings.get("login", "pass"));
  edit_pass->setText(QString::fromStdString(password));
  wipe(password);
  const int server = cb_apisrv->findText(QString::fromStdString(settings.get("login", "serv")));
  cb_apisrv->setCurrentIndex(std::max(server, 0));

  StaticText1->clear();
  lbl_codelink->clear();
  lbl_codelink->setToolTip({});
  lbl_codelink->hide();
  edit_usrname->setFocus();

  // Activation normally starts the update check; should the window system not activate the
  // dialog, it still runs once the dialog is up.
  if (update_check_) QTimer::singleShot(0, this, &LoginDialog::run_update_check_once);
}

void LoginDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && update_check_)
    // Not inside the activation itself: the check serves events while it waits for the tool.
    QTimer::singleShot(0, this, &LoginDialog::run_update_check_once);
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter on Abort aborts; on a focused link it opens the link.
        if (watched == btn_abort || watched == lbl_codelink || watched == lbl_helplink) break;
        log_in();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void LoginDialog::run_update_check_once() {
  if (!update_check_ || !isVisible()) return;
  update_check_ = false;
  check_for_update();
}

void LoginDialog::check_for_update() {
  // The overlay goes before any question is asked, so the dialog under it is usable again.
  run_busy_single(this, QStringLiteral("Checking for updates..."),
                  command_number::check_client_version, {}, {},
                  [this](const ToolResult& run) { answer_update_check(run); });
}

void LoginDialog::answer_update_check(const ToolResult& run) {
  if (!run.ok()) return;
  api_error error;
  read_api_error(run.output, error);
  if (!run.output.contains(no_update_needed) && !error.is_error) {
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Update"),
        QStringLiteral("A new version of Quellar Tarnwick is available. Would you like to update "
                       "now?\r\nNote: You can access the API server only with the latest program "
                       "version!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) start_update();
  }
  if (error.is_error) StaticText1->setText(QStringLiteral("Error: ") + error.message);
}

void LoginDialog::start_update() {
  // The tool downloads, verifies and starts the setup on its own; it gets the settings file
  // like every other run, and it is not waited for: the program ends so it can be replaced.
  QProcess update;
  update.setProgram(tool_path());
  update.setArguments(
      {command_name(command_number::update_client), QString(), settings_arguments().text()});
  update.setStandardInputFile(QProcess::nullDevice());
  update.setStandardOutputFile(QProcess::nullDevice());
  update.setStandardErrorFile(QProcess::nullDevice());
  if (!update.startDetached()) {
    QMessageBox::critical(
        this, QStringLiteral("Error"),
        QStringLiteral("The update could not be started:\n") + update.errorString());
    return;
  }
  emit update_started();
  reject();
}

void LoginDialog::log_in() {
  const QString name = edit_usrname->text();
  const QString password = edit_pass->text();
  if (name.isEmpty() || password.isEmpty()) {
    StaticText1->setText(QStringLiteral("Login data incomplete, please check your data."));
    return;
  }
  if (!value_allowed(name)) {
    StaticText1->setText(value_refused_message(Label1->text()));
    edit_usrname->setFocus();
    return;
  }
  // A code from an earlier attempt must not stand beside this attempt's message.
  lbl_codelink->hide();
  StaticText1->clear();

  const QString server = cb_apisrv->currentText();
  run_busy_single(this, {}, command_number::check_auth,
                  QStringLiteral("'name' => '") + name + QStringLiteral("'; 'serv' => '") + server +
                      QStringLiteral("';"),
                  password, [this, name, password, server](const ToolResult& run) {
                    answer_login_check(run, name, password, server);
                  });
}

void LoginDialog::answer_login_check(const ToolResult& run, const QString& name,
                                     const QString& password, const QString& server) {
  if (!run.ok()) return;
  api_error error;
  read_api_error(run.output, error);
  if (error.is_error || !run.output.contains(connection_successful)) {
    const QString message = error.message.isEmpty()
                                ? QStringLiteral("The login data could not be checked.")
                                : error.message;
    StaticText1->setText(QStringLiteral("Error: ") + message);
    if (!error.code.isEmpty()) {
      lbl_codelink->setText(QStringLiteral("Code: ") + error.code);
      lbl_codelink->setToolTip(error.doc_link);
      lbl_codelink->show();
    }
    return;
  }

  StaticText1->setText(connection_successful);
  if (!save_login(name, password, server)) {
    StaticText1->setText(QStringLiteral("Error: The login data could not be saved in ") +
                         config_path());
    return;
  }
  // The tool session logged in with the old data; the next request starts one with the new.
  ToolSession::instance()->end_session();
  emit login_succeeded();
  accept();
}

bool LoginDialog::save_login(const QString& name, const QString& password, const QString& server) {
  std::string plain = password.toStdString();
  const std::string stored = protect_password(plain);
  wipe(plain);
  if (stored.empty()) return false;

  const std::string path = config_path().toStdString();
  ini_file settings;
  // A settings file that is there but cannot be read is not replaced by one holding only these
  // keys: that would lose the rest of it.
  if (!settings.load(path) && QFileInfo::exists(config_path())) return false;
  settings.set("login", "name", name.toStdString());
  settings.set("login", "pass", stored);
  settings.set("login", "serv", server.toStdString());
  return settings.save(path);
}
