/*
 * Builds the servers tab, a contract list with filter and sort box beside the pages about one
 * server, and turns a change of the list's row into a load of that server. The selection signal
 * notes the row and starts a timer, whose slot turns the row into a server id and starts the load.
 * Row numbers follow the order of the service's contracts, so sorting fills the list again and
 * then finds the row by server id with signals blocked. The filter gets its entries in the same
 * order and must be told whenever that order or a known address changes.
 */
#include "tarnwick/pages/servers_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "common/ini_file.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/pages/server_os_group.h"
#include "tarnwick/pages/server_value_grid.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/contract_filter.h"
#include "tarnwick/widgets/contract_list_delegate.h"

namespace {

// Width of the page control on the right; the list takes the rest of the tab.
constexpr int pages_width = 557;

// A page of details_tabs_ whose contents scroll when the window is too small for them.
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
  // The scroll area takes ownership of the content and the tab widget that of the scroll area, so
  // both are made without a parent. The caller gets the layout through the reference and reaches
  // the content widget by its parentWidget().
  scroll->setWidget(content);
  pages->addTab(scroll, caption);
  return scroll;
}

// The sort choices in the order of the sort box, with their names in the settings file.
struct sort_choice {
  // What sort_list takes, and what it looks up to set the sort box.
  ServersPage::SortKey key;
  // The word stored as "server_sort" in the settings file; changing it makes list_step miss a
  // choice saved earlier.
  const char* setting;
  const char* text;
};
// The place in this table is also the index in the sort box: index 1 means "name" both when the
// user picks it and when sort_list sets the box.
constexpr std::array<sort_choice, 3> sort_choices{{
    {ServersPage::SortKey::order_number, "order", "order number"},
    {ServersPage::SortKey::name, "name", "name"},
    {ServersPage::SortKey::status, "status", "status"},
}};

// Order numbers are whole numbers of any length: a shorter one is the smaller.
bool order_before(const QString& a, const QString& b) {
  // Texts of equal length compare digit by digit just as the numbers do: "999" comes before "1000"
  // by its length, "1234" before "1243" by its text. This holds for numbers without leading zeros.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

// The order day, week, month, year is shared with the picture labels and with the graph type box.
// The box has "all" in front, so type 2 ("week") reads the file at index 1.
const std::array<QString, 4> ServersPage::graph_files = {
    QStringLiteral("tmp_graph_day.png"), QStringLiteral("tmp_graph_week.png"),
    QStringLiteral("tmp_graph_month.png"), QStringLiteral("tmp_graph_year.png")};

// The selection is connected after the pages are built, and clear() comes last because it writes
// into the grids, pictures and buttons that the build functions create.
ServersPage::ServersPage(const RunContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      server_list_box_(new QGroupBox(QStringLiteral("Server list"), this)),
      server_list_grid_(new QTableWidget(server_list_box_)),
      details_tabs_(new QTabWidget(this)),
      load_timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("ServersPage"));
  server_list_box_->setObjectName(QStringLiteral("GroupBox1"));
  server_list_grid_->setObjectName(QStringLiteral("sgrid_srv_list"));
  details_tabs_->setObjectName(QStringLiteral("PageControl2"));

  make_contract_list(server_list_grid_, QStringLiteral("Server list"));
  list_filter_ =
      new ContractFilter(server_list_grid_, QStringLiteral("Filter: name, IP, order, product"),
                         QStringLiteral("servers"), QStringLiteral("server"), server_list_box_);
  list_filter_->field()->setObjectName(QStringLiteral("edit_srv_filter"));
  list_filter_->count_label()->setObjectName(QStringLiteral("lbl_srv_count"));
  auto* sort_row = new QHBoxLayout;
  auto* sort_label = new QLabel(QStringLiteral("S&ort by:"), server_list_box_);
  sort_box_ = new QComboBox(server_list_box_);
  sort_box_->setObjectName(QStringLiteral("cb_srv_sort"));
  for (const sort_choice& choice : sort_choices) sort_box_->addItem(QLatin1String(choice.text));
  sort_label->setBuddy(sort_box_);
  sort_box_->setAccessibleName(QStringLiteral("Sort by"));
  sort_row->addWidget(sort_label);
  sort_row->addWidget(sort_box_, 1);
  auto* list_layout = new QVBoxLayout(server_list_box_);
  list_layout->addWidget(list_filter_);
  list_layout->addLayout(sort_row);
  list_layout->addWidget(server_list_grid_);
  cancelled_label_ = new QLabel(QStringLiteral("Loading was cancelled."), this);
  cancelled_label_->setObjectName(QStringLiteral("lbl_srv_cancelled"));
  cancelled_label_->setTextFormat(Qt::PlainText);
  cancelled_label_->hide();
  server_list_grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(server_list_grid_, &QWidget::customContextMenuRequested, this,
          &ServersPage::show_list_menu);
  // QComboBox sends activated for a choice by the user, not for setCurrentIndex, so list_step can
  // restore the saved order through sort_list without writing the settings again.
  connect(sort_box_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= int(sort_choices.size())) return;
    sort_list(sort_choices[std::size_t(index)].key);
    ini_file settings;
    const std::string path = config_path().toStdString();
    // A settings file that is there but cannot be read is left alone rather than replaced.
    if (!settings.load(path) && QFileInfo::exists(config_path())) return;
    // Reached also when there is no settings file yet: the load fails, but nothing is there that
    // could be lost, so the save goes ahead.
    settings.set("window", "server_sort", sort_choices[std::size_t(index)].setting);
    (void)settings.save(path);
  });

  details_tabs_->setMinimumWidth(pages_width);
  // Tabs are never shortened; in a narrow window the tab bar scrolls.
  details_tabs_->setElideMode(Qt::ElideNone);
  details_tabs_->setAccessibleName(QStringLiteral("Server pages"));
  auto* layout = new QHBoxLayout(this);
  // Both sides grow with the window, the pages more, so that in a wide window all seven tabs
  // and the values stand side by side.
  server_list_box_->setMinimumWidth(200);
  // The stretch factors 1 here and 4 for the pages share out the width: of 1500 pixels the list
  // gets about 300 and the pages about 1200, as long as both minimum widths are met.
  layout->addWidget(server_list_box_, 1);
  auto* pages_column = new QVBoxLayout;
  // A hidden widget takes no room in a layout, so the tabs have the whole column until put_back
  // shows this line.
  pages_column->addWidget(cancelled_label_);
  pages_column->addWidget(details_tabs_, 1);
  layout->addLayout(pages_column, 4);
  // The keyboard goes from the filter to the sort choice, the list and on to the pages.
  setTabOrder(list_filter_->field(), sort_box_);
  setTabOrder(sort_box_, server_list_grid_);
  setTabOrder(server_list_grid_, details_tabs_);

  // The order of these calls gives the tab indexes that select_server takes and current_page
  // returns: 0 is "Server data", 1 "IPv6 address" and 6 "Re-installation".
  build_details_page();
  build_ipv6_page();
  build_graph_page();
  build_reset_page();
  build_rescue_page();
  build_live_page();
  build_install_page();
  // The tab bar's scroll arrows are for the mouse; the keyboard moves between pages with the
  // arrow keys on the tab bar (or Ctrl+Tab) and should not stop on them.
  if (auto* bar = details_tabs_->findChild<QTabBar*>())
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) arrow->setFocusPolicy(Qt::NoFocus);

  // A change of the list's selected row loads that server. The load is started from the event
  // loop once the selecting event is over rather than from inside it, so the list has finished
  // its mouse press or key press (and its own selection signals) before the window goes busy.
  connect(server_list_grid_, &QTableWidget::itemSelectionChanged, this,
          &ServersPage::pass_list_selection);
  // An interval of 0 fires as soon as the event loop is reached again, and single shot means one
  // load per start.
  load_timer_->setSingleShot(true);
  load_timer_->setInterval(0);
  connect(load_timer_, &QTimer::timeout, this, &ServersPage::load_selected_server);

  clear();
}

ServersPage::~ServersPage() = default;

void ServersPage::build_details_page() {
  QVBoxLayout* layout = nullptr;
  details_page_ = add_page(details_tabs_, "tab_srv_details", QStringLiteral("Server data"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("The shown configuration data is curently used by the server."), content));
  layout->addWidget(make_heading(QStringLiteral("Configuration data of the server"), content));
  // The row counts of the three grids must cover the rows show_server_details writes (0 to 5, 0 to
  // 1 and 0 to 6). ValueGrid makes its cells in its constructor, and set_row uses them without
  // looking whether they exist.
  configuration_grid_ =
      new ValueGrid(6, 2, 230, QStringLiteral("Configuration data of the server"), content);
  layout->addWidget(configuration_grid_);
  layout->addWidget(make_heading(QStringLiteral("Software data of the server"), content));
  software_grid_ = new ValueGrid(2, 2, 230, QStringLiteral("Software data of the server"), content);
  layout->addWidget(software_grid_);
  layout->addWidget(make_heading(QStringLiteral("Hardware data of the server"), content));
  hardware_grid_ = new ValueGrid(7, 2, 230, QStringLiteral("Hardware data of the server"), content);
  layout->addWidget(hardware_grid_);
  configuration_grid_->setObjectName(QStringLiteral("sgrid_srv1"));
  software_grid_->setObjectName(QStringLiteral("sgrid_srv2"));
  hardware_grid_->setObjectName(QStringLiteral("sgrid_srv3"));
}

void ServersPage::build_ipv6_page() {
  QVBoxLayout* layout = nullptr;
  ipv6_page_ = add_page(details_tabs_, "tab_srv_ipv6", QStringLiteral("IPv6 address"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Here you can see, create and configurate the IPv6 adresses and reverse DNS "
                     "of your server."),
      content));
  ipv6_grid_ = new ValueGrid(3, 2, 165, QStringLiteral("IPv6 address"), content);
  ipv6_grid_->setObjectName(QStringLiteral("sgrid_srv_ipv6"));
  layout->addWidget(ipv6_grid_);
  // The controls stand in the page's own layout, each under its label, not inside the grid:
  // screen readers and UI automation do not reach widgets placed in a grid's cells.
  auto* entry_row = new QHBoxLayout;
  auto* entry_label = new QLabel(QStringLiteral("New &reverse entry:"), content);
  entry_label->setObjectName(QStringLiteral("lbl_rev_entry"));
  reverse_entry_edit_ = new QLineEdit(content);
  reverse_entry_edit_->setObjectName(QStringLiteral("edit_rev_entry"));
  reverse_entry_edit_->setAccessibleName(QStringLiteral("Reverse entry"));
  entry_label->setBuddy(reverse_entry_edit_);
  // Of "change" and "create" one is visible at a time: show_server_details shows "change" when the
  // server has an IPv6 address and "create" when it has none.
  change_reverse_button_ = new QPushButton(QStringLiteral("change"), content);
  change_reverse_button_->setObjectName(QStringLiteral("btn_ch_rev_entry"));
  // A screen reader names a button by its own text; the description says what it acts on.
  change_reverse_button_->setAccessibleDescription(QStringLiteral("Change reverse entry"));
  entry_row->addWidget(entry_label);
  entry_row->addWidget(reverse_entry_edit_, 1);
  entry_row->addWidget(change_reverse_button_);
  layout->addLayout(entry_row);
  create_ipv6_button_ = new QPushButton(QStringLiteral("create"), content);
  create_ipv6_button_->setObjectName(QStringLiteral("btn_set_ipv6"));
  create_ipv6_button_->setAccessibleDescription(QStringLiteral("Create IPv6 address"));
  layout->addWidget(create_ipv6_button_, 0, Qt::AlignLeft);
  connect(create_ipv6_button_, &QPushButton::clicked, this, &ServersPage::create_ipv6_address);
  connect(change_reverse_button_, &QPushButton::clicked, this, &ServersPage::change_reverse_entry);
  // Enter in the box sends the change, also while "change" is hidden.
  connect(reverse_entry_edit_, &QLineEdit::returnPressed, this, &ServersPage::change_reverse_entry);
}

void ServersPage::build_graph_page() {
  QVBoxLayout* layout = nullptr;
  graph_page_ = add_page(details_tabs_, "tab_srv_graph", QStringLiteral("Traffic graph"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Here you see the graphical statistics of your servers bandwidth usage on "
                     "the network port."),
      content));
  auto* type_row = new QHBoxLayout;
  auto* type_label = new QLabel(QStringLiteral("Graph &type"), content);
  graph_type_box_ = new QComboBox(content);
  graph_type_box_->setObjectName(QStringLiteral("cb_graph"));
  // show_graph_type works with the index, not the word: 0 shows all four pictures, and 1 to 4 put
  // one file into the first picture and hide the others.
  graph_type_box_->addItems({QStringLiteral("all"), QStringLiteral("day"), QStringLiteral("week"),
                             QStringLiteral("month"), QStringLiteral("year")});
  graph_type_box_->setEditable(false);
  type_label->setBuddy(graph_type_box_);
  type_row->addWidget(type_label);
  type_row->addWidget(graph_type_box_);
  type_row->addStretch(1);
  layout->addLayout(type_row);
  const std::array<const char*, 4> names = {"Image1", "Image2", "Image3", "Image4"};
  const std::array<const char*, 4> types = {"day", "week", "month", "year"};
  // Pointers to the members themselves, so that the loop below can make each label and store it in
  // its member.
  std::array<QLabel**, 4> images = {&day_graph_image_, &week_graph_image_, &month_graph_image_,
                                    &year_graph_image_};
  for (std::size_t i = 0; i < images.size(); ++i) {
    auto* image = new QLabel(content);
    image->setObjectName(QLatin1String(names[i]));
    image->setAccessibleName(QStringLiteral("Traffic graph: ") + QLatin1String(types[i]));
    // The fixed size keeps the page's layout still while pictures are cleared and loaded. They are
    // drawn unscaled from the top left corner.
    image->setFixedSize(497, 235);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(image);
    *images[i] = image;
  }
  // Connected last, because adding the first items to the empty box already changes its index, and
  // show_graph_type works on the four picture labels. Choosing a type reads the files the last
  // load left in the temporary folder.
  connect(graph_type_box_, &QComboBox::currentIndexChanged, this, &ServersPage::show_graph_type);
}

void ServersPage::build_reset_page() {
  QVBoxLayout* layout = nullptr;
  reset_page_ =
      add_page(details_tabs_, "tab_srv_reset", QStringLiteral("Premium webreset"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(
      make_page_text(QStringLiteral("A hard reset for the server can be done here."), content));
  layout->addWidget(make_heading(QStringLiteral("Data for server reset"), content));
  reset_grid_ = new ValueGrid(4, 2, 198, QStringLiteral("Data for server reset"), content);
  reset_grid_->setObjectName(QStringLiteral("sgrid_srv_reset"));
  layout->addWidget(reset_grid_);
  // enable_server_actions keeps this button disabled until the details of a server are loaded, and
  // does the same for the rescue, reinstall and IPv6 "create" buttons.
  reset_button_ = new QPushButton(QStringLiteral("execute reset"), content);
  reset_button_->setObjectName(QStringLiteral("btn_reset"));
  layout->addWidget(reset_button_, 0, Qt::AlignLeft);
  connect(reset_button_, &QPushButton::clicked, this, &ServersPage::reset_server);
}

void ServersPage::build_rescue_page() {
  QVBoxLayout* layout = nullptr;
  rescue_page_ = add_page(details_tabs_, "tab_srv_rescue", QStringLiteral("Rescue system"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(
      make_page_text(QStringLiteral("A hard reset for the server can be done here."), content));
  layout->addWidget(make_heading(QStringLiteral("Data for server reset"), content));
  rescue_grid_ = new ValueGrid(6, 2, 198, QStringLiteral("Data for rescue system"), content);
  rescue_grid_->setObjectName(QStringLiteral("sgrid_srv_rescue"));
  layout->addWidget(rescue_grid_);
  rescue_reset_check_ = new QCheckBox(QStringLiteral("Server reset"), content);
  rescue_reset_check_->setObjectName(QStringLiteral("chb_reset"));
  layout->addWidget(rescue_reset_check_);
  activate_rescue_button_ = new QPushButton(QStringLiteral("activate"), content);
  activate_rescue_button_->setObjectName(QStringLiteral("btn_activ_res"));
  activate_rescue_button_->setAccessibleDescription(QStringLiteral("activate rescue system"));
  layout->addWidget(activate_rescue_button_, 0, Qt::AlignLeft);
  connect(activate_rescue_button_, &QPushButton::clicked, this,
          &ServersPage::activate_rescue_system);
}

void ServersPage::build_live_page() {
  QVBoxLayout* layout = nullptr;
  live_page_ = add_page(details_tabs_, "tab_srv_live", QStringLiteral("Live monitoring"), layout);
  QWidget* content = layout->parentWidget();
  layout->addWidget(make_page_text(
      QStringLiteral("Here you can see the analysis of the live monitoring system."), content));
  layout->addWidget(make_heading(QStringLiteral("Overview:"), content));
  // The page has no control of its own; show_server_details writes both rows from the status the
  // service holds.
  live_status_grid_ = new ValueGrid(2, 2, 198, QStringLiteral("Live monitoring overview"), content);
  live_status_grid_->setObjectName(QStringLiteral("sgrid_srv_live"));
  layout->addWidget(live_status_grid_);
}

void ServersPage::build_install_page() {
  QVBoxLayout* layout = nullptr;
  install_page_ =
      add_page(details_tabs_, "tab_srv_install", QStringLiteral("Re-installation"), layout);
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
  // A label draws its text in the WindowText colour, so changing that one entry of a copied
  // palette turns the text red and leaves the rest of its look alone.
  QPalette red = warning->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  warning->setPalette(red);
  layout->addWidget(warning);
  layout->addWidget(make_heading(QStringLiteral("Data for reinstallation"), content));
  install_grid_ = new ValueGrid(2, 2, 248, QStringLiteral("Data for reinstallation"), content);
  install_grid_->setObjectName(QStringLiteral("sgrid_srv_install"));
  layout->addWidget(install_grid_);
  layout->addWidget(make_heading(QStringLiteral("New operating system:"), content));

  stable_os_group_ = new OsRadioGroup(QStringLiteral("Stable operating systems"), content);
  stable_os_group_->setObjectName(QStringLiteral("rg_stable"));
  layout->addWidget(stable_os_group_);
  // OsRadioGroup shows no caption, only a name for screen readers, so this text above the group
  // tells the reader which images it holds.
  layout->addWidget(make_page_text(QStringLiteral("Testing operating systems"), content));
  testing_os_group_ = new OsRadioGroup(QStringLiteral("Testing operating systems"), content);
  testing_os_group_->setObjectName(QStringLiteral("rg_testing"));
  layout->addWidget(testing_os_group_);
  layout->addWidget(make_page_text(QStringLiteral("Unstable operating systems:"), content));
  unstable_os_group_ = new OsRadioGroup(QStringLiteral("Unstable operating systems"), content);
  unstable_os_group_->setObjectName(QStringLiteral("rg_unstable"));
  layout->addWidget(unstable_os_group_);

  reinstall_button_ = new QPushButton(QStringLiteral("Execute reinstall"), content);
  reinstall_button_->setObjectName(QStringLiteral("btn_reinstall"));
  layout->addWidget(reinstall_button_, 0, Qt::AlignLeft);
  // Each group is exclusive only within itself, so a choice across the three needs this handler.
  // item_clicked follows a click by the user and not a setChecked() in code, so preselecting or
  // clearing items does not come back here.
  connect(stable_os_group_, &OsRadioGroup::item_clicked, this,
          [this] { keep_one_os_choice(stable_os_group_); });
  connect(testing_os_group_, &OsRadioGroup::item_clicked, this,
          [this] { keep_one_os_choice(testing_os_group_); });
  connect(unstable_os_group_, &OsRadioGroup::item_clicked, this,
          [this] { keep_one_os_choice(unstable_os_group_); });
  connect(reinstall_button_, &QPushButton::clicked, this, &ServersPage::reinstall_server);
}

// Returns the tab to the state without a customer's data. The contracts and known addresses must
// go before fill_server_list, which builds both the rows and the filter entries from them. The row
// is forgotten too, so a load still waiting on the timer finds nothing to do.
void ServersPage::clear() {
  selected_server_id_.reset();
  shown_server_id_.reset();
  selected_row_.reset();
  service_.forget_contracts();
  known_ipv6_.clear();
  fill_server_list();
  cancelled_label_->hide();
  forget_server_details();
  {
    const QSignalBlocker quiet(graph_type_box_);
    graph_type_box_->setCurrentIndex(0);
  }
  // Graph type "all" shows the four pictures one under the other.
  for (QLabel* image : {day_graph_image_, week_graph_image_, month_graph_image_, year_graph_image_})
    image->show();
  // With no server selected show_graph_type returns before it touches the pictures, which is why
  // they were emptied and made visible above.
  show_server_details();
}

// The list shows each contract as three lines: order id, description, status.
ToolStep ServersPage::list_step() {
  // Gives back a step and reads nothing yet; the function passed in brings the list on screen when
  // the step's answer is there.
  return service_.contract_list([this] {
    // The sort chosen last, from the settings file, once the list has been read.
    if (service_.contracts().empty()) {
      // Nothing to sort, but rows from an earlier list still have to go.
      fill_server_list();
      return;
    }
    ini_file settings;
    settings.load(config_path().toStdString());
    const std::string chosen = settings.get("window", "server_sort", "order");
    // The fallback as well: a stored word that matches no entry of sort_choices leaves the order
    // number as the key.
    SortKey key = SortKey::order_number;
    for (const sort_choice& choice : sort_choices)
      if (chosen == choice.setting) key = choice.key;
    // Fills the list too, so no separate fill_server_list is needed on this path.
    sort_list(key);
  });
}

// Reads the list alone. Its rows are filled and selected again with signals blocked, so no load of
// a server follows from it.
void ServersPage::load_list() { run_busy_steps(context_, {.window = window()}, {list_step()}); }

void ServersPage::fill_server_list() {
  // Emptying and filling the grid changes its selection; with signals blocked this does not reach
  // pass_list_selection.
  const QSignalBlocker quiet_grid(server_list_grid_);
  // A row number from the old order may mean another server in the new one. sort_list sets it
  // again by server id after this call.
  selected_row_.reset();
  server_list_grid_->setUpdatesEnabled(false);
  server_list_grid_->clearSelection();
  // Going down to no rows makes the table delete its old items.
  server_list_grid_->setRowCount(0);
  server_list_grid_->setColumnCount(1);
  // All rows at once, then their texts: one pass, not one insertion per contract.
  server_list_grid_->setRowCount(static_cast<int>(service_.contracts().size()));
  for (std::size_t i = 0; i < service_.contracts().size(); ++i) {
    const ServerContract& entry = service_.contracts()[i];
    // What the list showed before, then the server's name and main address, one line each.
    const QString text = entry.order_id + QStringLiteral("\r\n") + entry.description +
                         QStringLiteral("\r\n") + entry.status + QStringLiteral("\r\n") +
                         entry.server_name + QStringLiteral("\r\n") + entry.main_ip;
    auto* item = new QTableWidgetItem(text);
    item->setData(ContractListDelegate::wrapped_lines_role, 3);
    // The tooltip and the screen reader get all five lines, with single line feeds in place of the
    // "\r\n" in the cell's text.
    QString whole = text;
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    item->setToolTip(whole);
    item->setData(Qt::AccessibleTextRole, whole);
    // Without Qt::ItemIsEditable the text cannot be changed in place.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    server_list_grid_->setItem(static_cast<int>(i), 0, item);
  }
  fit_contract_rows(server_list_grid_);
  // The filter's entries go by row, so they are set anew each time the rows are.
  update_filter();
  server_list_grid_->setUpdatesEnabled(true);
}

void ServersPage::update_filter() {
  std::vector<QStringList> searchable;
  searchable.reserve(service_.contracts().size());
  for (const ServerContract& entry : service_.contracts()) {
    // The contract list has no IPv6 addresses. learn_ipv6_address adds them as servers are loaded,
    // so a server can be found by its IPv6 address once it has been opened. find() adds nothing to
    // the map for a server not yet known; an empty text takes the address's place in the entry.
    const auto ipv6 = known_ipv6_.find(entry.server_id);
    searchable.push_back({entry.order_id, entry.server_id, entry.server_name, entry.main_ip,
                          ipv6 == known_ipv6_.end() ? QString() : ipv6->second, entry.description,
                          entry.status});
  }
  list_filter_->set_entries(searchable);
}

void ServersPage::sort_list(SortKey key) {
  // The distance from the start of the table is the index for the sort box, for example 2 for the
  // status.
  const auto found = std::find_if(sort_choices.begin(), sort_choices.end(),
                                  [key](const sort_choice& c) { return c.key == key; });
  {
    const QSignalBlocker quiet(sort_box_);
    sort_box_->setCurrentIndex(static_cast<int>(found - sort_choices.begin()));
  }
  const auto by_order = [](const ServerContract& a, const ServerContract& b) {
    return order_before(a.order_id, b.order_id);
  };
  switch (key) {
    case SortKey::order_number:
      service_.sort_contracts(by_order);
      break;
    case SortKey::name:
      service_.sort_contracts([&by_order](const ServerContract& a, const ServerContract& b) {
        // Names that differ only in case count as equal and fall back to the order number: "web"
        // with order 12 comes before "Web" with order 105. The order of equal names thus does not
        // depend on how the list stood before.
        const int c = QString::compare(a.server_name, b.server_name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : by_order(a, b);
      });
      break;
    case SortKey::status:
      service_.sort_contracts([&by_order](const ServerContract& a, const ServerContract& b) {
        const int c = QString::compare(a.status, b.status, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : by_order(a, b);
      });
      break;
  }
  // The rows still show the old order, so they are written again from the sorted contracts. This
  // drops selected_row_, which the next call restores.
  fill_server_list();
  // The server shown stays selected in its new place.
  select_row_quietly(selected_server_id_);
}

// Marks a server's row without loading it, for when its data is already there. With no id, or an
// id that is not among the contracts, it returns and leaves the selection and selected_row_ as
// they are.
void ServersPage::select_row_quietly(const std::optional<QString>& server_id) {
  if (!server_id) return;
  for (std::size_t i = 0; i < service_.contracts().size(); ++i) {
    if (service_.contracts()[i].server_id != *server_id) continue;
    const QSignalBlocker quiet(server_list_grid_);
    // The table and its selection model each send signals of their own, so both are silenced.
    const QSignalBlocker quiet_selection(server_list_grid_->selectionModel());
    server_list_grid_->setCurrentCell(static_cast<int>(i), 0);
    server_list_grid_->selectRow(static_cast<int>(i));
    // Noted here because pass_list_selection, which does it otherwise, does not hear of this
    // change. A later click on the row then counts as no change and loads nothing.
    selected_row_ = static_cast<int>(i);
    // With the selection model silent the view is not told what to redraw, so the repaint is asked
    // for.
    server_list_grid_->viewport()->update();
    return;
  }
}

// Selects like a click by the user: unlike select_row_quietly it lets the signals through, so a
// new row starts a load. For the row already selected only the page changes. An unknown id returns
// false and changes nothing.
bool ServersPage::select_server(const QString& server_id, int page) {
  for (std::size_t i = 0; i < service_.contracts().size(); ++i) {
    if (service_.contracts()[i].server_id != server_id) continue;
    // A page outside the tabs goes to the nearest one: with seven tabs, 9 becomes 6 and -1 becomes
    // 0.
    details_tabs_->setCurrentIndex(std::clamp(page, 0, details_tabs_->count() - 1));
    // This call and the next may both report a selection; pass_list_selection has noted the row by
    // the second report and stops there.
    server_list_grid_->setCurrentCell(static_cast<int>(i), 0);
    server_list_grid_->selectRow(static_cast<int>(i));
    server_list_grid_->scrollToItem(server_list_grid_->item(static_cast<int>(i), 0));
    return true;
  }
  return false;
}

// Counts the tabs in the order they were built, as the page given to select_server does.
int ServersPage::current_page() const { return details_tabs_->currentIndex(); }

void ServersPage::show_list_menu(const QPoint& at) {
  const QTableWidgetItem* item = server_list_grid_->itemAt(at);
  // Without an item under the point, as below the last row, the menu is for the current row.
  const int row = item ? item->row() : server_list_grid_->currentRow();
  // currentRow() is -1 when the list has no current cell; then no menu opens.
  if (row < 0 || std::size_t(row) >= service_.contracts().size()) return;
  const ServerContract& entry = service_.contracts()[std::size_t(row)];
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("pm_srv_list"));
  const std::array<std::pair<QString, QString>, 3> copies{{
      {QStringLiteral("Copy server id"), entry.server_id},
      {QStringLiteral("Copy server name"), entry.server_name},
      {QStringLiteral("Copy IP address"), entry.main_ip},
  }};
  for (const auto& copy : copies) {
    QAction* action = menu.addAction(copy.first);
    // Copying an empty text would only wipe what the clipboard holds, so that action is greyed
    // out.
    action->setEnabled(!copy.second.isEmpty());
    // The action keeps its own copy of the text and so does not depend on the contract list, which
    // may change while the open menu lets events through.
    const QString value = copy.second;
    connect(action, &QAction::triggered, this,
            [value] { QApplication::clipboard()->setText(value); });
  }
  // Opened by the keyboard (menu key), the menu stands at the row's place.
  QPoint place = at;
  if (!item && row >= 0)
    place = server_list_grid_->visualItemRect(server_list_grid_->item(row, 0)).center();
  // The point is in the viewport's coordinates, as itemAt and visualItemRect use them, and the
  // menu wants screen coordinates. exec() returns after the menu has closed, so the menu can live
  // on the stack.
  menu.exec(server_list_grid_->viewport()->mapToGlobal(place));
}

void ServersPage::pass_list_selection() {
  const QList<QTableWidgetItem*> selected = server_list_grid_->selectedItems();
  // An emptied selection loads nothing and leaves the pages showing the server they had.
  if (selected.isEmpty()) return;
  // Only a changed index reaches the load: the row already selected is not loaded again.
  const int row = selected.front()->row();
  if (selected_row_ == row) return;
  // Noted before the timer fires, so that a further signal for the same row already stops at the
  // test above.
  selected_row_ = row;
  // Starting a timer that is still waiting restarts it: if rows 2 and 5 are selected within one
  // event, there is one load, of row 5.
  load_timer_->start();
}

void ServersPage::load_selected_server() {
  // The list may have been emptied or filled anew since the timer was started, so the row is
  // checked again before it is used as an index.
  if (!selected_row_ || *selected_row_ < 0 ||
      std::size_t(*selected_row_) >= service_.contracts().size())
    return;
  // From here on the id stands for the server, since a row changes its meaning with each sort.
  // shown_server_id_ still names the previous server at this point; load_server_details keeps it
  // first, so that a cancelled load can set both ids back.
  selected_server_id_ = service_.contracts()[std::size_t(*selected_row_)].server_id;
  load_server_details();
}

void ServersPage::focus_list() { server_list_grid_->setFocus(Qt::OtherFocusReason); }

void ServersPage::focus_filter() { list_filter_->focus_field(); }
