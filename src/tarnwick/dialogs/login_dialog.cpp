/*
 * Lets the user choose a stored account or type new login data, has the tool check them, and saves
 * and activates them only once they are accepted. Each showing rebuilds the account list and then
 * the fields, because the list is filled with its signals blocked. Both tool checks are
 * asynchronous: the starting method returns, and an answer method carries on when the result
 * arrives. The login path runs from log_in through answer_login_check to target_account and
 * save_login, and a failure along it leaves the dialog open. The update check is guarded by
 * update_check_, since both showing and activation can queue it.
 */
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
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <string>

#include "common/apitypes.h"
#include "common/ini_file.h"
#include "common/keyring.h"
#include "common/stored_login.h"
#include "common/user_paths.h"
#include "tarnwick/open_address.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/services/login_service.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/link_label.h"

namespace {

// Overwrites the characters before clearing, because clear() alone sets the length to zero and
// leaves the old bytes in the buffer. It reaches only this one string, so each std::string copy of
// a password needs its own call.
void wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}

}  // namespace

// Members are initialised in the order of their declaration in the header, so status_box_ must
// stay declared before the label and links that take it as their parent. Qt's parent ownership
// deletes the controls, which is why the destructor has nothing to do. The context is kept as a
// reference and used by every later check.
LoginDialog::LoginDialog(const RunContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      context_(context),
      account_label_(new QLabel(QStringLiteral("Account"), this)),
      account_box_(new QComboBox(this)),
      user_name_label_(new QLabel(QStringLiteral("Username"), this)),
      user_name_edit_(new QLineEdit(this)),
      password_label_(new QLabel(QStringLiteral("Password"), this)),
      password_edit_(new QLineEdit(this)),
      server_label_(new QLabel(QStringLiteral("Server"), this)),
      server_box_(new QComboBox(this)),
      login_button_(new QPushButton(QStringLiteral("Login"), this)),
      abort_button_(new QPushButton(QStringLiteral("Abort"), this)),
      status_box_(new QGroupBox(this)),
      status_label_(new QLabel(status_box_)),
      code_link_(new LinkLabel({}, status_box_)),
      help_link_(new LinkLabel(QStringLiteral("Help"), status_box_)),
      note_label_(new QLabel(this)) {
  setObjectName(QStringLiteral("LoginDialog"));
  setWindowTitle(QStringLiteral("Login"));
  account_label_->setObjectName(QStringLiteral("lbl_account"));
  account_box_->setObjectName(QStringLiteral("cb_account"));
  note_label_->setObjectName(QStringLiteral("lbl_note"));
  user_name_label_->setObjectName(QStringLiteral("Label1"));
  user_name_edit_->setObjectName(QStringLiteral("edit_usrname"));
  password_label_->setObjectName(QStringLiteral("Label2"));
  password_edit_->setObjectName(QStringLiteral("edit_pass"));
  server_label_->setObjectName(QStringLiteral("Label3"));
  server_box_->setObjectName(QStringLiteral("cb_apisrv"));
  login_button_->setObjectName(QStringLiteral("btn_login"));
  abort_button_->setObjectName(QStringLiteral("btn_abort"));
  status_box_->setObjectName(QStringLiteral("GroupBox1"));
  status_label_->setObjectName(QStringLiteral("StaticText1"));
  code_link_->setObjectName(QStringLiteral("lbl_codelink"));
  help_link_->setObjectName(QStringLiteral("lbl_helplink"));

  account_label_->setBuddy(account_box_);
  account_box_->setAccessibleName(account_label_->text());
  account_box_->setEditable(false);
  note_label_->setTextFormat(Qt::PlainText);
  note_label_->setWordWrap(true);
  note_label_->hide();
  user_name_label_->setBuddy(user_name_edit_);
  password_label_->setBuddy(password_edit_);
  server_label_->setBuddy(server_box_);
  user_name_edit_->setAccessibleName(user_name_label_->text());
  password_edit_->setAccessibleName(password_label_->text());
  server_box_->setAccessibleName(server_label_->text());
  password_edit_->setEchoMode(QLineEdit::Password);
  password_edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  server_box_->setEditable(false);
  // Enter logs in from everywhere but the Abort button (see eventFilter).
  login_button_->setDefault(true);
  status_label_->setTextFormat(Qt::PlainText);
  status_label_->setWordWrap(true);
  status_label_->setMinimumWidth(300);
  // Room for the longest messages (three lines), so the dialog need not grow while shown.
  status_label_->setMinimumHeight(3 * status_label_->fontMetrics().lineSpacing());
  status_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A screen reader reads the message itself (a label's text is its accessible name).
  status_label_->setAccessibleDescription(QStringLiteral("Status"));
  // Stays hidden until a refused login brings an error code with it. The Help link is visible from
  // the start, as its target does not depend on an answer.
  code_link_->hide();
  help_link_->setToolTip(manual_page() + QStringLiteral("#Login"));

  // The servers are listed once, here, and not at each showing. fill_from_account later looks up
  // an account's stored server by its text in this list and falls back to index 0.
  for (const serverdata& server : serverlist(false).servers)
    server_box_->addItem(QString::fromStdString(server.name));
  server_box_->setCurrentIndex(0);

  auto* fields = new QGridLayout;
  fields->addWidget(account_label_, 0, 0);
  fields->addWidget(account_box_, 0, 1);
  fields->addWidget(user_name_label_, 1, 0);
  fields->addWidget(user_name_edit_, 1, 1);
  fields->addWidget(password_label_, 2, 0);
  fields->addWidget(password_edit_, 2, 1);
  fields->addWidget(server_label_, 3, 0);
  fields->addWidget(server_box_, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(login_button_);
  buttons->addWidget(abort_button_);
  auto* links = new QHBoxLayout;
  links->addWidget(code_link_);
  links->addStretch(1);
  links->addWidget(help_link_);
  auto* status = new QVBoxLayout(status_box_);
  status->addWidget(status_label_);
  status->addLayout(links);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(note_label_);
  layout->addLayout(buttons);
  layout->addWidget(status_box_);

  // Each call puts its second widget directly after its first, so the chain has to be built from
  // front to back. A new control needs a link on both sides of its place.
  setTabOrder(account_box_, user_name_edit_);
  setTabOrder(user_name_edit_, password_edit_);
  setTabOrder(password_edit_, server_box_);
  setTabOrder(server_box_, login_button_);
  setTabOrder(login_button_, abort_button_);
  setTabOrder(abort_button_, code_link_);
  setTabOrder(code_link_, help_link_);

  // Fires when the user picks another account. fill_accounts suppresses this signal while it
  // rebuilds the list, so code that calls it must call fill_from_account itself.
  connect(account_box_, &QComboBox::currentIndexChanged, this, &LoginDialog::fill_from_account);
  connect(login_button_, &QPushButton::clicked, this, &LoginDialog::log_in);
  connect(abort_button_, &QPushButton::clicked, this, &LoginDialog::reject);
  // The tooltip doubles as the link's target: the address is read at the click, so the link opens
  // whatever the last refused login put there.
  connect(code_link_, &LinkLabel::clicked, this, [this] { open_address(code_link_->toolTip()); });
  connect(help_link_, &LinkLabel::clicked, this, [this] { open_address(help_link_->toolTip()); });

  // Enter and Escape are the dialog's, whichever control has the focus.
  installEventFilter(this);
  // findChildren searches the whole tree, including the controls inside status_box_, but finds
  // only what exists at this moment. A control created after this loop would handle Enter and
  // Escape by itself.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

LoginDialog::~LoginDialog() = default;

// The order matters here: the status is cleared before the fields are filled, because
// fill_from_account may write a password read error into it, and clearing later would hide that
// error.
void LoginDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  prepare_user_folders();

  status_label_->clear();
  code_link_->clear();
  code_link_->setToolTip({});
  code_link_->hide();
  // Read anew at every showing, so a cancelled edit leaves no trace.
  fill_accounts();
  // Needed although an account has just been selected, because that selection was made with the
  // signals blocked.
  fill_from_account();
  QStringList notes;
  const QString moved = take_folder_move_note();
  if (!moved.isEmpty()) notes << moved;
  if (!session_bus_known())
    notes << QStringLiteral(
        "No desktop keyring can be reached: the password is sealed in the settings file.");
  // With both notes present they stand on two lines; with none the label is hidden and takes no
  // room in the layout.
  note_label_->setText(notes.join(u'\n'));
  note_label_->setVisible(!notes.isEmpty());
  user_name_edit_->setFocus();

  // Activation normally starts the update check; should the window system not activate the
  // dialog, it still runs once the dialog is up.
  if (update_check_) QTimer::singleShot(0, this, &LoginDialog::run_update_check_once);
}

// ActivationChange arrives when the window loses activation as well as when it gains it, hence the
// isActiveWindow test. A timer may already be queued from showEvent; run_update_check_once lets
// only the first of them through.
void LoginDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && update_check_)
    // Not inside the activation itself: the check serves events while it waits for the tool.
    QTimer::singleShot(0, this, &LoginDialog::run_update_check_once);
}

// Returning true stops the key from reaching the focused control, so Enter in a field or drop-down
// starts the login and nothing else. Leaving the switch with break passes the key on to the
// control as usual.
bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter on Abort aborts; on a focused link it opens the link.
        if (watched == abort_button_ || watched == code_link_ || watched == help_link_) break;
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
  // A timer may fire after the dialog has been closed again; the mark then stays set and the check
  // waits for the next showing.
  if (!update_check_ || !isVisible()) return;
  // Cleared before the check starts, because events are served while it runs and a further
  // activation would otherwise start a second one.
  update_check_ = false;
  check_for_update();
}

void LoginDialog::check_for_update() {
  // The overlay goes before any question is asked, so the dialog under it is usable again.
  const login_service::SingleRun check = login_service::version_check();
  run_busy_request(context_, this, QStringLiteral("Checking for updates..."), check.command,
                   check.params, [this](const ToolResult& run) { answer_update_check(run); });
}

void LoginDialog::answer_update_check(const ToolResult& run) {
  // A run that failed asks no question and leaves the status text alone, so the user can still log
  // in.
  if (!run.ok()) return;
  const login_service::VersionAnswer answer = login_service::read_version_check(run.output);
  const api_error& error = answer.error;
  if (answer.update_offered) {
    // This inner answer is the button pressed and hides the outer one. The error reference was
    // bound to the outer answer before, so the status line below still shows the tool's error.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, QStringLiteral("Update"),
        QStringLiteral("A new version of Quellar Tarnwick is available. Would you like to update "
                       "now?\r\nNote: You can access the API server only with the latest program "
                       "version!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) start_update();
  }
  if (error.is_error) status_label_->setText(QStringLiteral("Error: ") + error.message);
}

void LoginDialog::start_update() {
  // The tool downloads, verifies and starts the setup on its own and is not waited for: the
  // program ends so it can be replaced.
  QString failure;
  // On failure the dialog stays open after the message, and logging in remains possible.
  if (!login_service::start_update(failure)) {
    QMessageBox::critical(this, QStringLiteral("Error"),
                          QStringLiteral("The update could not be started:\n") + failure);
    return;
  }
  // Emitted before reject(), which by itself looks the same as Abort to the caller; only this
  // signal tells the two apart.
  emit update_started();
  reject();
}

// Works on copies of the fields taken at the start. The emptiness test does not trim, so a
// password of one space counts as typed.
void LoginDialog::log_in() {
  const QString name = user_name_edit_->text();
  const QString password = password_edit_->text();
  if (name.isEmpty() || password.isEmpty()) {
    status_label_->setText(QStringLiteral("Login data incomplete, please check your data."));
    return;
  }
  if (!value_allowed(name)) {
    status_label_->setText(value_refused_message(user_name_label_->text()));
    user_name_edit_->setFocus();
    return;
  }
  // A code from an earlier attempt must not stand beside this attempt's message.
  code_link_->hide();
  status_label_->clear();

  const QString server = server_box_->currentText();
  const login_service::SingleRun check = login_service::login_check(name, server, password);
  // Has to come before the run is started below. The tools pointer may be null, in which case
  // there is no session to tell.
  if (context_.tools) login_service::login_check_begins(context_.tools->session());
  // Everything is captured by value, since the answer comes after log_in has returned and its
  // locals are gone. It also means that the data saved later are exactly the data that were
  // checked, whatever the fields hold by then.
  const auto answer = [this, name, password, server, check](const ToolResult& run) {
    answer_login_check(run, check, name, password, server);
  };
  // The two ways differ in what they pass on: only the single run is given check.input, while a
  // check on the session gets just its command and parameters.
  if (check.on_session)
    run_busy_request(context_, this, {}, check.command, check.params, answer);
  else
    run_busy_single(context_, this, {}, check.command, check.params, check.input, answer);
}

// Does its steps in a fixed order: the data are saved first, then the account becomes the current
// one, then the session and the listeners are told, and accept() closes the dialog last. If the
// save fails, the current account is still the previous one.
void LoginDialog::answer_login_check(const ToolResult& run, const login_service::SingleRun& check,
                                     const QString& name, const QString& password,
                                     const QString& server) {
  if (!run.ok()) return;
  const login_service::LoginAnswer answer = login_service::read_login_check(run.output);
  const api_error& error = answer.error;
  if (!answer.accepted) {
    // A refusal without a message gets a general text, so the status never reads just "Error: ".
    const QString message = error.message.isEmpty()
                                ? QStringLiteral("The login data could not be checked.")
                                : error.message;
    status_label_->setText(QStringLiteral("Error: ") + message);
    if (!error.code.isEmpty()) {
      code_link_->setText(QStringLiteral("Code: ") + error.code);
      code_link_->setToolTip(error.doc_link);
      code_link_->show();
    }
    return;
  }

  status_label_->setText(login_service::connection_successful());
  const QString account = target_account(name, server);
  if (!save_login(account, name, password, server)) {
    status_label_->setText(QStringLiteral("Error: The login data could not be saved in ") +
                           account_config_path(account));
    return;
  }
  // Logging in makes the account the current one, also at the next start; the tool runs read
  // its settings file from now on.
  choose_account(account);
  remember_current_account();
  if (context_.tools) login_service::login_changed(context_.tools->session(), check);
  emit login_succeeded();
  accept();
}

// Rebuilds the list with signals blocked, because clearing it and adding the first item change the
// current index, and each change would otherwise run fill_from_account on a half-built list.
void LoginDialog::fill_accounts() {
  const QSignalBlocker quiet(account_box_);
  account_box_->clear();
  const QString current = current_account();
  int selected = -1;
  for (const stored_account& account : stored_logins()) {
    // The count before adding is the index the item is about to get: with two items already in the
    // list, the third account gets index 2.
    if (account.name == current) selected = account_box_->count();
    account_box_->addItem(account.label(), account.name);
  }
  account_box_->addItem(QStringLiteral("New account\u2026"), QString());
  // "New account…" is the last entry. With two stored accounts and neither of them current, the
  // count is 3 and index 2 is selected.
  account_box_->setCurrentIndex(selected >= 0 ? selected : account_box_->count() - 1);
}

void LoginDialog::fill_from_account() {
  const QString account = account_box_->currentData().toString();
  ini_file settings;
  if (!account.isEmpty()) settings.load(account_config_path(account).toStdString());
  user_name_edit_->setText(QString::fromStdString(settings.get("login", "name")));
  std::string password;
  const stored_password_result read = read_stored_password(settings, password);
  password_edit_->setText(QString::fromStdString(password));
  // The edit field has its own copy by now, so the plain one is no longer needed.
  wipe(password);
  if (!read.ok)
    status_label_->setText(QStringLiteral("Error: ") + QString::fromStdString(read.error));
  // findText gives -1 for a server that is not in the list, which std::max turns into 0, the first
  // server. The match is exact and case-sensitive, so a stored name in different case also ends at
  // the first server.
  const int server = server_box_->findText(QString::fromStdString(settings.get("login", "serv")));
  server_box_->setCurrentIndex(std::max(server, 0));
}

QString LoginDialog::target_account(const QString& name, const QString& server) const {
  // A stored account keeps its name whatever is typed (a change of its login data); a new one
  // gets the account of these login data, the current one while it has none, or a new name.
  const QString chosen = account_box_->currentData().toString();
  return chosen.isEmpty() ? account_for_login(server, name) : chosen;
}

// Loads the existing file first and changes the login data in memory, so that other settings
// survive the save. A load that fails because the file does not exist yet is the normal case for a
// new account and goes on with empty settings.
bool LoginDialog::save_login(const QString& account, const QString& name, const QString& password,
                             const QString& server) {
  const std::string path = account_config_path(account).toStdString();
  ini_file settings;
  // A settings file that is there but cannot be read is not replaced by one holding only these
  // keys: that would lose the rest of it.
  if (!settings.load(path) && QFileInfo::exists(account_config_path(account))) return false;
  std::string plain = password.toStdString();
  const stored_login_result stored =
      store_login(settings, server.toStdString(), name.toStdString(), plain);
  wipe(plain);
  // With no place found for the password nothing is written to the file, so name and server are
  // not saved without it.
  if (stored.place == password_place::not_stored) return false;
  // The folder must exist before the file can be written into it; for a new account it may not be
  // there yet.
  if (!make_private_folder(std::filesystem::path(path).parent_path())) return false;
  return settings.save(path);
}
