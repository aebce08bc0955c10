#include "tarnwick/pages/servers_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "tarnwick/pages/server_os_group.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/widgets/busy_steps.h"
#include "tarnwick/widgets/contract_list_delegate.h"

namespace {

// Width of the page control on the right; the list takes the rest of the tab.
constexpr int pages_width = 557;

// A page of PageControl2 whose contents scroll when the window is too small for them.
QWidget* add_page(QTabWidget* pages, const char* name, const QString& caption,
                  QVBoxLayout*& layout) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QLatin1String(name));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setAccessibleName(caption);
  auto* content = new QWidget;
  layout = new QVBoxLayout(content);
  layout->setAlignment(Qt::AlignTop);
  scroll->setWidget(content);
  pages->addTab(scroll, caption);
  return scroll;
}

}  // namespace

const std::array<QString, 4> ServersPage::graph_files = {
    QStringLiteral("tmp_graph_day.png"), QStringLiteral("tmp_graph_week.png"),
    QStringLiteral("tmp_graph_month.png"), QStringLiteral("tmp_graph_year.png")};

ServersPage::ServersPage(QWidget* parent)
    : QWidget(parent),
      GroupBox1(new QGroupBox(QStringLiteral("Server list"), this)),
      sgrid_srv_list(new QTableWidget(GroupBox1)),
      PageControl2(new QTabWidget(this)),
      load_timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("ServersPage"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  sgrid_srv_list->setObjectName(QStringLiteral("sgrid_srv_list"));
  PageControl2->setObjectName(QStringLiteral("PageControl2"));

  make_contract_list(sgrid_srv_list, QStringLiteral("Server list"));
  auto* list_layout = new QVBoxLayout(GroupBox1);
  list_layout->addWidget(sgrid_srv_list);

  PageControl2->setMinimumWidth(pages_width);
  // Tabs are never shortened; in a narrow window the tab bar scrolls.
  PageControl2->setElideMode(Qt::ElideNone);
  PageControl2->setAccessibleName(QStringLiteral("Server pages"));
  auto* layout = new QHBoxLayout(this);
  // Both sides grow with the window, the pages more, so that in a wide window all seven tabs
  // and the values stand side by side.
  GroupBox1->setMinimumWidth(200);
  layout->addWidget(GroupBox1, 1);
  layout->addWidget(PageControl2, 4);

  build_details_page();
  build_ipv6_page();
  build_graph_page();
  build_reset_page();
  build_rescue_page();
  build_live_page();
  build_install_page();
  // The tab bar's scroll arrows are for the mouse; the keyboard moves between pages with the
  // arrow keys on the tab bar (or Ctrl+Tab) and should not stop on them.
  if (auto* bar = PageControl2->findChild<QTabBar*>())
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) arrow->setFocusPolicy(Qt::NoFocus);

  // A change of the list's selected row loads that server. The load
  // is started once the selecting event is over rather than from inside it, so the list is not
  // left in the middle of a mouse press while the load serves events.
  connect(sgrid_srv_list, &QTableWidget::itemSelectionChanged, this,
          &ServersPage::pass_list_selection);
  load_timer_->setSingleShot(true);
  load_timer_->setInterval(0);
  connect(load_timer_, &QTimer::timeout, this, &ServersPage::load_selected_server);

  clear();
}

ServersPage::~ServersPage() = default;

void ServersPage::build_details_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_details =
      add_page(PageControl2, "tab_srv_details", QStringLiteral("Server data"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("The shown configuration data is curently used by the server."), content));
  layout->addWidget(make_heading(QStringLiteral("Configuration data of the server"), content));
  sgrid_srv1 =
      new ValueGrid(5, 2, 230, QStringLiteral("Configuration data of the server"), content);
  layout->addWidget(sgrid_srv1);
  layout->addWidget(make_heading(QStringLiteral("Software data of the server"), content));
  sgrid_srv2 = new ValueGrid(2, 2, 230, QStringLiteral("Software data of the server"), content);
  layout->addWidget(sgrid_srv2);
  layout->addWidget(make_heading(QStringLiteral("Hardware data of the server"), content));
  sgrid_srv3 = new ValueGrid(7, 2, 230, QStringLiteral("Hardware data of the server"), content);
  layout->addWidget(sgrid_srv3);
  sgrid_srv1->setObjectName(QStringLiteral("sgrid_srv1"));
  sgrid_srv2->setObjectName(QStringLiteral("sgrid_srv2"));
  sgrid_srv3->setObjectName(QStringLiteral("sgrid_srv3"));
}

void ServersPage::build_ipv6_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_ipv6 = add_page(PageControl2, "tab_srv_ipv6", QStringLiteral("IPv6 address"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Here you can see, create and configurate the IPv6 adresses and reverse DNS "
                     "of your server."),
      content));
  sgrid_srv_ipv6 = new ValueGrid(3, 2, 165, QStringLiteral("IPv6 address"), content);
  sgrid_srv_ipv6->setObjectName(QStringLiteral("sgrid_srv_ipv6"));
  layout->addWidget(sgrid_srv_ipv6);
  // The controls stand in the page's own layout, each under its label, not inside the grid:
  // screen readers and UI automation do not reach widgets placed in a grid's cells.
  auto* entry_row = new QHBoxLayout;
  auto* entry_label = new QLabel(QStringLiteral("New &reverse entry:"), content);
  entry_label->setObjectName(QStringLiteral("lbl_rev_entry"));
  edit_rev_entry = new QLineEdit(content);
  edit_rev_entry->setObjectName(QStringLiteral("edit_rev_entry"));
  edit_rev_entry->setAccessibleName(QStringLiteral("Reverse entry"));
  entry_label->setBuddy(edit_rev_entry);
  btn_ch_rev_entry = new QPushButton(QStringLiteral("change"), content);
  btn_ch_rev_entry->setObjectName(QStringLiteral("btn_ch_rev_entry"));
  // A screen reader names a button by its own text; the description says what it acts on.
  btn_ch_rev_entry->setAccessibleDescription(QStringLiteral("Change reverse entry"));
  entry_row->addWidget(entry_label);
  entry_row->addWidget(edit_rev_entry, 1);
  entry_row->addWidget(btn_ch_rev_entry);
  layout->addLayout(entry_row);
  btn_set_ipv6 = new QPushButton(QStringLiteral("create"), content);
  btn_set_ipv6->setObjectName(QStringLiteral("btn_set_ipv6"));
  btn_set_ipv6->setAccessibleDescription(QStringLiteral("Create IPv6 address"));
  layout->addWidget(btn_set_ipv6, 0, Qt::AlignLeft);
  connect(btn_set_ipv6, &QPushButton::clicked, this, &ServersPage::create_ipv6_address);
  connect(btn_ch_rev_entry, &QPushButton::clicked, this, &ServersPage::change_reverse_entry);
  // Enter in the box sends the change, also while "change" is hidden.
  connect(edit_rev_entry, &QLineEdit::returnPressed, this, &ServersPage::change_reverse_entry);
}

void ServersPage::build_graph_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_graph = add_page(PageControl2, "tab_srv_graph", QStringLiteral("Traffic graph"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Here you see the graphical statistics of your servers bandwidth usage on "
                     "the network port."),
      content));
  auto* type_row = new QHBoxLayout;
  auto* type_label = new QLabel(QStringLiteral("Graph &type"), content);
  cb_graph = new QComboBox(content);
  cb_graph->setObjectName(QStringLiteral("cb_graph"));
  cb_graph->addItems({QStringLiteral("all"), QStringLiteral("day"), QStringLiteral("week"),
                      QStringLiteral("month"), QStringLiteral("year")});
  cb_graph->setEditable(false);
  type_label->setBuddy(cb_graph);
  type_row->addWidget(type_label);
  type_row->addWidget(cb_graph);
  type_row->addStretch(1);
  layout->addLayout(type_row);
  const std::array<const char*, 4> names = {"Image1", "Image2", "Image3", "Image4"};
  const std::array<const char*, 4> types = {"day", "week", "month", "year"};
  std::array<QLabel**, 4> images = {&Image1, &Image2, &Image3, &Image4};
  for (std::size_t i = 0; i < images.size(); ++i) {
    auto* image = new QLabel(content);
    image->setObjectName(QLatin1String(names[i]));
    image->setAccessibleName(QStringLiteral("Traffic graph: ") + QLatin1String(types[i]));
    image->setFixedSize(497, 235);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(image);
    *images[i] = image;
  }
  connect(cb_graph, &QComboBox::currentIndexChanged, this, &ServersPage::show_graph_type);
}

void ServersPage::build_reset_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_reset =
      add_page(PageControl2, "tab_srv_reset", QStringLiteral("Premium webreset"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(
      make_page_text(QStringLiteral("A hard reset for the server can be done here."), content));
  layout->addWidget(make_heading(QStringLiteral("Data for server reset"), content));
  sgrid_srv_reset = new ValueGrid(4, 2, 198, QStringLiteral("Data for server reset"), content);
  sgrid_srv_reset->setObjectName(QStringLiteral("sgrid_srv_reset"));
  layout->addWidget(sgrid_srv_reset);
  btn_reset = new QPushButton(QStringLiteral("execute reset"), content);
  btn_reset->setObjectName(QStringLiteral("btn_reset"));
  layout->addWidget(btn_reset, 0, Qt::AlignLeft);
  connect(btn_reset, &QPushButton::clicked, this, &ServersPage::reset_server);
}

void ServersPage::build_rescue_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_rescue =
      add_page(PageControl2, "tab_srv_rescue", QStringLiteral("Rescue system"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(
      make_page_text(QStringLiteral("A hard reset for the server can be done here."), content));
  layout->addWidget(make_heading(QStringLiteral("Data for server reset"), content));
  sgrid_srv_rescue = new ValueGrid(6, 2, 198, QStringLiteral("Data for rescue system"), content);
  sgrid_srv_rescue->setObjectName(QStringLiteral("sgrid_srv_rescue"));
  layout->addWidget(sgrid_srv_rescue);
  chb_reset = new QCheckBox(QStringLiteral("Server reset"), content);
  chb_reset->setObjectName(QStringLiteral("chb_reset"));
  layout->addWidget(chb_reset);
  btn_activ_res = new QPushButton(QStringLiteral("activate"), content);
  btn_activ_res->setObjectName(QStringLiteral("btn_activ_res"));
  btn_activ_res->setAccessibleDescription(QStringLiteral("activate rescue system"));
  layout->addWidget(btn_activ_res, 0, Qt::AlignLeft);
  connect(btn_activ_res, &QPushButton::clicked, this, &ServersPage::activate_rescue_system);
}

void ServersPage::build_live_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_live = add_page(PageControl2, "tab_srv_live", QStringLiteral("Live monitoring"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Here you can see the analysis of the live monitoring system."), content));
  layout->addWidget(make_heading(QStringLiteral("Overview:"), content));
  sgrid_srv_live = new ValueGrid(2, 2, 198, QStringLiteral("Live monitoring overview"), content);
  sgrid_srv_live->setObjectName(QStringLiteral("sgrid_srv_live"));
  layout->addWidget(sgrid_srv_live);
}

void ServersPage::build_install_page() {
  QVBoxLayout* layout = nullptr;
  tab_srv_install =
      add_page(PageControl2, "tab_srv_install", QStringLiteral("Re-installation"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Via automatical re-installation the server can be installed completely "
                     "new. The existing operating system will  be completely deleted, the "
                     "harddiscs of the server new formated and the same operating system "
                     "intalled and so restoring the delivery condition of the server. "),
      content));
  QLabel* warning = make_page_text(
      QStringLiteral("Plese note: All existing data on the server will be deleted permanently, "
                     "also data on maybe available second harddiscs! Please backup your "
                     "existing data from your server, to your own safety, before!"),
      content);
  warning->setObjectName(QStringLiteral("lbl_install_warning"));
  QPalette red = warning->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  warning->setPalette(red);
  layout->addWidget(warning);
  layout->addWidget(make_heading(QStringLiteral("Data for reinstallation"), content));
  sgrid_srv_install = new ValueGrid(2, 2, 248, QStringLiteral("Data for reinstallation"), content);
  sgrid_srv_install->setObjectName(QStringLiteral("sgrid_srv_install"));
  layout->addWidget(sgrid_srv_install);
  layout->addWidget(make_heading(QStringLiteral("New operating system:"), content));

  rg_stable = new OsRadioGroup(QStringLiteral("Stable operating systems"), content);
  rg_stable->setObjectName(QStringLiteral("rg_stable"));
  layout->addWidget(rg_stable);
  layout->addWidget(make_page_text(QStringLiteral("Testing operating systems"), content));
  rg_testing = new OsRadioGroup(QStringLiteral("Testing operating systems"), content);
  rg_testing->setObjectName(QStringLiteral("rg_testing"));
  layout->addWidget(rg_testing);
  layout->addWidget(make_page_text(QStringLiteral("Unstable operating systems:"), content));
  rg_unstable = new OsRadioGroup(QStringLiteral("Unstable operating systems"), content);
  rg_unstable->setObjectName(QStringLiteral("rg_unstable"));
  layout->addWidget(rg_unstable);

  btn_reinstall = new QPushButton(QStringLiteral("Execute reinstall"), content);
  btn_reinstall->setObjectName(QStringLiteral("btn_reinstall"));
  layout->addWidget(btn_reinstall, 0, Qt::AlignLeft);
  connect(rg_stable, &OsRadioGroup::item_clicked, this, [this] { keep_one_os_choice(rg_stable); });
  connect(rg_testing, &OsRadioGroup::item_clicked, this,
          [this] { keep_one_os_choice(rg_testing); });
  connect(rg_unstable, &OsRadioGroup::item_clicked, this,
          [this] { keep_one_os_choice(rg_unstable); });
  connect(btn_reinstall, &QPushButton::clicked, this, &ServersPage::reinstall_server);
}

void ServersPage::clear() {
  selected_server_id_.reset();
  server_loaded_ = false;
  srv_entries.clear();
  cur_srv_data = {};
  cur_ipv6_data = {};
  cur_reset_data = {};
  cur_rescue_data = {};
  cur_srv_status = {};
  os_stable.clear();
  os_testing.clear();
  os_unstable.clear();
  selected_row_.reset();
  sgrid_srv_list->setRowCount(0);
  {
    const QSignalBlocker quiet(cb_graph);
    cb_graph->setCurrentIndex(0);
  }
  for (QLabel* image : {Image1, Image2, Image3, Image4}) {
    image->clear();
    image->show();
  }
  show_server_details();
}

// server.list_servers prints one block per contract (see ServerContract); the list shows each
// as three lines: order id, description, status.
ToolStep ServersPage::list_step() {
  return {.command = command_number::server_list_servers,
          .make =
              [this](ArgumentString&, ArgumentString&) {
                srv_entries.clear();
                fill_server_list();
                return true;
              },
          .show_error = false,
          .read =
              [this](const OutputLines& output) {
                srv_entries = read_records(output, server_contract_fields);
                fill_server_list();
              }};
}

void ServersPage::load_list() { run_busy_steps({.window = window()}, {list_step()}); }

void ServersPage::fill_server_list() {
  const QSignalBlocker quiet_grid(sgrid_srv_list);
  selected_row_.reset();
  sgrid_srv_list->setRowCount(0);
  sgrid_srv_list->setColumnCount(1);
  for (const ServerContract& entry : srv_entries) {
    const int row = sgrid_srv_list->rowCount();
    sgrid_srv_list->insertRow(row);
    sgrid_srv_list->setItem(
        row, 0,
        new QTableWidgetItem(entry.order_id + QStringLiteral("\r\n") + entry.description +
                             QStringLiteral("\r\n") + entry.status));
  }
}

void ServersPage::pass_list_selection() {
  const QList<QTableWidgetItem*> selected = sgrid_srv_list->selectedItems();
  if (selected.isEmpty()) return;
  // Only a changed index reaches the load: the row already selected is not loaded again.
  const int row = selected.front()->row();
  if (selected_row_ == row) return;
  selected_row_ = row;
  load_timer_->start();
}

void ServersPage::load_selected_server() {
  if (!selected_row_ || *selected_row_ < 0 || std::size_t(*selected_row_) >= srv_entries.size())
    return;
  selected_server_id_ = srv_entries[std::size_t(*selected_row_)].server_id;
  load_server_details();
}
