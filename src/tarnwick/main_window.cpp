#include "tarnwick/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <string>

#include "common/apitypes.h"
#include "common/ini_file.h"
#include "tarnwick/dialogs/about_dialog.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/open_address.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/pages/support_page.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/tool_runner.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/busy_steps.h"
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
      MainMenu1(new QMenuBar(this)),
      PageControl1(new QTabWidget(this)),
      tab_server(new ServersPage),
      tab_domain(new DomainsPage),
      tab_sup(new SupportPage) {
  setObjectName(QStringLiteral("MainWindow"));
  set_main_window(this);
  prepare_user_folders();
  setWindowTitle(QStringLiteral("Quellar Tarnwick ") +
                 QString::fromLatin1(apitypes::client_version.data(),
                                     static_cast<qsizetype>(apitypes::client_version.size())));
  resize(934, 586);
  if (const QScreen* s = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
  }

  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(MainMenu1);
  QMenu* file_menu = MainMenu1->addMenu(QStringLiteral("&File"));
  MenuItem4 = file_menu->addAction(QStringLiteral("E&xit"));
  QMenu* connection_menu = MainMenu1->addMenu(QStringLiteral("&Connection"));
  mitem_login_data = connection_menu->addAction(QStringLiteral("Change &login data"));
  mi_upd = connection_menu->addAction(QStringLiteral("&Refresh contracts"));
  QMenu* help_menu = MainMenu1->addMenu(QStringLiteral("&?"));
  mitem_help = help_menu->addAction(QStringLiteral("&Help"));
  mitem_about = help_menu->addAction(QStringLiteral("&About"));
  MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
  mitem_login_data->setObjectName(QStringLiteral("mitem_login_data"));
  mi_upd->setObjectName(QStringLiteral("mi_upd"));
  mitem_help->setObjectName(QStringLiteral("mitem_help"));
  mitem_about->setObjectName(QStringLiteral("mitem_about"));
  mitem_help->setShortcut(QKeySequence::HelpContents);
  mi_upd->setShortcut(QKeySequence::Refresh);
  connect(MenuItem4, &QAction::triggered, this, &MainWindow::close);
  connect(mitem_login_data, &QAction::triggered, this, &MainWindow::change_login_data);
  connect(mi_upd, &QAction::triggered, this, &MainWindow::refresh_contracts);
  connect(mitem_help, &QAction::triggered, this, &MainWindow::open_manual);
  connect(mitem_about, &QAction::triggered, this, &MainWindow::show_about);

  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  tab_server->setObjectName(QStringLiteral("tab_server"));
  tab_domain->setObjectName(QStringLiteral("tab_domain"));
  tab_sup->setObjectName(QStringLiteral("tab_sup"));
  PageControl1->addTab(tab_server, QStringLiteral("Server contracts"));
  PageControl1->addTab(tab_domain, QStringLiteral("Domain Contracts"));
  PageControl1->addTab(tab_sup, QStringLiteral("Support"));
  PageControl1->setTabEnabled(PageControl1->indexOf(tab_server), false);
  PageControl1->setTabEnabled(PageControl1->indexOf(tab_domain), false);
  PageControl1->setCurrentWidget(tab_domain);
  setCentralWidget(PageControl1);

  login_dialog = new LoginDialog(this);
  connect(login_dialog, &LoginDialog::login_succeeded, this, [this] { reload_pending = true; });
  connect(login_dialog, &LoginDialog::update_started, this, &MainWindow::close);
  wait_overlay = new WaitOverlay(this);
}

MainWindow::~MainWindow() = default;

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
  if (!first_show) return isVisible();
  restore_window_state();
  login_dialog->set_update_check(true);
  login_dialog->exec();
  first_show = false;
  if (reload_pending) {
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
  if (!reload_pending) return;
  reload_pending = false;
  clear_all();
  // The three lists in one table of steps: server contracts, domain orders, tickets and queues.
  std::vector<ToolStep> steps;
  steps.push_back(tab_server->list_step());
  steps.push_back(tab_domain->list_step());
  for (ToolStep& step : tab_sup->ticket_steps()) steps.push_back(std::move(step));
  run_busy_steps({.window = this,
                  .finishing =
                      [this](const StepOutcome& outcome) {
                        // A failure that every further run repeats leaves all pages empty.
                        if (outcome.end == StepOutcome::End::lasting_failure) clear_all();
                        enable_contract_tab(tab_server, tab_server->has_entries());
                        // With both kinds of contracts, "Domain Contracts" ends up shown.
                        enable_contract_tab(tab_domain, tab_domain->has_entries());
                      },
                  .done =
                      [this](const StepOutcome&) {
                        // The keyboard starts on the contract list of the tab shown, so that the
                        // arrow keys move through the contracts right away.
                        if (PageControl1->currentWidget() == tab_server)
                          tab_server->sgrid_srv_list->setFocus(Qt::OtherFocusReason);
                        else if (PageControl1->currentWidget() == tab_domain)
                          tab_domain->sgrid_dom_list->setFocus(Qt::OtherFocusReason);
                        emit reload_done();
                      }},
                 std::move(steps));
}

void MainWindow::clear_all() {
  tab_server->clear();
  tab_domain->clear();
  // Both contract tabs stay disabled until a reload finds contracts of their kind.
  enable_contract_tab(tab_server, false);
  enable_contract_tab(tab_domain, false);
  tab_sup->clear();
}

void MainWindow::enable_contract_tab(QWidget* tab, bool has_entries) {
  PageControl1->setTabEnabled(PageControl1->indexOf(tab), has_entries);
  if (has_entries) PageControl1->setCurrentWidget(tab);
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // The first paint after a successful login loads all data; not from inside the paint itself,
  // which must not change the window it paints.
  if (reload_pending) QTimer::singleShot(0, this, &MainWindow::refresh_all);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (wait_overlay->isVisible()) wait_overlay->raise();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run still under way (one without a busy window) ends with the window.
  end_running_tool();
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

void MainWindow::change_login_data() {
  login_dialog->exec();
  if (reload_pending) refresh_all();
}

void MainWindow::refresh_contracts() {
  if (first_show) return;
  reload_pending = true;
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
