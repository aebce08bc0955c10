#include "tarnwick/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>

#include "common/apitypes.h"
#include "common/ini_file.h"
#include "common/stored_login.h"
#include "common/text.h"
#include "tarnwick/dialogs/about_dialog.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/open_address.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/pages/support_page.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/wait_overlay.h"

namespace {

// Reads a saved number; a value that is not a whole number keeps `fallback`.
int read_number(const ini_file& settings, const char* key, int fallback) {
  bool ok = false;
  const int v = QString::fromStdString(settings.get("window", key)).trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// Whether any part of `frame` lies on one of the screens.
bool on_some_screen(const QRect& frame) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(),
                     [&frame](const QScreen* s) { return s->geometry().intersects(frame); });
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      menu_bar_(new QMenuBar(this)),
      main_tabs_(new QTabWidget(this)),
      servers_page_(new ServersPage(context_)),
      domains_page_(new DomainsPage(context_)),
      support_page_(new SupportPage(context_)) {
  context_.tools = new ToolRuns(this);
  setObjectName(QStringLiteral("MainWindow"));
  set_main_window(this);
  prepare_user_folders();
  show_account_in_title();
  resize(934, 586);
  if (const QScreen* s = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
  }

  menu_bar_->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(menu_bar_);
  QMenu* file_menu = menu_bar_->addMenu(QStringLiteral("&File"));
  exit_action_ = file_menu->addAction(QStringLiteral("E&xit"));
  QMenu* connection_menu = menu_bar_->addMenu(QStringLiteral("&Connection"));
  change_login_action_ = connection_menu->addAction(QStringLiteral("Change &login data"));
  refresh_action_ = connection_menu->addAction(QStringLiteral("&Refresh contracts"));
  QMenu* help_menu = menu_bar_->addMenu(QStringLiteral("&?"));
  help_action_ = help_menu->addAction(QStringLiteral("&Help"));
  about_action_ = help_menu->addAction(QStringLiteral("&About"));
  exit_action_->setObjectName(QStringLiteral("MenuItem4"));
  change_login_action_->setObjectName(QStringLiteral("mitem_login_data"));
  refresh_action_->setObjectName(QStringLiteral("mi_upd"));
  help_action_->setObjectName(QStringLiteral("mitem_help"));
  about_action_->setObjectName(QStringLiteral("mitem_about"));
  help_action_->setShortcut(QKeySequence::HelpContents);
  // Ctrl+Q quits through close(), with the checks of closing the window.
  exit_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  refresh_action_->setShortcut(QKeySequence::Refresh);
  connect(exit_action_, &QAction::triggered, this, &MainWindow::close);
  connect(change_login_action_, &QAction::triggered, this, &MainWindow::change_login_data);
  connect(refresh_action_, &QAction::triggered, this, &MainWindow::refresh_contracts);
  connect(help_action_, &QAction::triggered, this, &MainWindow::open_manual);
  connect(about_action_, &QAction::triggered, this, &MainWindow::show_about);

  main_tabs_->setObjectName(QStringLiteral("PageControl1"));
  servers_page_->setObjectName(QStringLiteral("tab_server"));
  domains_page_->setObjectName(QStringLiteral("tab_domain"));
  support_page_->setObjectName(QStringLiteral("tab_sup"));
  main_tabs_->addTab(servers_page_, QStringLiteral("Server contracts"));
  main_tabs_->addTab(domains_page_, QStringLiteral("Domain Contracts"));
  main_tabs_->addTab(support_page_, QStringLiteral("Support"));
  main_tabs_->setTabEnabled(main_tabs_->indexOf(servers_page_), false);
  main_tabs_->setTabEnabled(main_tabs_->indexOf(domains_page_), false);
  main_tabs_->setCurrentWidget(domains_page_);
  setCentralWidget(main_tabs_);

  // Ctrl+F goes to the filter above the contract list of the tab shown.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    if (main_tabs_->currentWidget() == servers_page_)
      servers_page_->focus_filter();
    else if (main_tabs_->currentWidget() == domains_page_)
      domains_page_->focus_filter();
  });

  login_dialog_ = new LoginDialog(context_, this);
  // A login, also one that switches to another account, reloads everything with the new data.
  connect(login_dialog_, &LoginDialog::login_succeeded, this, [this] {
    reload_pending_ = true;
    show_account_in_title();
  });
  connect(login_dialog_, &LoginDialog::update_started, this, &MainWindow::close);
  context_.overlay = new WaitOverlay(this);
  // The other dialogs of the loads, hidden until a load or an error shows them.
  context_.loading = new LoadingDialog(this);
  context_.errors = new ErrorDialog(this);
}

MainWindow::~MainWindow() {
  // The tool runs go first, while the window and its dialogs still stand: what waits for an
  // answer (the busy guard of a check still under way) lets go of its window before that goes.
  delete context_.tools;
}

void MainWindow::restore_window_state() {
  ini_file settings;
  settings.load(config_path().toStdString());
  start_maximized_ = settings.get("window", "wstate", "wsNormal") == "wsMaximized";
  if (start_maximized_) return;
  // Sizes and positions are those of the window's inside (without the frame the window manager
  // adds), so that what is saved comes back the same whatever the frame.
  const QRect now = geometry();
  QRect placed(read_number(settings, "wleft", now.x()), read_number(settings, "wtop", now.y()),
               read_number(settings, "wwidth", 800), read_number(settings, "wheight", 600));
  // A position saved on a screen that is gone would leave the window out of reach.
  if (!on_some_screen(placed))
    if (const QScreen* primary = QGuiApplication::primaryScreen())
      placed.moveCenter(primary->availableGeometry().center());
  setGeometry(placed);
}

bool MainWindow::start_up() {
  if (!first_show_) return isVisible();
  restore_window_state();
  login_dialog_->set_update_check(true);
  login_dialog_->exec();
  first_show_ = false;
  if (reload_pending_) {
    if (start_maximized_)
      showMaximized();
    else
      showNormal();
    return true;
  }
  hide();
  close();
  return false;
}

void MainWindow::refresh_all() {
  if (!reload_pending_) return;
  reload_pending_ = false;
  // Where the customer was: the tab, its entry and its sub-page come back after the reload.
  struct place {
    QWidget* tab;
    std::optional<QString> server_id;
    int server_page;
    std::optional<QString> order_id;
    int record_page;
  };
  const place was{main_tabs_->currentWidget(), servers_page_->selected_server_id(),
                  servers_page_->current_page(), domains_page_->selected_order_id(),
                  domains_page_->current_page()};
  const bool had_contracts = servers_page_->has_entries() || domains_page_->has_entries();
  clear_all();
  // The three lists in one table of steps: server contracts, domain orders, tickets and queues.
  std::vector<ToolStep> steps;
  steps.push_back(servers_page_->list_step());
  steps.push_back(domains_page_->list_step());
  for (ToolStep& step : support_page_->ticket_steps()) steps.push_back(std::move(step));
  // None needs another's answer: they are sent at once and run side by side, and the loading
  // dialog follows them (with Cancel) as it does the other loads.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].together = true;
    if (steps[i].percent < 0 && steps[i].progress.isEmpty()) {
      steps[i].percent = int(i * 100 / steps.size());
      steps[i].progress = QStringLiteral("Loading contracts");
    }
  }
  // The tabs follow the lists read: once all are read, or as the load ends earlier.
  const auto bind_lists = [this](const StepOutcome& outcome) {
    // A failure that every further run repeats leaves all pages empty.
    if (outcome.end == StepOutcome::End::lasting_failure) clear_all();
    // A password that the keyring cannot give any more needs a new login (every list is empty
    // then; only then is the keyring asked).
    if (!servers_page_->has_entries() && !domains_page_->has_entries() &&
        !stored_password_readable())
      QTimer::singleShot(0, this, &MainWindow::change_login_data);
    enable_contract_tab(servers_page_, servers_page_->has_entries());
    // With both kinds of contracts, "Domain Contracts" ends up shown.
    enable_contract_tab(domains_page_, domains_page_->has_entries());
  };
  steps.push_back(bind_step([bind_lists] { bind_lists(StepOutcome{}); }));
  run_busy_steps(context_,
                 {.window = this,
                  .loading_dialog = true,
                  .done =
                      [this, was, had_contracts, bind_lists](const StepOutcome& outcome) {
                        if (!outcome.completed()) bind_lists(outcome);
                        // The tab and entry open before come back and load again, if the entry
                        // is still there; otherwise the tab shown is the usual one.
                        const auto back_to = [this](QWidget* tab) {
                          if (main_tabs_->isTabEnabled(main_tabs_->indexOf(tab)))
                            main_tabs_->setCurrentWidget(tab);
                        };
                        if (had_contracts) {
                          if (was.tab == servers_page_ && was.server_id &&
                              servers_page_->select_server(*was.server_id, was.server_page))
                            back_to(servers_page_);
                          else if (was.tab == domains_page_ && was.order_id &&
                                   domains_page_->select_order(*was.order_id, was.record_page))
                            back_to(domains_page_);
                          else if (was.tab == support_page_)
                            back_to(support_page_);
                        }
                        // The loading dialog has closed; the keyboard goes back to the window.
                        activateWindow();
                        // The keyboard starts on the contract list of the tab shown, so that the
                        // arrow keys move through the contracts right away.
                        if (main_tabs_->currentWidget() == servers_page_)
                          servers_page_->focus_list();
                        else if (main_tabs_->currentWidget() == domains_page_)
                          domains_page_->focus_list();
                        emit reload_done();
                      }},
                 std::move(steps));
}

void MainWindow::clear_all() {
  servers_page_->clear();
  domains_page_->clear();
  // Both contract tabs stay disabled until a reload finds contracts of their kind.
  enable_contract_tab(servers_page_, false);
  enable_contract_tab(domains_page_, false);
  support_page_->clear();
}

void MainWindow::enable_contract_tab(QWidget* tab, bool has_entries) {
  main_tabs_->setTabEnabled(main_tabs_->indexOf(tab), has_entries);
  if (has_entries) main_tabs_->setCurrentWidget(tab);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // The first paint after a successful login loads all data; not from inside the paint itself,
  // which must not change the window it paints.
  if (reload_pending_) QTimer::singleShot(0, this, &MainWindow::refresh_all);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (context_.overlay && context_.overlay->isVisible()) context_.overlay->raise();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run still under way (one without a busy window) ends with the window.
  if (context_.tools) context_.tools->end_running();
  save_window_state();
  event->accept();
}

void MainWindow::save_window_state() {
  const QString temp = temp_path();
  for (const char* name :
       {"tmp_graph_day.png", "tmp_graph_week.png", "tmp_graph_month.png", "tmp_graph_year.png"})
    QFile::remove(temp + QLatin1String(name));

  const std::string path = config_path().toStdString();
  ini_file settings;
  // A settings file that is there but cannot be read is left alone rather than replaced.
  if (!settings.load(path) && QFileInfo::exists(config_path())) return;
  // A minimised window is saved as normal, with its current geometry.
  settings.set("window", "wstate", isMaximized() ? "wsMaximized" : "wsNormal");
  const QRect now = geometry();
  settings.set("window", "wwidth", std::to_string(now.width()));
  settings.set("window", "wheight", std::to_string(now.height()));
  settings.set("window", "wleft", std::to_string(now.x()));
  settings.set("window", "wtop", std::to_string(now.y()));
  (void)settings.save(path);
}

bool MainWindow::stored_password_readable() const {
  ini_file settings;
  settings.load(config_path().toStdString());
  if (!password_in_keyring(settings)) return true;
  std::string password;
  const bool readable = read_stored_password(settings, password).ok;
  wipe(password);
  return readable;
}

void MainWindow::show_account_in_title() {
  ini_file settings;
  settings.load(config_path().toStdString());
  const QString name = QString::fromStdString(settings.get("login", "name"));
  const QString server = QString::fromStdString(settings.get("login", "serv"));
  if (name.isEmpty() || server.isEmpty()) {
    setWindowTitle(QStringLiteral("Quellar Tarnwick ") +
                   QString::fromLatin1(apitypes::client_version.data(),
                                       static_cast<qsizetype>(apitypes::client_version.size())));
    return;
  }
  setWindowTitle(QStringLiteral("Tarnwick \u2014 ") + name + QStringLiteral(" on ") + server);
}

void MainWindow::change_login_data() {
  login_dialog_->exec();
  if (reload_pending_) refresh_all();
}

void MainWindow::refresh_contracts() {
  if (first_show_) return;
  reload_pending_ = true;
  refresh_all();
}

void MainWindow::open_manual() { open_address(manual_page()); }

void MainWindow::show_about() {
  if (auto* about = findChild<AboutDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
    about->exec();
    return;
  }
  AboutDialog about(this);
  about.exec();
}
