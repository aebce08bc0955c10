#pragma once
// The main window: the frame around the customer's contracts — menus, the three tabs, the
// window state (section "window" of the settings file), the start-up handshake with the login
// dialog and the complete reload. The tabs' contents are page widgets of their own.
//
// The window owns what its loads and actions run with (RunContext): the tool runs with their
// session child, the wait overlay, the loading dialog and the error dialog. It creates them
// with itself and hands them to its pages and dialogs; nothing finds them through a global.

#include <QMainWindow>

#include "tarnwick/pages/busy_steps.h"

class QAction;
class QMenuBar;
class QTabWidget;
class DomainsPage;
class LoginDialog;
class ServersPage;
class SupportPage;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The start-up handshake, run once instead of a plain show(): restores the saved size and
  // position, shows the login dialog modally while the window itself is still hidden (with the
  // update check), and then either shows the window in its saved state (login succeeded) or
  // closes it, which ends the program. Returns whether the window is shown.
  bool start_up();

  // Complete reload of all pages when reload_pending() is set; consumes the flag first so that
  // paint events during the load do not start it again. Returns at once; reload_done follows.
  void refresh_all();
  // Empties all three tabs: the server pages, then the domain pages, then the support page;
  // both contract tabs are disabled until a reload finds contracts of their kind.
  void clear_all();

  // What the window's loads and actions run with (tests reach the tool runs and the dialogs
  // through it).
  [[nodiscard]] const RunContext& run_context() const { return context_; }

  // Whether start_up has yet to run the login dialog; a caller that has stored a login itself
  // (tests, benchmarks) clears it and shows the window directly.
  [[nodiscard]] bool first_show() const { return first_show_; }
  void set_first_show(bool first) { first_show_ = first; }
  // Whether a complete reload is due: set by a successful login check and by "Refresh
  // contracts", consumed by refresh_all.
  [[nodiscard]] bool reload_pending() const { return reload_pending_; }
  void set_reload_pending(bool pending) { reload_pending_ = pending; }

 signals:
  // A reload has ended and the lists show what it read.
  void reload_done();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Enables a contract tab with entries and shows it; disables one without.
  void enable_contract_tab(QWidget* tab, bool has_entries);
  void restore_window_state();
  void save_window_state();
  // "Tarnwick — NAME on SERVER" with the current account's login data (the program's name and
  // version while none is stored).
  void show_account_in_title();
  // False when the settings say the password is in the desktop keyring and the keyring cannot
  // give it (out of reach, locked, or the item gone).
  [[nodiscard]] bool stored_password_readable() const;
  void change_login_data();
  void refresh_contracts();
  void open_manual();
  void show_about();

  RunContext context_;  // filled in the constructor; the pages keep a reference to it
  bool start_maximized_ = false;
  bool first_show_ = true;
  bool reload_pending_ = false;

  LoginDialog* login_dialog_;

  QMenuBar* menu_bar_;
  QAction* exit_action_;          // File > Exit
  QAction* change_login_action_;  // Connection > Change login data
  QAction* refresh_action_;       // Connection > Refresh contracts
  QAction* help_action_;          // ? > Help
  QAction* about_action_;         // ? > About
  QTabWidget* main_tabs_;         // servers, domains, support
  ServersPage* servers_page_;
  DomainsPage* domains_page_;
  SupportPage* support_page_;
};
