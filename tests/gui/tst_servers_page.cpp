// The main window with its server pages against the provider sandbox, with the real tarncli:
// the reload after login, selecting a server (mouse and keyboard), every server page's values,
// the IPv6 address and its reverse entry, the three server actions, and the window state.

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "common/endpoints.h"
#include "common/ini_file.h"
#include "demo_window.h"
#include "gui_test_helpers.h"
#include "support/run_tool.h"
#include "support/sandbox.h"
#include "tarnwick/dialogs/error_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/login_dialog.h"
#include "tarnwick/main_window.h"
#include "tarnwick/open_address.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/server_os_group.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/pages/servers_page.h"
#include "tarnwick/pages/support_page.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/single_run.h"
#include "tarnwick/tool/tool_config.h"
#include "tarnwick/tool/tool_session.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/busy_guard.h"

namespace {

// The API methods the sandbox was called with, without the login check before each command.
QStringList methods(sandbox_process& sandbox) {
  QStringList names;
  for (const sandbox_call& c : sandbox.calls())
    if (c.method != "debug.get_api_version") names << QString::fromStdString(c.method);
  return names;
}

// The parameters of the last call of `method`, login and password left out.
std::map<std::string, std::string> last_params(sandbox_process& sandbox, const char* method) {
  std::map<std::string, std::string> params;
  for (const sandbox_call& c : sandbox.calls()) {
    if (c.method != method) continue;
    params.clear();
    for (const auto& [name, value] : c.params)
      if (name != "login" && name != "password") params[name] = value;
  }
  return params;
}

// Every text a user can see or a screen reader can read in the window and its children.
QStringList visible_texts(const QWidget* root) {
  QStringList texts;
  for (const QTableWidget* grid : root->findChildren<QTableWidget*>())
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c)
        if (const QTableWidgetItem* item = grid->item(r, c)) texts << item->text();
  for (const QLabel* label : root->findChildren<QLabel*>()) texts << label->text();
  for (const QLineEdit* edit : root->findChildren<QLineEdit*>()) texts << edit->text();
  for (const QWidget* w : root->findChildren<QWidget*>())
    texts << w->accessibleName() << w->toolTip();
  return texts;
}

// Answers every message box while it lives: a question (Yes and No) as `answer` says ("yes",
// "no", "escape" by the key, "return" by the key, which takes the default button), any other
// box with Ok; keeps captions and texts in order, and for each question whether No was its
// default button.
struct boxes_seen {
  QStringList titles;
  QStringList texts;
  QList<bool> default_no;
  std::unique_ptr<QTimer> watch;
};
std::unique_ptr<boxes_seen> answer_boxes(const QString& answer) {
  auto seen = std::make_unique<boxes_seen>();
  boxes_seen* s = seen.get();
  s->watch = std::make_unique<QTimer>();
  s->watch->setInterval(10);
  QObject::connect(s->watch.get(), &QTimer::timeout, [s, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    s->titles << box->windowTitle();
    s->texts << box->text();
    if (!box->button(QMessageBox::Yes)) {
      box->accept();
      return;
    }
    s->default_no << (box->defaultButton() == box->button(QMessageBox::No));
    if (answer == u"escape")
      QTest::keyClick(box, Qt::Key_Escape);
    else if (answer == u"return")
      QTest::keyClick(box, Qt::Key_Return);
    else
      box->button(answer == u"yes" ? QMessageBox::Yes : QMessageBox::No)->click();
  });
  s->watch->start();
  return seen;
}

}  // namespace

class tst_servers_page : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void reload_fills_lists_and_tabs_data();
  void reload_fills_lists_and_tabs();
  void selecting_a_server_fills_every_page();
  void selection_by_keyboard_loads_like_a_click();
  void every_control_reachable_and_named();
  void closing_during_a_load_is_refused();
  void tool_that_cannot_start_ends_the_load();
  void traffic_graph_types();
  void graph_type_chosen_from_the_open_list();
  void ipv6_controls_in_the_accessibility_tree();
  void graph_that_is_no_picture_stays_empty();
  void fault_during_load_shows_usable_error_dialog();
  void lasting_failure_ends_the_load_with_one_error_data();
  void lasting_failure_ends_the_load_with_one_error();
  void ipv6_address_created_then_reverse_entry_changed();
  void reverse_entry_refused_data();
  void reverse_entry_refused();
  void server_actions_data();
  void server_actions();
  void erasing_actions_ask_first_data();
  void erasing_actions_ask_first();
  void actions_enabled_once_a_server_is_loaded();
  void half_written_ticket_survives_data();
  void half_written_ticket_survives();
  void reinstall_takes_the_one_choice();
  void os_names_shown_as_written();
  void refresh_clears_every_selection();
  void refresh_shows_the_loading_dialog_with_cancel();
  void help_opens_the_manual();
  void window_state_data();
  void window_state();

 private:
  // A main window after a successful login with its lists loaded, as the user sees it.
  void open_window(const char* account = "demo");
  // Selects list row `row` the way a click does and waits until the server is shown.
  void select_server(int row);
  ServersPage* page() const { return find_control<ServersPage>(window_, "tab_server"); }

  std::unique_ptr<sandbox_process> sandbox_;
  QTemporaryDir home_;
  std::unique_ptr<MainWindow> window_;
};

void tst_servers_page::initTestCase() {
  const QString failed = start_sandbox_profile(sandbox_, home_);
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_servers_page::cleanupTestCase() { stop_sandbox(sandbox_); }

void tst_servers_page::init() {
  sandbox_->reset();
  QVERIFY(store_login());
}

void tst_servers_page::cleanup() { window_.reset(); }

void tst_servers_page::open_window(const char* account) {
  QVERIFY(store_login(account));
  window_ = open_loaded_window();
  QVERIFY(window_);
  sandbox_->clear_calls();
}

void tst_servers_page::select_server(int row) {
  QSignalSpy shown(page(), &ServersPage::server_shown);
  find_control<QTableWidget>(page(), "sgrid_srv_list")->selectRow(row);
  QVERIFY(tool_idle());
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
}

void tst_servers_page::reload_fills_lists_and_tabs_data() {
  QTest::addColumn<QString>("account");
  QTest::addColumn<QStringList>("rows");
  QTest::newRow("servers") << "demo"
                           << QStringList{
                                  "104711\r\nRoot Server EX 40 – Nürnberg\r\nready\r\n"
                                  "web01.sonnenschein-hosting.example\r\n198.51.100.23",
                                  "104712\r\nManaged Server MX 80 & Backup 500\r\nready\r\n"
                                  "db01.sonnenschein-hosting.example\r\n203.0.113.40",
                                  "104819\r\nvServer VQ 12 <Test> für Müller\r\nready\r\n"
                                  "test03.sonnenschein-hosting.example\r\n192.0.2.77"};
  QTest::newRow("no contracts") << "empty" << QStringList{};
}

void tst_servers_page::reload_fills_lists_and_tabs() {
  QFETCH(QString, account);
  QFETCH(QStringList, rows);
  open_window(account.toUtf8().constData());
  QTabWidget* tabs = find_control<QTabWidget>(window_, "PageControl1");
  QTableWidget* list = find_control<QTableWidget>(page(), "sgrid_srv_list");
  QCOMPARE(list->rowCount(), rows.size());
  for (int r = 0; r < rows.size(); ++r) {
    QCOMPARE(list->item(r, 0)->text(), rows[r]);
    // Five lines: at least the usual height, and each line at least one line high.
    QVERIFY(list->rowHeight(r) >= 60);
    QVERIFY(list->rowHeight(r) >= 5 * QFontMetrics(list->font()).lineSpacing());
  }
  QVERIFY(!page()->selected_server_id());
  ServersPage* servers_page = find_control<ServersPage>(window_, "tab_server");
  QCOMPARE(tabs->isTabEnabled(tabs->indexOf(servers_page)), !rows.isEmpty());
  SupportPage* support_page = find_control<SupportPage>(window_, "tab_sup");
  QVERIFY(tabs->isTabEnabled(tabs->indexOf(support_page)));
  DomainsPage* domains_page = find_control<DomainsPage>(window_, "tab_domain");
  const bool domains = domains_page->has_entries();
  QCOMPARE(tabs->isTabEnabled(tabs->indexOf(domains_page)), domains);
  QWidget* shown = domains           ? static_cast<QWidget*>(domains_page)
                   : !rows.isEmpty() ? static_cast<QWidget*>(servers_page)
                                     : static_cast<QWidget*>(support_page);
  QCOMPARE(tabs->currentWidget(), shown);
  QVERIFY(window_->isEnabled());
}

void tst_servers_page::selecting_a_server_fills_every_page() {
  open_window();
  select_server(0);
  QCOMPARE(page()->selected_server_id().value_or("none"), QStringLiteral("4711"));
  // The details first; what needs only them runs side by side and reaches the server in any order.
  QStringList called = methods(*sandbox_);
  QVERIFY(!called.isEmpty());
  QCOMPARE(called.takeFirst(), QStringLiteral("server.get_details"));
  called.sort();
  QCOMPARE(called, (QStringList{"server.get_possible_os_images", "server.get_server_status",
                                "server.get_traffic_graph", "server.get_traffic_graph",
                                "server.get_traffic_graph", "server.get_traffic_graph",
                                "server.ipaddr_get_reverse", "server.ipv6addr_get_reverse"}));
  QCOMPARE(
      last_params(*sandbox_, "server.ipaddr_get_reverse"),
      (std::map<std::string, std::string>{{"srv_id", "4711"}, {"ip_address", "198.51.100.23"}}));

  struct expected_row {
    const char* grid;  // objectName
    int row;
    const char* label;
    QString value;
  };
  ServersPage* p = page();
  const std::vector<expected_row> expected = {
      {"sgrid_srv1", 0, "Server name:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv1", 1, "Main IP address:", "198.51.100.23"},
      {"sgrid_srv1", 2, "Netmask:", "255.255.255.224"},
      {"sgrid_srv1", 3, "Brodcast address:", "198.51.100.31"},
      {"sgrid_srv1", 4, "Default gateway:", "198.51.100.1"},
      {"sgrid_srv2", 0, "Choosed operating system:", "Debian 6.0 (Squeeze) minimal 64 bit"},
      {"sgrid_srv2", 1, "64Bit support operating system:", "1"},
      {"sgrid_srv3", 0, "CPU/Processsor:", "Intel Xeon E3-1245 V2"},
      {"sgrid_srv3", 1, "Cores:", "4"},
      {"sgrid_srv3", 2, "64Bit support CPU:", "1"},
      {"sgrid_srv3", 3, "RAM:", "32768 MB DDR3 ECC"},
      {"sgrid_srv3", 4, "HDD:", "2 x 3000 GB"},
      {"sgrid_srv3", 5, "Hardware RAID:", "0"},
      {"sgrid_srv3", 6, "Hardware RAID level:", ""},
      {"sgrid_srv_ipv6", 0, "IPv6 address:", "2001:db8:1:4711::2"},
      {"sgrid_srv_ipv6", 1, "IPv6 gateway:", "fe80::1"},
      {"sgrid_srv_ipv6", 2, "Reverse entry:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv_live", 0, "Server status:", "Server is powered on"},
      {"sgrid_srv_live", 1, "Network status of the server:", "Server is reachable"},
      {"sgrid_srv_reset", 0, "Server name:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv_reset", 1, "Reverse server name:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv_reset", 2, "Main IP address:", "198.51.100.23"},
      {"sgrid_srv_rescue", 0, "Server name:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv_rescue", 1, "Reverse server name:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv_rescue", 2, "Main IP address:", "198.51.100.23"},
      // The server's own status, not the answer's status code "100".
      {"sgrid_srv_rescue", 3, "Rescue mode:", "ready"},
      {"sgrid_srv_install", 0, "Server name:", "web01.sonnenschein-hosting.example"},
      {"sgrid_srv_install", 1, "Current operating system:", "Debian 6.0 (Squeeze) minimal 64 bit"},
  };
  for (const expected_row& e : expected) {
    const ValueGrid* grid = find_control<ValueGrid>(p, e.grid);
    const QString where = QLatin1String(e.grid) + " row " + QString::number(e.row);
    QVERIFY2(grid->text(e.row, 0) == QLatin1String(e.label), qPrintable(where));
    QVERIFY2(grid->text(e.row, 1) == e.value, qPrintable(where + ": " + grid->text(e.row, 1)));
  }
  QCOMPARE(find_control<QLineEdit>(p, "edit_rev_entry")->text(),
           QStringLiteral("web01.sonnenschein-hosting.example"));
  QVERIFY(!find_control<QPushButton>(p, "btn_ch_rev_entry")->isHidden());
  QVERIFY(find_control<QPushButton>(p, "btn_set_ipv6")->isHidden());
  QCOMPARE(p->server_status().load_code, QStringLiteral("100"));
  QCOMPARE(p->server_status().load_message, QStringLiteral("load average: 0.42, 0.37, 0.31"));
  for (QLabel* image : find_controls<QLabel>(p, {"Image1", "Image2", "Image3", "Image4"}))
    QVERIFY2(!image->pixmap().isNull(), qPrintable(image->objectName()));

  // Images in the group their status names exactly, in output order; "deprecated" and "Stable"
  // are offered nowhere. The current OS is preselected.
  OsRadioGroup* stable_os_group = find_control<OsRadioGroup>(p, "rg_stable");
  QCOMPARE(stable_os_group->items(),
           (QStringList{"Debian 6.0 (Squeeze) minimal 64 bit", "Debian 6.0 (Squeeze) LAMP 64 bit",
                        "Ubuntu 12.04 LTS minimal 64 bit", "CentOS 6.3 minimal 64 bit",
                        "Windows Server 2008 R2 – Datacenter"}));
  OsRadioGroup* testing_os_group = find_control<OsRadioGroup>(p, "rg_testing");
  QCOMPARE(testing_os_group->items(),
           (QStringList{"Ubuntu 12.10 minimal 64 bit", "openSUSE 12.2 64 bit"}));
  OsRadioGroup* unstable_os_group = find_control<OsRadioGroup>(p, "rg_unstable");
  QCOMPARE(unstable_os_group->items(),
           (QStringList{"Debian 7.0 (Wheezy) beta 64 bit", "FreeBSD 9.1-RC2 64 bit"}));
  QCOMPARE(stable_os_group->selected_index(), 0);
  QCOMPARE(testing_os_group->selected_index(), -1);
  QCOMPARE(unstable_os_group->selected_index(), -1);

  // The default password is kept but appears nowhere.
  QCOMPARE(p->server_details().default_password, QStringLiteral("Xk7#pLq2&w<9"));
  for (const QString& text : visible_texts(window_.get()))
    QVERIFY2(!text.contains(QStringLiteral("Xk7#pLq2")), qPrintable(text));

  // The row already selected loads nothing; another row and back loads again.
  sandbox_->clear_calls();
  find_control<QTableWidget>(p, "sgrid_srv_list")->selectRow(0);
  QVERIFY(tool_idle());
  QTest::qWait(50);
  QVERIFY(methods(*sandbox_).isEmpty());
  select_server(1);
  QCOMPARE(p->selected_server_id().value_or("none"), QStringLiteral("4712"));
  QCOMPARE(find_control<ValueGrid>(p, "sgrid_srv2")->text(0, 1),
           QStringLiteral("CentOS 6.3 minimal 64 bit"));
  QCOMPARE(find_control<ValueGrid>(p, "sgrid_srv_live")->text(0, 1),
           QStringLiteral("Server is powered on"));
  select_server(0);
  QCOMPARE(p->selected_server_id().value_or("none"), QStringLiteral("4711"));
  QVERIFY(window_->isEnabled());
}

void tst_servers_page::selection_by_keyboard_loads_like_a_click() {
  open_window();
  QTableWidget* list = find_control<QTableWidget>(page(), "sgrid_srv_list");
  find_control<QTabWidget>(window_, "PageControl1")
      ->setCurrentWidget(find_control<ServersPage>(window_, "tab_server"));
  list->setFocus();
  select_server(0);
  QSignalSpy shown(page(), &ServersPage::server_shown);
  QTest::keyClick(list, Qt::Key_Down);
  QVERIFY(tool_idle());
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
  QCOMPARE(list->currentRow(), 1);
  QCOMPARE(page()->selected_server_id().value_or("none"), QStringLiteral("4712"));
  // After the load the keyboard is back on the list.
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
}

// After the reload the keyboard is on the server list; Tab leads on to the pages, and every
// control a keyboard reaches on every page, every grid and every picture has a name a screen
// reader can say.
void tst_servers_page::every_control_reachable_and_named() {
  open_window();
  ServersPage* p = page();
  find_control<QTabWidget>(window_, "PageControl1")
      ->setCurrentWidget(find_control<ServersPage>(window_, "tab_server"));
  window_->activateWindow();
  QTableWidget* server_list_grid = find_control<QTableWidget>(p, "sgrid_srv_list");
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(server_list_grid));
  QTest::keyClick(server_list_grid, Qt::Key_Tab);
  QVERIFY(find_control<QTabWidget>(p, "PageControl2")->isAncestorOf(QApplication::focusWidget()));

  select_server(0);
  auto name_of = [](QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
  };
  for (int page_index = 0; page_index < find_control<QTabWidget>(p, "PageControl2")->count();
       ++page_index) {
    QTabWidget* details_tabs = find_control<QTabWidget>(p, "PageControl2");
    details_tabs->setCurrentIndex(page_index);
    QWidget* shown = details_tabs->currentWidget();
    QVERIFY(!name_of(shown).isEmpty());
    for (QWidget* w : shown->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(shown)) continue;
      const bool reachable = (w->focusPolicy() & Qt::TabFocus) && w->isEnabled();
      const bool grid_or_picture =
          qobject_cast<QTableWidget*>(w) ||
          (qobject_cast<QLabel*>(w) && w->objectName().startsWith("Image"));
      if (!reachable && !grid_or_picture) continue;
      QVERIFY2(!name_of(w).isEmpty(),
               qPrintable(shown->objectName() + ": " + w->metaObject()->className() + " " +
                          w->objectName()));
      // A button is named by the text it shows.
      if (const auto* button = qobject_cast<QAbstractButton*>(w))
        QVERIFY2(name_of(w) == button->text(), qPrintable(name_of(w)));
    }
  }
  // The keyboard order of the re-installation page: the grid, the OS images of the three groups
  // in order, then "Execute reinstall"; nothing outside the pages (no scroll arrow) in between.
  find_control<QTabWidget>(p, "PageControl2")
      ->setCurrentWidget(find_control<QWidget>(p, "tab_srv_install"));
  QList<QWidget*> order;
  for (QWidget* w = server_list_grid->nextInFocusChain(); w != server_list_grid;
       w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) order << w;
  ValueGrid* install_grid = find_control<ValueGrid>(p, "sgrid_srv_install");
  QList<QWidget*> expected = {install_grid};
  for (OsRadioGroup* group :
       find_controls<OsRadioGroup>(p, {"rg_stable", "rg_testing", "rg_unstable"}))
    for (QAbstractButton* item : group->item_buttons()) expected << item;
  expected << find_control<QPushButton>(p, "btn_reinstall");
  const qsizetype first = order.indexOf(install_grid);
  QVERIFY(first > 0);
  QCOMPARE(order.mid(first, expected.size()), expected);
  for (QWidget* w : order.mid(0, first))
    QVERIFY2(!qobject_cast<QToolButton*>(w), qPrintable(w->objectName()));

  // A grid exposes its cells as text.
  QAccessibleInterface* grid =
      QAccessible::queryAccessibleInterface(find_control<ValueGrid>(p, "sgrid_srv1"));
  QVERIFY(grid && grid->tableInterface());
  QAccessibleInterface* cell = grid->tableInterface()->cellAt(0, 1);
  QVERIFY(cell);
  QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("web01.sonnenschein-hosting.example"));
}

// The window's close button (and Exit) during a load: the load goes on to its end, the window
// stays, and it can be closed afterwards.
void tst_servers_page::closing_during_a_load_is_refused() {
  open_window();
  sandbox_->set_switch("slow_ms", "100");
  // The close requests are made as soon as a tool run of the load is under way, however
  // long the load takes to start on a busy machine.
  bool closed_during_load = true;
  bool tried = false;
  QTimer probe;
  probe.setInterval(5);
  connect(&probe, &QTimer::timeout, window_.get(), [this, &closed_during_load, &tried] {
    if (tried || !tool_busy()) return;
    tried = true;
    closed_during_load = window_->close();
    find_control<QAction>(window_, "MenuItem4")->trigger();
  });
  probe.start();
  select_server(0);
  probe.stop();
  QVERIFY(tried);
  QVERIFY(!closed_during_load);
  QVERIFY(window_->isVisible());
  QCOMPARE(find_control<ValueGrid>(page(), "sgrid_srv_live")->text(0, 1),
           QStringLiteral("Server is powered on"));
  QVERIFY(window_->close());
}

// A load whose tool cannot be started ends at that run: nothing more runs, the loading dialog
// closes, the window is usable again and the failure is told once. No page keeps anything of
// the server shown before, and no action can run under the new server's id.
void tst_servers_page::tool_that_cannot_start_ends_the_load() {
  open_window();
  select_server(0);
  QCOMPARE(find_control<ValueGrid>(page(), "sgrid_srv_reset")->text(0, 1),
           QStringLiteral("web01.sonnenschein-hosting.example"));
  sandbox_->clear_calls();
  set_tool_path(home_.filePath("no-such-tarncli"));
  auto told = answer_message_box(QMessageBox::Ok);
  select_server(1);
  use_real_tool();
  QVERIFY(told->shown);
  QVERIFY2(told->text.contains("could not be started"), qPrintable(told->text));
  QVERIFY(methods(*sandbox_).isEmpty());
  QVERIFY(!window_->run_context().loading->isVisible());
  QVERIFY(window_->isEnabled());
  ServersPage* p = page();
  QCOMPARE(p->selected_server_id().value_or("none"), QStringLiteral("4712"));
  for (ValueGrid* grid :
       find_controls<ValueGrid>(p, {"sgrid_srv1", "sgrid_srv2", "sgrid_srv_ipv6", "sgrid_srv_live",
                                    "sgrid_srv_reset", "sgrid_srv_rescue", "sgrid_srv_install"}))
    for (int row = 0; row < grid->rowCount(); ++row)
      QVERIFY2(grid->text(row, 1).isEmpty(),
               qPrintable(grid->objectName() + ": " + grid->text(row, 1)));
  QCOMPARE(find_control<QLineEdit>(p, "edit_rev_entry")->text(), QString());
  QVERIFY(p->reset_data().main_ip.isEmpty());
  QVERIFY(p->ipv6_data().address.isEmpty());
  for (OsRadioGroup* group :
       find_controls<OsRadioGroup>(p, {"rg_stable", "rg_testing", "rg_unstable"}))
    QVERIFY(group->items().isEmpty());
  for (QLabel* image : find_controls<QLabel>(p, {"Image1", "Image2", "Image3", "Image4"}))
    QVERIFY(image->pixmap().isNull());
  for (QPushButton* button : find_controls<QPushButton>(
           p, {"btn_reset", "btn_activ_res", "btn_reinstall", "btn_set_ipv6"}))
    QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
  auto again = answer_message_box(QMessageBox::Ok);
  QTest::qWait(200);
  QVERIFY(!again->shown);
}

void tst_servers_page::traffic_graph_types() {
  open_window();
  select_server(0);
  ServersPage* p = page();
  sandbox_->clear_calls();
  struct step {
    const char* type;
    bool all_shown;
  };
  for (const step& s : {step{"day", false}, step{"year", false}, step{"all", true}}) {
    find_control<QComboBox>(p, "cb_graph")->setCurrentText(QLatin1String(s.type));
    QVERIFY(!find_control<QLabel>(p, "Image1")->pixmap().isNull());
    for (QLabel* image : find_controls<QLabel>(p, {"Image2", "Image3", "Image4"}))
      QCOMPARE(image->isHidden(), !s.all_shown);
  }
  QVERIFY(methods(*sandbox_).isEmpty());
  // The year picture stands in the first place when "year" is chosen.
  QPixmap year(temp_path() + "tmp_graph_year.png");
  QPixmap day(temp_path() + "tmp_graph_day.png");
  QVERIFY(year.toImage() != day.toImage());
  find_control<QComboBox>(p, "cb_graph")->setCurrentText("year");
  QCOMPARE(find_control<QLabel>(p, "Image1")->pixmap().toImage(), year.toImage());

  // The graph shown after selecting another server is the one of the type chosen.
  select_server(1);
  QCOMPARE(find_control<QComboBox>(p, "cb_graph")->currentText(), QStringLiteral("year"));
  QCOMPARE(find_control<QLabel>(p, "Image1")->pixmap().toImage(),
           QPixmap(temp_path() + "tmp_graph_year.png").toImage());
  for (QLabel* image : find_controls<QLabel>(p, {"Image2", "Image3", "Image4"}))
    QVERIFY(image->isHidden());
  find_control<QComboBox>(p, "cb_graph")->setCurrentText("all");
  select_server(0);
  for (QLabel* image : find_controls<QLabel>(p, {"Image1", "Image2", "Image3", "Image4"}))
    QVERIFY(!image->isHidden() && !image->pixmap().isNull());
  QCOMPARE(find_control<QLabel>(p, "Image4")->pixmap().toImage(), year.toImage());
}

// The drop-down takes a choice made in its open list, by a click and by typing with Return.
void tst_servers_page::graph_type_chosen_from_the_open_list() {
  open_window();
  select_server(0);
  ServersPage* p = page();
  find_control<QTabWidget>(window_, "PageControl1")
      ->setCurrentWidget(find_control<ServersPage>(window_, "tab_server"));
  find_control<QTabWidget>(p, "PageControl2")
      ->setCurrentWidget(find_control<QWidget>(p, "tab_srv_graph"));
  QComboBox* box = find_control<QComboBox>(p, "cb_graph");
  const auto picture = [](const char* type) {
    return QPixmap(temp_path() + "tmp_graph_" + type + ".png").toImage();
  };

  box->showPopup();
  QAbstractItemView* list = box->view();
  QTRY_VERIFY(list->isVisible());
  // A release right after the list opened belongs to the click that opened it.
  QTest::qWait(QApplication::doubleClickInterval() + 100);
  const QModelIndex month = box->model()->index(3, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(month).center());
  QTRY_VERIFY(!list->isVisible());
  QCOMPARE(box->currentText(), QStringLiteral("month"));
  QLabel* day_graph_image = find_control<QLabel>(p, "Image1");
  QCOMPARE(day_graph_image->pixmap().toImage(), picture("month"));
  QVERIFY(find_control<QLabel>(p, "Image2")->isHidden());

  box->showPopup();
  QTRY_VERIFY(list->isVisible());
  QTest::keyClicks(list, "y");
  QTest::keyClick(list, Qt::Key_Return);
  QTRY_VERIFY(!list->isVisible());
  QCOMPARE(box->currentText(), QStringLiteral("year"));
  QCOMPARE(day_graph_image->pixmap().toImage(), picture("year"));
}

// The edit box and the buttons of the IPv6 page are found where a screen reader looks: walking
// the accessibility tree down from the window, each with its name; the grid holds values only.
void tst_servers_page::ipv6_controls_in_the_accessibility_tree() {
  open_window();
  ServersPage* p = page();
  find_control<QTabWidget>(window_, "PageControl1")
      ->setCurrentWidget(find_control<ServersPage>(window_, "tab_server"));
  find_control<QTabWidget>(p, "PageControl2")
      ->setCurrentWidget(find_control<QWidget>(p, "tab_srv_ipv6"));
  const auto tree_names = [this] {
    std::map<QString, QString> names;  // objectName: accessible name
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* a, int depth) {
      if (!a || depth > 60) return;
      if (const QObject* o = a->object(); o && !o->objectName().isEmpty())
        names[o->objectName()] = a->text(QAccessible::Name);
      for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window_.get()), 0);
    return names;
  };
  struct expected {
    int row;
    const char* control;
    const char* name;
  };
  for (const expected& e :
       {expected{2, "btn_set_ipv6", "create"}, expected{2, "edit_rev_entry", "Reverse entry"},
        expected{0, "btn_ch_rev_entry", "change"},
        expected{0, "edit_rev_entry", "Reverse entry"}}) {
    if (find_control<QTableWidget>(p, "sgrid_srv_list")->currentRow() != e.row)
      select_server(e.row);
    const std::map<QString, QString> names = tree_names();
    const auto found = names.find(QLatin1String(e.control));
    QVERIFY2(found != names.end(), e.control);
    QCOMPARE(found->second, QLatin1String(e.name));
  }
  ValueGrid* ipv6_grid = find_control<ValueGrid>(p, "sgrid_srv_ipv6");
  for (int r = 0; r < ipv6_grid->rowCount(); ++r)
    for (int c = 0; c < ipv6_grid->columnCount(); ++c) QVERIFY(!ipv6_grid->cellWidget(r, c));
}

void tst_servers_page::graph_that_is_no_picture_stays_empty() {
  open_window();
  // A graph answer whose content is no picture ("not a picture" in Base64).
  sandbox_->set_canned(
      "server.get_traffic_graph",
      "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
      "<member><name>status</name><value><string>100</string></value></member>"
      "<member><name>traffic_graph</name><value><base64>bm90IGEgcGljdHVyZQ==</base64></value>"
      "</member></struct></value></param></params></methodResponse>");
  auto error_seen = when_modal<ErrorDialog>([](ErrorDialog* d) { d->close(); });
  select_server(0);
  QVERIFY(error_seen->isActive());
  for (QLabel* image : find_controls<QLabel>(page(), {"Image1", "Image2", "Image3", "Image4"}))
    QVERIFY(image->pixmap().isNull());
  QCOMPARE(find_control<ValueGrid>(page(), "sgrid_srv1")->text(0, 1),
           QStringLiteral("web01.sonnenschein-hosting.example"));
}

// A fault answered during the load shows the error dialog with the catalogue's message over the
// busy window; the dialog takes clicks, and the load goes on with the next step.
void tst_servers_page::fault_during_load_shows_usable_error_dialog() {
  open_window();
  sandbox_->set_canned(
      "server.get_server_status",
      "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
      "<member><name>faultCode</name><value><int>10039</int></value></member>"
      "<member><name>faultString</name><value><string>no right</string></value></member>"
      "</struct></value></fault></methodResponse>");
  QString message;
  bool usable = false;
  auto seen = when_modal<ErrorDialog>([&](ErrorDialog* d) {
    message = find_control<QLabel>(d, "StaticText1")->text();
    QPushButton* ok_button = find_control<QPushButton>(d, "btn_ok");
    usable = d->isEnabled() && ok_button->isEnabled();
    QTest::mouseClick(ok_button, Qt::LeftButton);
  });
  select_server(0);
  QCOMPARE(message, QStringLiteral("Permission denied!"));
  QVERIFY(usable);
  QCOMPARE(find_control<ValueGrid>(page(), "sgrid_srv_live")->text(0, 1), QString());
  QCOMPARE(find_control<OsRadioGroup>(page(), "rg_stable")->items().size(), 5);
}

void tst_servers_page::lasting_failure_ends_the_load_with_one_error_data() {
  QTest::addColumn<bool>("unreachable");  // else the login is refused in the middle of the load
  QTest::addColumn<QString>("message");
  // The last command that reached the server: after the status, only the image list, which went
  // out with the steps sent together before the status was answered.
  QTest::addColumn<QString>("last_method");
  QTest::newRow("server unreachable from the start") << true << "Unable to connect to the server!"
                                                     << "";
  QTest::newRow("login refused after the first pages were read")
      << false << "Authentication failed: Invalid user data, please check your data!"
      << "server.get_possible_os_images";
}

// A failure that every further run would repeat ends the load at once: one error dialog, no
// further run, and every page empty, also those read before it.
void tst_servers_page::lasting_failure_ends_the_load_with_one_error() {
  QFETCH(bool, unreachable);
  QFETCH(QString, message);
  QFETCH(QString, last_method);
  open_window();
  select_server(0);
  // A server that answers only error pages from now on, met by a new session: its login check
  // cannot reach the API. (A session that has logged in before reads an error page as an
  // unreadable answer of that one command.)
  if (unreachable) {
    sandbox_->set_switch("http500", "1");
    window_->run_context().tools->session().end_session();
  } else
    sandbox_->set_canned(
        "server.get_server_status",
        "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
        "<member><name>faultCode</name><value><int>10033</int></value></member>"
        "<member><name>faultString</name><value><string>refused</string></value></member>"
        "</struct></value></fault></methodResponse>");
  sandbox_->clear_calls();
  QStringList messages;
  auto seen = when_modal<ErrorDialog>([&](ErrorDialog* d) {
    messages << find_control<QLabel>(d, "StaticText1")->text();
    find_control<QPushButton>(d, "btn_ok")->click();
  });
  select_server(1);
  QCOMPARE(messages, QStringList{message});
  const QStringList called = methods(*sandbox_);
  if (unreachable)
    QVERIFY(called.size() <= 1);  // at most the first command reached the server
  else
    QCOMPARE(called.count(last_method), 1);
  if (!unreachable) QVERIFY(called.contains(QStringLiteral("server.get_server_status")));
  ServersPage* p = page();
  QCOMPARE(p->selected_server_id().value_or("none"), QStringLiteral("4712"));
  QCOMPARE(find_control<ValueGrid>(p, "sgrid_srv1")->text(0, 1), QString());
  QCOMPARE(find_control<ValueGrid>(p, "sgrid_srv_reset")->text(0, 1), QString());
  QCOMPARE(find_control<ValueGrid>(p, "sgrid_srv_ipv6")->text(0, 1), QString());
  QVERIFY(find_control<OsRadioGroup>(p, "rg_stable")->items().isEmpty());
  for (QLabel* image : find_controls<QLabel>(p, {"Image1", "Image2", "Image3", "Image4"}))
    QVERIFY(image->pixmap().isNull());
  QVERIFY(!window_->run_context().loading->isVisible());
  QVERIFY(window_->isEnabled());
}

void tst_servers_page::ipv6_address_created_then_reverse_entry_changed() {
  open_window();
  select_server(2);
  ServersPage* p = page();
  QCOMPARE(p->selected_server_id().value_or("none"), QStringLiteral("4819"));
  QVERIFY(!methods(*sandbox_).contains("server.ipv6addr_get_reverse"));
  QPushButton* create_ipv6_button = find_control<QPushButton>(p, "btn_set_ipv6");
  QVERIFY(!create_ipv6_button->isHidden());
  QPushButton* change_reverse_button = find_control<QPushButton>(p, "btn_ch_rev_entry");
  QVERIFY(change_reverse_button->isHidden());
  ValueGrid* ipv6_grid = find_control<ValueGrid>(p, "sgrid_srv_ipv6");
  QCOMPARE(ipv6_grid->text(0, 1), QString());

  sandbox_->clear_calls();
  create_ipv6_button->click();
  QVERIFY(tool_idle());
  QCOMPARE(methods(*sandbox_), (QStringList{"server.ipv6addr_set_main", "server.get_details",
                                            "server.ipv6addr_get_reverse"}));
  QCOMPARE(ipv6_grid->text(0, 1), QStringLiteral("2001:db8:1:4819::2"));
  QCOMPARE(ipv6_grid->text(1, 1), QStringLiteral("fe80::1"));
  QVERIFY(create_ipv6_button->isHidden());
  QVERIFY(!change_reverse_button->isHidden());

  // Enter in the box sends the change like the button.
  QLineEdit* reverse_entry_edit = find_control<QLineEdit>(p, "edit_rev_entry");
  reverse_entry_edit->setText("v6.test03.sonnenschein-hosting.example");
  auto seen = answer_message_box(QMessageBox::Ok);
  QTest::keyClick(reverse_entry_edit, Qt::Key_Return);
  QVERIFY(tool_idle());
  QVERIFY(seen->shown);
  QCOMPARE(seen->text, QStringLiteral("Reverse entry successfully changed!"));
  QCOMPARE(last_params(*sandbox_, "server.ipv6addr_set_reverse"),
           (std::map<std::string, std::string>{
               {"srv_id", "4819"},
               {"reverse_entry", "v6.test03.sonnenschein-hosting.example"},
               {"ipv6_address", "2001:db8:1:4819::2"}}));
  QVERIFY(window_->isEnabled());

  // A later change the provider refuses puts back the entry stored now, not the one loaded.
  reverse_entry_edit->setText("not a host!");
  auto error_seen = when_modal<ErrorDialog>([](ErrorDialog* d) { d->close(); });
  change_reverse_button->click();
  QVERIFY(tool_idle());
  QVERIFY(!error_seen->isActive());
  QCOMPARE(reverse_entry_edit->text(), QStringLiteral("v6.test03.sonnenschein-hosting.example"));
}

void tst_servers_page::reverse_entry_refused_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<bool>("runs");
  QTest::addColumn<QString>("message");
  QTest::newRow("provider refuses the format")
      << "not a host!" << true << "Wrong format for reverse entry!";
  QTest::newRow("quote cannot be sent") << "a\"b" << false << "";
  QTest::newRow("apostrophe and semicolon cannot be sent") << "a';b" << false << "";
}

void tst_servers_page::reverse_entry_refused() {
  QFETCH(QString, entry);
  QFETCH(bool, runs);
  QFETCH(QString, message);
  open_window();
  select_server(0);
  ServersPage* p = page();
  sandbox_->clear_calls();
  QLineEdit* reverse_entry_edit = find_control<QLineEdit>(p, "edit_rev_entry");
  reverse_entry_edit->setText(entry);
  QString shown;
  auto error_seen = when_modal<ErrorDialog>(
      [&shown](ErrorDialog* d) { shown = find_control<QLabel>(d, "StaticText1")->text(); });
  auto warning = answer_message_box(QMessageBox::Ok);
  find_control<QPushButton>(p, "btn_ch_rev_entry")->click();
  QVERIFY(tool_idle());
  if (runs) {
    QCOMPARE(methods(*sandbox_), QStringList{"server.ipv6addr_set_reverse"});
    QCOMPARE(shown, message);
    // The stored entry comes back into the box.
    QCOMPARE(reverse_entry_edit->text(), QStringLiteral("web01.sonnenschein-hosting.example"));
    QVERIFY(!warning->shown);
  } else {
    QVERIFY(methods(*sandbox_).isEmpty());
    QVERIFY(warning->shown);
    QCOMPARE(warning->text, value_refused_message("Reverse entry"));
    QCOMPARE(reverse_entry_edit->text(), entry);
  }
}

void tst_servers_page::server_actions_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("reset_checked");
  QTest::addColumn<QString>("method");
  QTest::addColumn<QStringList>("params");
  QTest::addColumn<QString>("message");
  QTest::newRow("hard reset") << "btn_reset" << false << "server.reset"
                              << QStringList{"srv_id=4711"} << "Server successfully reset!";
  QTest::newRow("rescue with reset") << "btn_activ_res" << true << "server.rescue_activate"
                                     << QStringList{"srv_id=4711", "srv_perform_reset=true"}
                                     << "Rescue mode successfully activated!";
  QTest::newRow("rescue without reset") << "btn_activ_res" << false << "server.rescue_activate"
                                        << QStringList{"srv_id=4711", "srv_perform_reset=false"}
                                        << "Rescue mode successfully activated!";
  QTest::newRow("re-installation of the preselected image")
      << "btn_reinstall" << false << "server.autoreinstall"
      << QStringList{"srv_id=4711", "srv_os_id=112", "srv_perform_reset=true"}
      << "Reinstallation succesfully started!";
}

void tst_servers_page::server_actions() {
  QFETCH(QString, button);
  QFETCH(bool, reset_checked);
  QFETCH(QString, method);
  QFETCH(QStringList, params);
  QFETCH(QString, message);
  open_window();
  auto* b = window_->findChild<QPushButton*>(button);
  QVERIFY(b);
  select_server(0);
  sandbox_->clear_calls();
  find_control<QCheckBox>(page(), "chb_reset")->setChecked(reset_checked);
  auto seen = answer_boxes("yes");
  b->click();
  QVERIFY(tool_idle());
  QCOMPARE(methods(*sandbox_), QStringList{method});
  QStringList sent;
  for (const sandbox_call& c : sandbox_->calls())
    if (c.method == method.toStdString())
      for (const auto& [name, value] : c.params)
        if (name != "login" && name != "password")
          sent << QString::fromStdString(name + "=" + value);
  QCOMPARE(sent, params);
  QVERIFY(!seen->texts.isEmpty());
  QCOMPARE(seen->texts.back(), message);
  if (method == "server.rescue_activate")
    QCOMPARE(page()->rescue_data().perform_reset, reset_checked ? "true" : "false");
  // Nothing is reloaded after an action.
  QCOMPARE(find_control<ValueGrid>(page(), "sgrid_srv_rescue")->text(3, 1),
           QStringLiteral("ready"));
}

// Reset and re-installation ask first, naming the server (and the OS); No is the default, and
// Escape, Return and No send nothing.
void tst_servers_page::erasing_actions_ask_first_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("question");
  QTest::addColumn<QString>("method");
  const QString reset = "Really reset web01.sonnenschein-hosting.example (198.51.100.23) now?";
  const QString reinstall =
      "Really re-install web01.sonnenschein-hosting.example (198.51.100.23) with Debian 6.0 "
      "(Squeeze) minimal 64 bit? All data on the server will be lost.";
  QTest::newRow("reset, yes") << "btn_reset"
                              << "yes" << reset << "server.reset";
  QTest::newRow("reset, no") << "btn_reset"
                             << "no" << reset << "";
  QTest::newRow("reset, escape") << "btn_reset"
                                 << "escape" << reset << "";
  QTest::newRow("reset, return takes the default") << "btn_reset"
                                                   << "return" << reset << "";
  QTest::newRow("re-install, yes") << "btn_reinstall"
                                   << "yes" << reinstall << "server.autoreinstall";
  QTest::newRow("re-install, escape") << "btn_reinstall"
                                      << "escape" << reinstall << "";
  QTest::newRow("re-install, return takes the default") << "btn_reinstall"
                                                        << "return" << reinstall << "";
}

void tst_servers_page::erasing_actions_ask_first() {
  QFETCH(QString, button);
  QFETCH(QString, answer);
  QFETCH(QString, question);
  QFETCH(QString, method);
  open_window();
  select_server(0);
  sandbox_->clear_calls();
  auto seen = answer_boxes(answer);
  window_->findChild<QPushButton*>(button)->click();
  QVERIFY(tool_idle());
  QVERIFY(!seen->texts.isEmpty());
  QCOMPARE(seen->titles.front(), QStringLiteral("Question"));
  QCOMPARE(seen->texts.front(), question);
  QCOMPARE(seen->default_no, QList<bool>{true});
  QCOMPARE(methods(*sandbox_), method.isEmpty() ? QStringList() : QStringList{method});
  QCOMPARE(seen->texts.size(), method.isEmpty() ? 1 : 2);
}

// F5 reloads the lists with the loading dialog, as the other loads do; Cancel ends the reload
// once the answers under way are read, and the window is usable again.
void tst_servers_page::refresh_shows_the_loading_dialog_with_cancel() {
  open_window();
  sandbox_->set_switch("slow_ms", "300");
  auto* loading = window_->findChild<LoadingDialog*>();
  QVERIFY(loading);
  QTRY_VERIFY(!loading->isVisible());  // the login's reload has closed it
  find_control<QAction>(window_, "mi_upd")->trigger();
  QTRY_VERIFY(loading->isVisible());
  QVERIFY(BusyGuard::is_busy(window_.get()));
  QTest::mouseClick(find_control<QPushButton>(loading, "btn_cancel"), Qt::LeftButton);
  QVERIFY(tool_idle());
  QTRY_VERIFY(!loading->isVisible());
  QVERIFY(!BusyGuard::is_busy(window_.get()));
  QVERIFY(window_->isEnabled());
  sandbox_->set_switch("slow_ms", "0");
}

// The actions on a server are disabled until a server's details are loaded.
void tst_servers_page::actions_enabled_once_a_server_is_loaded() {
  open_window();
  ServersPage* p = page();
  const QList<QPushButton*> actions = find_controls<QPushButton>(
      p, {"btn_reset", "btn_activ_res", "btn_reinstall", "btn_set_ipv6"});
  for (QPushButton* button : actions)
    QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
  select_server(2);  // a server without IPv6 address: "create" is offered
  for (QPushButton* button : actions)
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
  QVERIFY(!find_control<QPushButton>(p, "btn_set_ipv6")->isHidden());
  find_control<QAction>(window_, "mi_upd")->trigger();
  QVERIFY(tool_idle());
  for (QPushButton* button : actions)
    QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
}

// A ticket being written keeps its subject, text and queue through a refresh and a login
// change; only a created ticket empties the form.
void tst_servers_page::half_written_ticket_survives_data() {
  QTest::addColumn<bool>("login_change");
  QTest::newRow("refresh") << false;
  QTest::newRow("login changed") << true;
}

void tst_servers_page::half_written_ticket_survives() {
  QFETCH(bool, login_change);
  open_window();
  SupportPage* support = find_control<SupportPage>(window_, "tab_sup");
  QComboBox* queue_box = find_control<QComboBox>(support, "cb_sup_que");
  QCOMPARE(queue_box->count(), 4);
  queue_box->setCurrentIndex(2);
  QLineEdit* subject_edit = find_control<QLineEdit>(support, "edit_sup_sbj");
  subject_edit->setText("web01 down");
  QPlainTextEdit* ticket_text_edit = find_control<QPlainTextEdit>(support, "memo_sup_cont");
  ticket_text_edit->setPlainText("Since 08:00.\nPlease look.");
  if (login_change) {
    window_->set_reload_pending(true);
    window_->refresh_all();
  } else {
    find_control<QAction>(window_, "mi_upd")->trigger();
  }
  QVERIFY(tool_idle());
  QVERIFY(methods(*sandbox_).contains("support.get_possible_queues"));
  QCOMPARE(subject_edit->text(), QStringLiteral("web01 down"));
  QCOMPARE(ticket_text_edit->toPlainText(), QStringLiteral("Since 08:00.\nPlease look."));
  QCOMPARE(queue_box->count(), 4);
  QCOMPARE(queue_box->currentIndex(), 2);
}

void tst_servers_page::reinstall_takes_the_one_choice() {
  open_window();
  select_server(0);
  ServersPage* p = page();
  // A click on a testing image takes the choice away from the stable group.
  OsRadioGroup* testing_os_group = find_control<OsRadioGroup>(p, "rg_testing");
  auto* testing = testing_os_group->findChild<QRadioButton*>("item_1");
  QVERIFY(testing);
  QTest::mouseClick(testing, Qt::LeftButton);
  QVERIFY(tool_idle());
  QCOMPARE(testing_os_group->selected_index(), 1);
  QCOMPARE(find_control<OsRadioGroup>(p, "rg_stable")->selected_index(), -1);
  sandbox_->clear_calls();
  {
    auto seen = answer_boxes("yes");
    find_control<QPushButton>(p, "btn_reinstall")->click();
    QVERIFY(tool_idle());
    QCOMPARE(seen->texts.size(), 2);
    QVERIFY(seen->texts.front().contains(" with openSUSE 12.2 64 bit? "));
    QCOMPARE(seen->texts.back(), QStringLiteral("Reinstallation succesfully started!"));
  }
  QCOMPARE(last_params(*sandbox_, "server.autoreinstall").at("srv_os_id"), "140");

  // With nothing chosen nothing is sent.
  testing_os_group->clear_selection();
  sandbox_->clear_calls();
  auto seen = answer_message_box(QMessageBox::Ok);
  find_control<QPushButton>(p, "btn_reinstall")->click();
  QVERIFY(tool_idle());
  QCOMPARE(seen->text, QStringLiteral("No operating system selected!"));
  QVERIFY(methods(*sandbox_).isEmpty());
}

// An OS name with "&" in it is shown and read out as written, not taken as a keyboard shortcut.
void tst_servers_page::os_names_shown_as_written() {
  OsRadioGroup group(QStringLiteral("Stable operating systems"));
  group.set_items({QStringLiteral("Plesk & Debian"), QStringLiteral("R&D && QA")}, 1);
  QCOMPARE(group.items(), (QStringList{"Plesk & Debian", "R&D && QA"}));
  QCOMPARE(group.selected_index(), 1);
  for (QAbstractButton* item : group.item_buttons()) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), group.items().at(group.item_buttons().indexOf(item)));
  }
}

void tst_servers_page::refresh_clears_every_selection() {
  open_window();
  select_server(1);
  find_control<QAction>(window_, "mi_upd")->trigger();
  QVERIFY(tool_idle());
  ServersPage* p = page();
  QVERIFY(!p->selected_server_id());
  QTableWidget* server_list_grid = find_control<QTableWidget>(p, "sgrid_srv_list");
  QCOMPARE(server_list_grid->rowCount(), 3);
  QVERIFY(server_list_grid->selectedItems().isEmpty());
  ValueGrid* configuration_grid = find_control<ValueGrid>(p, "sgrid_srv1");
  QCOMPARE(configuration_grid->text(0, 0), QStringLiteral("Server name:"));
  QCOMPARE(configuration_grid->text(0, 1), QString());
  ValueGrid* hardware_grid = find_control<ValueGrid>(p, "sgrid_srv3");
  QCOMPARE(hardware_grid->text(3, 1), QStringLiteral(" MB "));
  QCOMPARE(hardware_grid->text(4, 1), QStringLiteral(" x  GB"));
  QVERIFY(find_control<OsRadioGroup>(p, "rg_stable")->items().isEmpty());
  QVERIFY(!find_control<QPushButton>(p, "btn_set_ipv6")->isHidden());
  QVERIFY(find_control<QPushButton>(p, "btn_ch_rev_entry")->isHidden());
  QVERIFY(find_control<QLabel>(p, "Image1")->pixmap().isNull());
  // Selecting the row selected before the refresh loads it again.
  select_server(1);
  QCOMPARE(p->selected_server_id().value_or("none"), QStringLiteral("4712"));
}

void tst_servers_page::help_opens_the_manual() {
  QStringList opened;
  set_address_opener([&opened](const QString& a) { opened << a; });
  window_ = std::make_unique<MainWindow>();
  find_control<QAction>(window_, "mitem_help")->trigger();
  set_address_opener({});
  QCOMPARE(opened, QStringList{QString::fromStdString(endpoints().wiki_base) +
                               "/index.php/Manual_Tarnwick/en"});
  QVERIFY(opened.front().startsWith("https://localhost"));
}

void tst_servers_page::window_state_data() {
  QTest::addColumn<QString>("section");
  QTest::addColumn<bool>("log_in");
  QTest::addColumn<QString>("wstate");
  QTest::addColumn<QSize>("size");       // expected; empty: not checked
  QTest::addColumn<QPoint>("position");  // expected; (-1, -1): centred on the screen
  const QPoint unchanged(-2, -2);
  QTest::newRow("no window section: 800 x 600")
      << "" << false << "wsNormal" << QSize(800, 600) << unchanged;
  QTest::newRow("normal round trip")
      << "[window]\r\nwstate=wsNormal\r\nwwidth=640\r\nwheight=480\r\nwleft=30\r\nwtop=40\r\n"
      << false << "wsNormal" << QSize(640, 480) << QPoint(30, 40);
  QTest::newRow("maximized, other keys ignored")
      << "[window]\r\nwstate=wsMaximized\r\nwwidth=300\r\nwheight=200\r\n"
      << true << "wsMaximized" << QSize() << unchanged;
  QTest::newRow("numbers that are not whole numbers")
      << "[window]\r\nwwidth=abc\r\nwheight=12.5\r\nwleft=1e3\r\nwtop=\r\n"
      << false << "wsNormal" << QSize(800, 600) << unchanged;
  QTest::newRow("position off every screen")
      << "[window]\r\nwwidth=400\r\nwheight=300\r\nwleft=30000\r\nwtop=-30000\r\n"
      << false << "wsNormal" << QSize(400, 300) << QPoint(-1, -1);
}

// The state read at start-up and written when the window closes: with the login cancelled the
// window closes at once and writes what it restored; with a login it opens in the saved state.
void tst_servers_page::window_state() {
  QFETCH(QString, section);
  QFETCH(bool, log_in);
  QFETCH(QString, wstate);
  QFETCH(QSize, size);
  QFETCH(QPoint, position);
  QVERIFY(store_login("demo", section.toUtf8()));
  window_ = std::make_unique<MainWindow>();
  const QPoint created_at = window_->geometry().topLeft();
  // Answered once the start-up version check is over.
  auto login = when_modal<LoginDialog>(
      [log_in](LoginDialog* d) {
        if (log_in) emit d->login_succeeded();
        d->reject();
      },
      [](LoginDialog* d) { return !d->update_check() && !BusyGuard::is_busy(d); });
  const bool shown = window_->start_up();
  QCOMPARE(shown, log_in);
  if (log_in) {
    window_->set_reload_pending(false);
    QTRY_VERIFY(window_->isMaximized());
    window_->close();
  }
  QCOMPARE(setting("window", "wstate"), wstate);
  QCOMPARE(setting("login", "name"), QStringLiteral("demo"));
  QCOMPARE(setting("login", "pass"), QStringLiteral("demo"));
  const QSize saved_size(setting("window", "wwidth").toInt(), setting("window", "wheight").toInt());
  const QPoint saved_pos(setting("window", "wleft").toInt(), setting("window", "wtop").toInt());
  for (const char* key : {"wwidth", "wheight", "wleft", "wtop"}) {
    bool whole = false;
    setting("window", key).toInt(&whole);
    QVERIFY2(whole, key);
  }
  if (size.isValid()) QCOMPARE(saved_size, size);
  if (position == QPoint(-1, -1)) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.intersects(QRect(saved_pos, saved_size)));
    QVERIFY2(qAbs(QRect(saved_pos, saved_size).center().x() - screen.center().x()) <= 1,
             qPrintable(QString::number(saved_pos.x())));
  } else if (position == QPoint(-2, -2)) {
    if (!log_in) QCOMPARE(saved_pos, created_at);
  } else {
    QCOMPARE(saved_pos, position);
  }
  struct stat st {};
  QCOMPARE(::stat(QFile::encodeName(config_path()).constData(), &st), 0);
  QCOMPARE(st.st_mode & 0777, 0600u);
}

QTEST_MAIN(tst_servers_page)
#include "tst_servers_page.moc"
