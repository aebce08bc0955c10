#pragma once
// The main window: the customer's contracts on three tabs, the menus, and the start-up handshake
// with the login dialog. Its window state is kept in section "window" of the settings file.

#include <QMainWindow>

class QAction;
class QMenuBar;
class QTabWidget;
class Tform_login;
class Tfrm_wait;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The start-up handshake, run once instead of a plain show(): restores the saved size and
  // position, shows the login dialog modally while the window itself is still hidden (with the
  // update check), and then either shows the window in its saved state (login succeeded) or
  // closes it, which ends the program. Returns whether the window is shown.
  bool FormShow();

  // Complete reload of all pages when reload_pending is set; consumes the flag first so that
  // paint events served during the load do not start it again.
  void refresh_all();

  bool first_show = true;       // until FormShow has run the login dialog
  bool reload_pending = false;  // set by a successful login check and by "Refresh contracts"

  Tform_login* form_login;
  Tfrm_wait* frm_wait;

  QMenuBar* MainMenu1;
  QAction* MenuItem4;         // File > Exit
  QAction* mitem_login_data;  // Connection > Change login data
  QAction* mi_upd;            // Connection > Refresh contracts
  QAction* mitem_help;        // ? > Help
  QAction* mitem_about;       // ? > About
  QTabWidget* PageControl1;
  QWidget* tab_server;
  QWidget* tab_domain;
  QWidget* tab_sup;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void restore_window_state();
  void FormClose();
  void MenuItem4Click();
  void mitem_login_dataClick();
  void mi_updClick();
  void mitem_helpClick();
  void mitem_aboutClick();

  bool start_maximized_ = false;
};
