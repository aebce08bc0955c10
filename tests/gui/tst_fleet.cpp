// The main window with a reseller's fleet (the sandbox's "fleet" account: 300 servers, 300 domain
// orders) and with the demo account: finding a server by filter, sort and keys, the server id
// and the copy menu, the server data page in a small window, record names relative to the domain
// and the record area's room, staying on the same entry across a reload, pages emptied as a load
// starts and put back when it is cancelled, and Ctrl+Q.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/ini_file.h"
#include "demo_account.h"
#include "gui_test_helpers.h"
#include "tarnwick/dialogs/dns_record_dialog.h"
#include "tarnwick/pages/domains_page.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/pages/servers_page.h"

namespace {

// The rows of a list that the filter leaves shown.
QList<int> shown_rows(const QTableWidget* list) {
  QList<int> rows;
  for (int r = 0; r < list->rowCount(); ++r)
    if (!list->isRowHidden(r)) rows << r;
  return rows;
}

// Types `text` into a filter field key by key, as the user does (text beyond ASCII, which the
// test's keyboard lacks, as one input).
void type_filter(QLineEdit* field, const QString& text) {
  field->clear();
  field->setFocus();
  bool ascii = true;
  for (const QChar c : text) ascii = ascii && c.unicode() < 128;
  if (ascii)
    QTest::keyClicks(field, text);
  else
    field->insert(text);
}

// Runs `act` once, as soon as the loading dialog shows (it is not modal: the window under it is
// held busy instead). The watch ends with the returned timer.
std::unique_ptr<QTimer> when_loading(const std::function<void(LoadingDialog*)>& act) {
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, act] {
    LoadingDialog* dialog = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* loading = qobject_cast<LoadingDialog*>(window); loading && loading->isVisible())
        dialog = loading;
    if (!dialog) return;
    t->stop();
    act(dialog);
  });
  t->start();
  return timer;
}

}  // namespace

class tst_fleet : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void server_filter_data();
  void server_filter();
  void filter_keys_and_ipv6();
  void domain_filter_data();
  void domain_filter();
  void server_rows_show_name_and_address();
  void sort_keeps_selection_and_is_remembered_data();
  void sort_keeps_selection_and_is_remembered();
  void home_and_end_select_like_a_click_data();
  void home_and_end_select_like_a_click();
  void server_id_and_copy_menu_data();
  void server_id_and_copy_menu();
  void server_data_fits_a_small_window();
  void relative_record_names_data();
  void relative_record_names();
  void record_columns_and_splitter();
  void new_dns_record_starts_with_default_ttl();
  void reload_keeps_the_place_data();
  void reload_keeps_the_place();
  void load_empties_pages_as_it_starts();
  void cancel_puts_back_what_was_shown_data();
  void cancel_puts_back_what_was_shown();
  void cancel_of_an_order_load_puts_it_back();
  void ctrl_q_quits();

 private:
  void open_window(const char* account, QSize size = {});
  ServersPage* servers() const { return find_control<ServersPage>(window_, "tab_server"); }
  DomainsPage* domains() const { return find_control<DomainsPage>(window_, "tab_domain"); }
  QTableWidget* server_list() const {
    return find_control<QTableWidget>(servers(), "sgrid_srv_list");
  }
  QTableWidget* domain_list() const {
    return find_control<QTableWidget>(domains(), "sgrid_dom_list");
  }
  void show_tab(QWidget* tab) const {
    find_control<QTabWidget>(window_, "PageControl1")->setCurrentWidget(tab);
  }
  // Selects `row` of the server list as a click does and waits for its load.
  void select_server_row(int row) const;
  void select_order_row(int row) const;
  // The row of the server with this id.
  int row_of_server(const QString& server_id) const;

  demo_account account_;
  std::unique_ptr<MainWindow> window_;
};

void tst_fleet::initTestCase() {
  const QString failed = failure_of([this] { account_.start(); });
  QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_fleet::cleanupTestCase() { account_.stop(); }

void tst_fleet::init() {
  account_.sandbox().reset();
  account_.log_in_as("demo");
}

void tst_fleet::cleanup() {
  window_.reset();
  account_.sandbox().set_switch("slow_ms", "0");
}

void tst_fleet::open_window(const char* account, QSize size) {
  account_.log_in_as(account);
  window_ = open_loaded_window(size);
  QVERIFY(window_);
  account_.sandbox().clear_calls();
}

void tst_fleet::select_server_row(int row) const {
  QSignalSpy shown(servers(), &ServersPage::server_shown);
  server_list()->selectRow(row);
  QVERIFY(tool_idle());
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
}

void tst_fleet::select_order_row(int row) const {
  QSignalSpy shown(domains(), &DomainsPage::order_shown);
  domain_list()->selectRow(row);
  QVERIFY(tool_idle());
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
}

int tst_fleet::row_of_server(const QString& server_id) const {
  const std::vector<ServerContract>& contracts = servers()->server_contracts();
  for (std::size_t i = 0; i < contracts.size(); ++i)
    if (contracts[i].server_id == server_id) return static_cast<int>(i);
  return -1;
}

void tst_fleet::server_filter_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("shown");
  QTest::addColumn<QString>("first_order");  // order number of the first row shown
  QTest::newRow("nothing typed") << "" << 300 << "205001";
  QTest::newRow("server name") << "web001." << 1 << "205001";
  QTest::newRow("name, other case") << "MAIL003.KUNDE02" << 1 << "205003";
  QTest::newRow("order number") << "205010" << 1 << "205010";
  QTest::newRow("server id") << "5042" << 1 << "205042";
  QTest::newRow("main IP") << "10.20.0.43" << 1 << "205043";
  QTest::newRow("product") << "storage box" << 60 << "205004";
  QTest::newRow("status") << "LOCKED" << 50 << "205006";
  QTest::newRow("blanks around") << "  web001.  " << 1 << "205001";
  QTest::newRow("no match") << "zzz" << 0 << "";
}

// The filter keeps the entries with the typed text in one of their fields, whatever its case,
// as it is typed; the count beside it says how many of all are shown.
void tst_fleet::server_filter() {
  QFETCH(QString, typed);
  QFETCH(int, shown);
  QFETCH(QString, first_order);
  open_window("fleet");
  show_tab(servers());
  auto* field = find_control<QLineEdit>(servers(), "edit_srv_filter");
  QCOMPARE(field->placeholderText(), QStringLiteral("Filter: name, IP, order, product"));
  QCOMPARE(field->accessibleName(), QStringLiteral("Filter: name, IP, order, product"));
  type_filter(field, typed);
  const QList<int> rows = shown_rows(server_list());
  QCOMPARE(rows.size(), shown);
  if (!rows.isEmpty())
    QCOMPARE(servers()->server_contracts()[std::size_t(rows.front())].order_id, first_order);
  QCOMPARE(find_control<QLabel>(servers(), "lbl_srv_count")->text(),
           QStringLiteral("%1 of 300 servers").arg(shown));
  // Nothing typed shows every entry again.
  field->clear();
  QCOMPARE(shown_rows(server_list()).size(), 300);
  QCOMPARE(find_control<QLabel>(servers(), "lbl_srv_count")->text(),
           QStringLiteral("300 of 300 servers"));
}

// Ctrl+F reaches the filter of the tab shown, Escape empties it; a server's IPv6 address finds
// it once the server has been loaded (the list answer carries none); a server hidden by the
// filter stays selected and shown.
void tst_fleet::filter_keys_and_ipv6() {
  open_window("fleet");
  show_tab(servers());
  window_->activateWindow();
  server_list()->setFocus();
  QTest::keyClick(server_list(), Qt::Key_F, Qt::ControlModifier);
  auto* field = find_control<QLineEdit>(servers(), "edit_srv_filter");
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
  QTest::keyClicks(field, "2001:db8:20:2b::");
  QCOMPARE(shown_rows(server_list()).size(), 0);
  QTest::keyClick(field, Qt::Key_Escape);
  QCOMPARE(field->text(), QString());
  QCOMPARE(shown_rows(server_list()).size(), 300);

  select_server_row(row_of_server("5043"));
  type_filter(field, "2001:db8:20:2b::");
  QCOMPARE(shown_rows(server_list()), QList<int>{row_of_server("5043")});
  type_filter(field, "db001.");
  QVERIFY(server_list()->isRowHidden(row_of_server("5043")));
  QCOMPARE(servers()->selected_server_id().value_or("none"), QStringLiteral("5043"));
  QCOMPARE(server_list()->currentRow(), row_of_server("5043"));
  QCOMPARE(find_control<ValueGrid>(servers(), "sgrid_srv1")->text(5, 1), QStringLiteral("5043"));

  show_tab(domains());
  domain_list()->setFocus();
  QTest::keyClick(domain_list(), Qt::Key_F, Qt::ControlModifier);
  QTRY_COMPARE(QApplication::focusWidget(),
               static_cast<QWidget*>(find_control<QLineEdit>(domains(), "edit_dom_filter")));
}

void tst_fleet::domain_filter_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("shown");
  QTest::newRow("order number") << "7002" << 1;
  QTest::newRow("domain name") << "kunde01" << 10;
  QTest::newRow("special characters") << "MÜLLER-bäckerei" << 1;
  QTest::newRow("xn-- form") << "xn--mller" << 1;
  QTest::newRow("no match") << "nirgendwo" << 0;
}

void tst_fleet::domain_filter() {
  QFETCH(QString, typed);
  QFETCH(int, shown);
  open_window("fleet");
  auto* field = find_control<QLineEdit>(domains(), "edit_dom_filter");
  QVERIFY(!field->accessibleName().isEmpty());
  type_filter(field, typed);
  QCOMPARE(shown_rows(domain_list()).size(), shown);
  QCOMPARE(find_control<QLabel>(domains(), "lbl_dom_count")->text(),
           QStringLiteral("%1 of 300 domain orders").arg(shown));
}

// Under order number, product and status each server row shows its name and main address,
// one line each, shortened with "…" in a narrow list; the whole text is its tooltip and what a
// screen reader reads. Row heights follow the texts: every row holds its five lines.
void tst_fleet::server_rows_show_name_and_address() {
  open_window("demo", QSize(800, 600));
  show_tab(servers());
  const QTableWidgetItem* item = server_list()->item(0, 0);
  const QString whole = QStringLiteral(
      "104711\nRoot Server EX 40 – Nürnberg\nready\nweb01.sonnenschein-hosting.example\n"
      "198.51.100.23");
  QCOMPARE(item->toolTip(), whole);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(server_list());
  QVERIFY(list);
  QAccessibleInterface* cell = list->tableInterface()->cellAt(0, 0);
  QVERIFY(cell);
  QCOMPARE(cell->text(QAccessible::Name), whole);
  const int line = QFontMetrics(server_list()->font()).lineSpacing();
  for (int r = 0; r < server_list()->rowCount(); ++r)
    QVERIFY(server_list()->rowHeight(r) >= 5 * line);
  // The name is wider than the list: it is drawn shortened, not wrapped onto another line.
  QVERIFY(QFontMetrics(server_list()->font())
                  .horizontalAdvance(QStringLiteral("web01.sonnenschein-hosting.example")) >
              server_list()->columnWidth(0) ||
          server_list()->rowHeight(0) < 7 * line);
}

void tst_fleet::sort_keeps_selection_and_is_remembered_data() {
  QTest::addColumn<QString>("choice");
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("first_order");
  QTest::newRow("name") << "name"
                        << "name"
                        << "205005";  // backup005...
  QTest::newRow("status") << "status"
                          << "status"
                          << "205004";  // "in process"
  QTest::newRow("order number") << "order number"
                                << "order"
                                << "205001";
}

// The list sorts by the choice above it; the server shown stays selected in its new place and
// is not loaded again; the choice is kept in the settings and sorts the list of the next window.
void tst_fleet::sort_keeps_selection_and_is_remembered() {
  QFETCH(QString, choice);
  QFETCH(QString, stored);
  QFETCH(QString, first_order);
  open_window("fleet");
  show_tab(servers());
  select_server_row(row_of_server("5010"));
  account_.sandbox().clear_calls();
  auto* sort = find_control<QComboBox>(servers(), "cb_srv_sort");
  const int index = sort->findText(choice);
  QVERIFY(index >= 0);
  sort->setCurrentIndex(index);
  emit sort->activated(index);
  QVERIFY(tool_idle());
  QCOMPARE(servers()->server_contracts().front().order_id, first_order);
  const int row = row_of_server("5010");
  QCOMPARE(server_list()->currentRow(), row);
  QVERIFY(server_list()->selectionModel()->isRowSelected(row, {}));
  QCOMPARE(servers()->selected_server_id().value_or("none"), QStringLiteral("5010"));
  QVERIFY(account_.calls_of("server.get_details").empty());
  QCOMPARE(setting("window", "server_sort"), stored);
  // Row i is entry i, also after sorting.
  QVERIFY(server_list()->item(0, 0)->text().startsWith(first_order));

  // The next window, with the settings as this one left them.
  window_.reset();
  window_ = open_loaded_window();
  QVERIFY(window_);
  QCOMPARE(servers()->server_contracts().front().order_id, first_order);
  QCOMPARE(find_control<QComboBox>(servers(), "cb_srv_sort")->currentText(), choice);
}

void tst_fleet::home_and_end_select_like_a_click_data() {
  QTest::addColumn<bool>("domain");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("last");  // the entry End selects; Home then selects the first
  QTest::addColumn<QString>("first");
  QTest::newRow("servers") << false << ""
                           << "4819"
                           << "4711";
  QTest::newRow("servers, filtered") << false << "db01"
                                     << "4712"
                                     << "4712";
  QTest::newRow("domain orders") << true << ""
                                 << "3103"
                                 << "3101";
  QTest::newRow("domain orders, filtered") << true << "xn--"
                                           << "3102"
                                           << "3102";
}

void tst_fleet::home_and_end_select_like_a_click() {
  QFETCH(bool, domain);
  QFETCH(QString, filter);
  QFETCH(QString, last);
  QFETCH(QString, first);
  open_window("demo");
  QWidget* tab = domain ? static_cast<QWidget*>(domains()) : static_cast<QWidget*>(servers());
  show_tab(tab);
  QTableWidget* list = domain ? domain_list() : server_list();
  type_filter(find_control<QLineEdit>(tab, domain ? "edit_dom_filter" : "edit_srv_filter"), filter);
  const auto selected = [&] {
    return domain ? domains()->selected_order_id().value_or("none")
                  : servers()->selected_server_id().value_or("none");
  };
  for (const auto& [key, wanted] : {std::pair{Qt::Key_End, last}, std::pair{Qt::Key_Home, first}}) {
    QSignalSpy server_shown(servers(), &ServersPage::server_shown);
    QSignalSpy order_shown(domains(), &DomainsPage::order_shown);
    list->setFocus();
    QTest::keyClick(list, key);
    // Loaded as after a click (unless it was already the one shown).
    if (key == Qt::Key_End || wanted != last) {
      QSignalSpy& shown = domain ? order_shown : server_shown;
      QVERIFY(!shown.isEmpty() || shown.wait(60000));
    }
    QVERIFY(tool_idle());
    QCOMPARE(selected(), wanted);
    QVERIFY(list->selectionModel()->isRowSelected(list->currentRow(), {}));
    QVERIFY(!list->isRowHidden(list->currentRow()));
  }
}

void tst_fleet::server_id_and_copy_menu_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("copied");
  QTest::newRow("id") << "Copy server id"
                      << "4712";
  QTest::newRow("name") << "Copy server name"
                        << "db01.sonnenschein-hosting.example";
  QTest::newRow("address") << "Copy IP address"
                           << "203.0.113.40";
}

// "Server data" shows the id tarncli takes; the list's context menu copies a server's id, name
// or address.
void tst_fleet::server_id_and_copy_menu() {
  QFETCH(QString, action);
  QFETCH(QString, copied);
  open_window("demo");
  show_tab(servers());
  select_server_row(1);
  const ValueGrid* grid = find_control<ValueGrid>(servers(), "sgrid_srv1");
  QCOMPARE(grid->text(5, 0), QStringLiteral("Server id:"));
  QCOMPARE(grid->text(5, 1), QStringLiteral("4712"));

  QApplication::clipboard()->clear();
  QStringList offered;
  QTimer watch;
  watch.setInterval(10);
  connect(&watch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    watch.stop();
    for (QAction* a : menu->actions()) offered << a->text();
    for (QAction* a : menu->actions())
      if (a->text() == action) a->trigger();
    menu->close();
  });
  watch.start();
  const QRect cell = server_list()->visualItemRect(server_list()->item(1, 0));
  emit server_list()->customContextMenuRequested(cell.center());
  QCOMPARE(offered, (QStringList{"Copy server id", "Copy server name", "Copy IP address"}));
  QCOMPARE(QApplication::clipboard()->text(), copied);
}

// At 800 x 600 the "Server data" page fits its tab: no sideways scroll bar, each grid within
// the page, a value too long for its column shortened and whole in its tooltip.
void tst_fleet::server_data_fits_a_small_window() {
  open_window("demo", QSize(800, 600));
  show_tab(servers());
  select_server_row(0);
  auto* page = find_control<QScrollArea>(servers(), "tab_srv_details");
  find_control<QTabWidget>(servers(), "PageControl2")->setCurrentWidget(page);
  QApplication::processEvents();
  QVERIFY(!page->horizontalScrollBar()->isVisible());
  for (const char* name : {"sgrid_srv1", "sgrid_srv2", "sgrid_srv3"}) {
    const ValueGrid* grid = find_control<ValueGrid>(servers(), name);
    QVERIFY2(grid->geometry().right() < page->viewport()->width(), name);
    for (int r = 0; r < grid->rowCount(); ++r)
      QCOMPARE(grid->item(r, 1)->toolTip(), grid->text(r, 1));
  }
  const ValueGrid* software = find_control<ValueGrid>(servers(), "sgrid_srv2");
  QCOMPARE(software->text(0, 1), QStringLiteral("Debian 6.0 (Squeeze) minimal 64 bit"));
}

void tst_fleet::relative_record_names_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("domain");
  QTest::addColumn<QString>("shown");
  QTest::newRow("the domain itself") << "example.com"
                                     << "example.com"
                                     << "@";
  QTest::newRow("other case") << "Example.COM"
                              << "example.com"
                              << "@";
  QTest::newRow("subdomain") << "www.example.com"
                             << "example.com"
                             << "www";
  QTest::newRow("deeper") << "_sip._tcp.example.com"
                          << "example.com"
                          << "_sip._tcp";
  QTest::newRow("wildcard") << "*.example.com"
                            << "example.com"
                            << "*";
  QTest::newRow("outside") << "mail.example.net"
                           << "example.com"
                           << "mail.example.net";
  QTest::newRow("same ending, no dot") << "myexample.com"
                                       << "example.com"
                                       << "myexample.com";
  QTest::newRow("no domain known") << "www.example.com"
                                   << ""
                                   << "www.example.com";
}

void tst_fleet::relative_record_names() {
  QFETCH(QString, name);
  QFETCH(QString, domain);
  QFETCH(QString, shown);
  QCOMPARE(relative_record_name(name, domain), shown);
}

// The record grids' columns can be sized by the user and stay so; the split between the domain
// list and the records is kept in the settings and comes back; a larger window gives its room
// to the record grids, not to the list.
void tst_fleet::record_columns_and_splitter() {
  open_window("demo", QSize(934, 586));
  show_tab(domains());
  select_order_row(0);
  auto* dns = find_control<QTableWidget>(domains(), "sgrid_dom_dns");
  QHeaderView* header = dns->horizontalHeader();
  for (int c = 0; c < dns->columnCount(); ++c)
    QCOMPARE(header->sectionResizeMode(c), QHeaderView::Interactive);
  // Fitted to the widest value at first.
  QVERIFY(dns->columnWidth(1) >= static_cast<const QAbstractItemView*>(dns)->sizeHintForColumn(1));
  header->resizeSection(0, 260);
  auto* list_box = find_control<QWidget>(domains(), "GroupBox2");
  const int list_width = list_box->width();
  const int grid_width = dns->width();
  window_->resize(1600, 900);
  QTRY_VERIFY(dns->width() > grid_width + 500);
  QVERIFY(list_box->width() < list_width + 60);
  QCOMPARE(dns->columnWidth(0), 260);

  // The user moves the split: the list's new width is kept and comes back in the next window.
  auto* splitter = find_control<QSplitter>(domains(), "splitter_dom");
  QWidget* handle = splitter->handle(1);
  const QPoint from = handle->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  const QPoint to = from + QPoint(120, 0);
  QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &release);
  const int moved = list_box->width();
  QVERIFY(moved > list_width + 60);
  QCOMPARE(setting("window", "dom_list_width").toInt(), splitter->sizes().front());

  window_.reset();
  window_ = open_loaded_window(QSize(1600, 900));
  QVERIFY(window_);
  show_tab(domains());
  QTRY_COMPARE(find_control<QSplitter>(domains(), "splitter_dom")->sizes().front(),
               setting("window", "dom_list_width").toInt());
}

// A new DNS record starts with the TTL its label names as the default, and saving it unchanged
// sends that TTL; the dialog shows the full name of the record as typed.
void tst_fleet::new_dns_record_starts_with_default_ttl() {
  open_window("demo");
  show_tab(domains());
  select_order_row(0);
  account_.sandbox().clear_calls();
  QString ttl;
  QString full_name;
  const auto box = answer_message_box(QMessageBox::Ok);
  const auto watch = when_modal<DnsRecordDialog>([&](DnsRecordDialog* dialog) {
    ttl = find_control<QLineEdit>(dialog, "edit_dom_ttl")->text();
    find_control<QLineEdit>(dialog, "edit_dom_resv")->setText("neu");
    full_name = find_control<QLabel>(dialog, "lbl_dom_fullname")->text();
    find_control<QLineEdit>(dialog, "edit_dom_target")->setText("198.51.100.9");
    find_control<QPushButton>(dialog, "btn_save")->click();
    QVERIFY(tool_idle());
  });
  find_control<QPushButton>(domains(), "btn_dom_dns_cr")->click();
  QVERIFY(tool_idle());
  QCOMPARE(ttl, QStringLiteral("86400"));
  QCOMPARE(full_name, QStringLiteral("Full name: neu.sonnenschein-hosting.example"));
  QCOMPARE(box->text, QStringLiteral("DNS record successfully created!"));
  const auto created = account_.calls_of("domain.dns_create_record");
  QCOMPARE(created.size(), size_t(1));
  QCOMPARE(call_param(created[0], "dns_record_ttl").value_or("none"), "86400");
}

void tst_fleet::reload_keeps_the_place_data() {
  QTest::addColumn<bool>("domain");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("sub_page");
  QTest::addColumn<QString>("account_after");  // the login the reload is made with
  QTest::addColumn<bool>("kept");
  QTest::newRow("server, F5") << false << 1 << 1 << "demo" << true;
  QTest::newRow("domain order, F5") << true << 1 << 0 << "demo" << true;
  QTest::newRow("server gone") << false << 1 << 1 << "fleet" << false;
  QTest::newRow("domain order gone") << true << 1 << 0 << "fleet" << false;
}

// F5 (and a new login, which reloads the same way) keeps the tab, the entry and its sub-page:
// the entry is selected and loaded again. An entry the reload no longer lists leaves the tab
// shown as after a first login, with nothing selected.
void tst_fleet::reload_keeps_the_place() {
  QFETCH(bool, domain);
  QFETCH(int, row);
  QFETCH(int, sub_page);
  QFETCH(QString, account_after);
  QFETCH(bool, kept);
  open_window("demo");
  auto* tabs = find_control<QTabWidget>(window_, "PageControl1");
  auto* pages = find_control<QTabWidget>(
      domain ? static_cast<QWidget*>(domains()) : static_cast<QWidget*>(servers()),
      domain ? "PageControl3" : "PageControl2");
  show_tab(domain ? static_cast<QWidget*>(domains()) : static_cast<QWidget*>(servers()));
  if (domain)
    select_order_row(row);
  else
    select_server_row(row);
  pages->setCurrentIndex(sub_page);
  const QString id = domain ? *domains()->selected_order_id() : *servers()->selected_server_id();

  account_.log_in_as(account_after.toStdString());
  QSignalSpy server_shown(servers(), &ServersPage::server_shown);
  QSignalSpy order_shown(domains(), &DomainsPage::order_shown);
  QSignalSpy reloaded(window_.get(), &MainWindow::reload_done);
  window_->activateWindow();
  QTest::keyClick(window_.get(), Qt::Key_F5);
  QVERIFY(reloaded.wait(60000));
  QVERIFY(tool_idle());
  if (!kept) {
    QCOMPARE(tabs->currentWidget(), static_cast<QWidget*>(domains()));
    QVERIFY(!servers()->selected_server_id());
    QVERIFY(!domains()->selected_order_id());
    QVERIFY(domain_list()->selectedItems().isEmpty());
    return;
  }
  QSignalSpy& shown = domain ? order_shown : server_shown;
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
  QCOMPARE(tabs->currentWidget(),
           domain ? static_cast<QWidget*>(domains()) : static_cast<QWidget*>(servers()));
  QCOMPARE(domain ? domains()->selected_order_id().value_or("none")
                  : servers()->selected_server_id().value_or("none"),
           id);
  QTableWidget* list = domain ? domain_list() : server_list();
  QCOMPARE(list->currentRow(), row);
  QVERIFY(list->selectionModel()->isRowSelected(row, {}));
  QCOMPARE(pages->currentIndex(), sub_page);
  if (domain)
    QCOMPARE(domains()->order_details().domain_id,
             domains()->domain_orders()[size_t(row)].domain_id);
  else
    QCOMPARE(find_control<ValueGrid>(servers(), "sgrid_srv1")->text(5, 1), id);
}

// While another server loads, the pages show none of the previous server's values.
void tst_fleet::load_empties_pages_as_it_starts() {
  open_window("demo");
  show_tab(servers());
  select_server_row(0);
  const ValueGrid* grid = find_control<ValueGrid>(servers(), "sgrid_srv1");
  QCOMPARE(grid->text(0, 1), QStringLiteral("web01.sonnenschein-hosting.example"));
  account_.sandbox().set_switch("slow_ms", "150");
  QString name_during_load = QStringLiteral("not seen");
  QString id_during_load;
  const auto watch = when_loading([&](LoadingDialog*) {
    name_during_load = grid->text(0, 1);
    id_during_load = grid->text(5, 1);
  });
  QSignalSpy shown(servers(), &ServersPage::server_shown);
  server_list()->selectRow(1);
  QVERIFY(tool_idle());
  QVERIFY(!shown.isEmpty() || shown.wait(60000));
  QCOMPARE(name_during_load, QString());
  QCOMPARE(id_during_load, QString());
  QCOMPARE(grid->text(0, 1), QStringLiteral("db01.sonnenschein-hosting.example"));
}

void tst_fleet::cancel_puts_back_what_was_shown_data() {
  QTest::addColumn<bool>("shown_before");
  QTest::newRow("a server shown before") << true;
  QTest::newRow("nothing shown before") << false;
}

// Cancel in the loading dialog puts back the server shown before, its row selected and its
// pages as they were, without loading it again; with nothing shown before the pages stay empty
// and say why.
void tst_fleet::cancel_puts_back_what_was_shown() {
  QFETCH(bool, shown_before);
  open_window("demo");
  show_tab(servers());
  if (shown_before) select_server_row(0);
  const ValueGrid* grid = find_control<ValueGrid>(servers(), "sgrid_srv1");
  const ValueGrid* live = find_control<ValueGrid>(servers(), "sgrid_srv_live");
  const QString live_before = live->text(0, 1);
  account_.sandbox().set_switch("slow_ms", "150");
  account_.sandbox().clear_calls();
  const auto watch = when_loading([](LoadingDialog* dialog) {
    QTest::mouseClick(find_control<QPushButton>(dialog, "btn_cancel"), Qt::LeftButton);
  });
  QSignalSpy ended(servers(), &ServersPage::server_shown);
  server_list()->selectRow(2);
  QVERIFY(ended.wait(60000));
  QVERIFY(tool_idle());
  QVERIFY(!window_->run_context().loading->isVisible());
  const auto* cancelled = find_control<QLabel>(servers(), "lbl_srv_cancelled");
  // Only the one request under way was answered; nothing of the server before was asked again.
  for (const sandbox_call& call : account_.sandbox().calls())
    if (call.method != "debug.get_api_version")
      QCOMPARE(call_param(call, "srv_id").value_or(""), "4819");
  if (shown_before) {
    QCOMPARE(servers()->selected_server_id().value_or("none"), QStringLiteral("4711"));
    QCOMPARE(server_list()->currentRow(), 0);
    QVERIFY(server_list()->selectionModel()->isRowSelected(0, {}));
    QVERIFY(!server_list()->selectionModel()->isRowSelected(2, {}));
    QCOMPARE(grid->text(0, 1), QStringLiteral("web01.sonnenschein-hosting.example"));
    QCOMPARE(grid->text(5, 1), QStringLiteral("4711"));
    QCOMPARE(live->text(0, 1), live_before);
    QVERIFY(!find_control<QLabel>(servers(), "Image1")->pixmap().isNull());
    QVERIFY(cancelled->isHidden());
    QVERIFY(find_control<QPushButton>(servers(), "btn_reset")->isEnabled());
  } else {
    QVERIFY(!servers()->selected_server_id());
    QVERIFY(server_list()->selectedItems().isEmpty());
    QCOMPARE(grid->text(0, 1), QString());
    QCOMPARE(live->text(0, 1), QString());
    QVERIFY(!cancelled->isHidden());
    QCOMPARE(cancelled->text(), QStringLiteral("Loading was cancelled."));
    QVERIFY(!find_control<QPushButton>(servers(), "btn_reset")->isEnabled());
  }
  // The next selection loads as usual, and the line goes.
  account_.sandbox().set_switch("slow_ms", "0");
  select_server_row(1);
  QCOMPARE(grid->text(0, 1), QStringLiteral("db01.sonnenschein-hosting.example"));
  QVERIFY(cancelled->isHidden());
}

// The same for a domain order: the order shown before and its records come back.
void tst_fleet::cancel_of_an_order_load_puts_it_back() {
  open_window("demo");
  show_tab(domains());
  select_order_row(0);
  auto* dns = find_control<QTableWidget>(domains(), "sgrid_dom_dns");
  QCOMPARE(dns->rowCount(), 10);
  account_.sandbox().set_switch("slow_ms", "150");
  const auto watch = when_loading([](LoadingDialog* dialog) {
    QTest::mouseClick(find_control<QPushButton>(dialog, "btn_cancel"), Qt::LeftButton);
  });
  QSignalSpy ended(domains(), &DomainsPage::order_shown);
  domain_list()->selectRow(1);
  QVERIFY(ended.wait(60000));
  QVERIFY(tool_idle());
  QCOMPARE(domains()->selected_order_id().value_or("none"), QStringLiteral("3101"));
  QCOMPARE(domain_list()->currentRow(), 0);
  QCOMPARE(dns->rowCount(), 10);
  QCOMPARE(find_control<QComboBox>(domains(), "cb_dom_dname")->currentText(),
           QStringLiteral("sonnenschein-hosting.example"));
  QVERIFY(find_control<QPushButton>(domains(), "btn_dom_dns_cr")->isEnabled());
  QVERIFY(find_control<QLabel>(domains(), "lbl_dom_cancelled")->isHidden());
}

// Ctrl+Q quits through File > Exit, which closes the window as its close button does: the
// window state is saved.
void tst_fleet::ctrl_q_quits() {
  open_window("demo");
  QCOMPARE(find_control<QAction>(window_, "MenuItem4")->shortcut(),
           QKeySequence(Qt::CTRL | Qt::Key_Q));
  window_->activateWindow();
  QTRY_VERIFY(window_->isActiveWindow());
  QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
  QTRY_VERIFY(!window_->isVisible());
  QVERIFY(!setting("window", "wstate").isEmpty());
}

QTEST_MAIN(tst_fleet)
#include "tst_fleet.moc"
