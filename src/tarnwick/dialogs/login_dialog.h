#pragma once
// The login dialog: the account, the customer's API user name, password and server. The stored
// accounts are offered above the fields ("demo on Sandbox", ..., "New account…"); choosing one
// fills them. The data are checked with tarncli (check_auth, the password on the tool's standard
// input) and, when the check succeeds, written to the account's settings file (the password in
// the desktop keyring, else sealed), which becomes the current account. At the first showing
// after start-up it also asks the tool whether a newer program version is published and offers
// the update.

#include <QDialog>

#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/services/login_service.h"
#include "tarnwick/tool/tool_result.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class LinkLabel;

class LoginDialog : public QDialog {
  Q_OBJECT

 public:
  // Its checks run with `context` (the main window's), which outlives the dialog.
  explicit LoginDialog(const RunContext& context, QWidget* parent = nullptr);
  ~LoginDialog() override;

  // The update-check mark: set by the main window before the first showing; the check runs at
  // the next activation of the dialog and clears it, so it runs at most once.
  void set_update_check(bool on) { update_check_ = on; }
  [[nodiscard]] bool update_check() const { return update_check_; }

  // Checks the typed data with the tool (Login button, or Enter anywhere but on Abort and the
  // links) and, when they pass, stores them and closes the dialog as accepted. Returns at once;
  // the dialog is busy until the check has answered.
  void log_in();

 signals:
  // The login data were checked and saved; the main window marks itself for a complete reload.
  void login_succeeded();
  // The customer accepted the update and tarncli is installing it; the program ends.
  void update_started();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run_update_check_once();
  void check_for_update();
  void answer_update_check(const ToolResult& run);
  void answer_login_check(const ToolResult& run, const login_service::SingleRun& check,
                          const QString& name, const QString& password, const QString& server);
  void start_update();
  // Fills the accounts' drop-down and selects the current account (or "New account…").
  void fill_accounts();
  // Fills the fields from the account chosen in the drop-down; "New account…" empties them.
  void fill_from_account();
  // The account the typed data go to when the check passes.
  [[nodiscard]] QString target_account(const QString& name, const QString& server) const;
  [[nodiscard]] bool save_login(const QString& account, const QString& name,
                                const QString& password, const QString& server);

  bool update_check_ = false;

  const RunContext& context_;
  // The controls. Each carries its control name as objectName (Label1, edit_usrname, btn_login,
  // GroupBox1, StaticText1, ...): tests and UI automation find it by that name.
  QLabel* account_label_;
  QComboBox* account_box_;  // the stored accounts; data: the account's name, empty for a new one
  QLabel* user_name_label_;
  QLineEdit* user_name_edit_;
  QLabel* password_label_;
  QLineEdit* password_edit_;
  QLabel* server_label_;
  QComboBox* server_box_;
  QPushButton* login_button_;
  QPushButton* abort_button_;
  QGroupBox* status_box_;
  QLabel* status_label_;
  LinkLabel* code_link_;
  LinkLabel* help_link_;
  QLabel* note_label_;  // a moved settings folder, a password without a keyring
};
