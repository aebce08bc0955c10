/*
 * Lists the domain orders under a filter and shows the selected order's redirects and DNS records
 * in two grids, where they can be edited. The vectors are the model: a row number in the list or a
 * grid serves as the index into its vector, so a change goes to the vector first and
 * show_domain_records() then redraws. A selected row leads through select_domain_row() and
 * domain_selection_changed() to load_domain_details(), which empties the pages, runs the tool
 * steps and redraws at their end. Record actions need order_ready(); a change with a lost answer
 * starts the same load again.
 */
#include "tarnwick/pages/domains_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>

#include "common/ini_file.h"
#include "tarnwick/dialogs/dns_record_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/redirect_record_dialog.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/pages/record_grid.h"
#include "tarnwick/services/domain_service.h"
#include "tarnwick/user_folders.h"
#include "tarnwick/widgets/contract_filter.h"
#include "tarnwick/widgets/contract_list_delegate.h"

namespace {

// The columns stand in the order in which show_domain_records() pushes the cells of a row, here
// and in dns_columns. A column added, removed or moved here needs the same change there.
const std::array<GridColumn, 4> redirect_columns{
    {{QStringLiteral("Your subdomain"), 125, false},
     {QStringLiteral("Redirection address"), 250, false},
     {QStringLiteral("Type"), 85},
     {QStringLiteral("Status"), 40}}};
const std::array<GridColumn, 5> dns_columns{{{QStringLiteral("Name"), 120, false},
                                             {QStringLiteral("Type"), 50},
                                             {QStringLiteral("Content"), 250, false},
                                             {QStringLiteral("TTL"), 50},
                                             {QStringLiteral("Prio"), 30}}};

constexpr int record_row_height = 20;
constexpr int record_header_height = 24;

const QString question_caption = QStringLiteral("Question");
const QString delete_question = QStringLiteral("Do you really want to delete the record?");
const QString information_caption = QStringLiteral("Quellar Tarnwick");

QLabel* hint_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // QLabel detects rich text by itself; plain text makes it show markup in a caption or status
  // text as it is written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QLabel* heading_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font(QStringLiteral("Verdana"), 14);
  font.setBold(true);
  label->setFont(font);
  return label;
}

// A record grid as the page shows it: it takes the height left on its page and scrolls its
// rows under a fixed header row.
void place_record_grid(QTableWidget* grid, QVBoxLayout* layout) {
  grid->setFont(QFont(QStringLiteral("Verdana"), 12));
  layout->addWidget(grid, 1);
}

// The framed row "New ... for:" [domain box] [Create].
QGroupBox* create_row(const QString& caption, QComboBox* box, QPushButton* button,
                      QWidget* parent) {
  // The box and the button arrive without a parent and end up owned by this frame, which deletes
  // them with itself.
  auto* frame = new QGroupBox(parent);
  auto* label = new QLabel(caption, frame);
  label->setBuddy(box);
  // The caption without its last character, the colon: "New subdomain for:" gives the accessible
  // name "New subdomain for".
  box->setAccessibleName(caption.chopped(1));
  auto* layout = new QHBoxLayout(frame);
  layout->addWidget(label);
  layout->addWidget(box, 1);
  layout->addWidget(button);
  box->setParent(frame);
  button->setParent(frame);
  return frame;
}

}  // namespace

// Members are initialised in the order the class declares them, so domain_list_box_,
// redirect_page_ and dns_page_ must be declared ahead of the widgets that take them as parent. The
// widgets created here without a parent get one further down, when they go into a layout or the
// tab widget. Signals are connected after everything is built.
DomainsPage::DomainsPage(const RunContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      domain_list_box_(new QGroupBox(QStringLiteral("Domain list"), this)),
      domain_list_grid_(new QTableWidget(domain_list_box_)),
      record_tabs_(new QTabWidget(this)),
      redirect_page_(new QWidget),
      redirect_domain_box_(new QComboBox),
      create_redirect_button_(new QPushButton(QStringLiteral("Create"))),
      change_redirect_button_(
          new QPushButton(QStringLiteral("Change selected record"), redirect_page_)),
      delete_redirect_button_(
          new QPushButton(QStringLiteral("Delete selected record"), redirect_page_)),
      redirect_grid_(new QTableWidget),
      dns_page_(new QWidget),
      dns_domain_box_(new QComboBox),
      create_dns_button_(new QPushButton(QStringLiteral("Create"))),
      change_dns_button_(new QPushButton(QStringLiteral("Change selected record"), dns_page_)),
      delete_dns_button_(new QPushButton(QStringLiteral("Delete selected record"), dns_page_)),
      dns_grid_(new QTableWidget),
      dns_dialog_(new DnsRecordDialog(context, this)),
      redirect_dialog_(new RedirectRecordDialog(context, this)) {
  setObjectName(QStringLiteral("DomainsPage"));
  domain_list_box_->setObjectName(QStringLiteral("GroupBox2"));
  domain_list_grid_->setObjectName(QStringLiteral("sgrid_dom_list"));
  record_tabs_->setObjectName(QStringLiteral("PageControl3"));
  redirect_page_->setObjectName(QStringLiteral("tab_dom_redirect"));
  redirect_domain_box_->setObjectName(QStringLiteral("cb_dom_red"));
  create_redirect_button_->setObjectName(QStringLiteral("btn_dom_red"));
  change_redirect_button_->setObjectName(QStringLiteral("btn_dom_red_ch"));
  delete_redirect_button_->setObjectName(QStringLiteral("btn_dom_red_del"));
  redirect_grid_->setObjectName(QStringLiteral("sgrid_dom_redirect"));
  dns_page_->setObjectName(QStringLiteral("tab_dom_dns"));
  dns_domain_box_->setObjectName(QStringLiteral("cb_dom_dname"));
  create_dns_button_->setObjectName(QStringLiteral("btn_dom_dns_cr"));
  change_dns_button_->setObjectName(QStringLiteral("btn_dom_dns_ch"));
  delete_dns_button_->setObjectName(QStringLiteral("btn_dom_dns_del"));
  dns_grid_->setObjectName(QStringLiteral("sgrid_dom_dns"));

  // The domain list: one column filling the grid, rows of 60 pixels holding three lines, under
  // its filter.
  make_contract_list(domain_list_grid_, QStringLiteral("Domain list"));
  list_filter_ = new ContractFilter(domain_list_grid_, QStringLiteral("Filter: order, domain name"),
                                    QStringLiteral("domain orders"), QStringLiteral("domain order"),
                                    domain_list_box_);
  list_filter_->field()->setObjectName(QStringLiteral("edit_dom_filter"));
  list_filter_->count_label()->setObjectName(QStringLiteral("lbl_dom_count"));
  auto* list_layout = new QVBoxLayout(domain_list_box_);
  list_layout->addWidget(list_filter_);
  list_layout->addWidget(domain_list_grid_);
  // Seen only when a cancelled load has no earlier order to go back to; load_domain_details()
  // decides that at its end.
  cancelled_label_ = new QLabel(QStringLiteral("Loading was cancelled."));
  cancelled_label_->setObjectName(QStringLiteral("lbl_dom_cancelled"));
  cancelled_label_->setTextFormat(Qt::PlainText);
  cancelled_label_->hide();
  redirect_state_label_ = hint_label(QString(), redirect_page_);
  redirect_state_label_->setObjectName(QStringLiteral("lbl_dom_red_state"));
  redirect_state_label_->setWordWrap(false);
  dns_state_label_ = hint_label(QString(), dns_page_);
  dns_state_label_->setObjectName(QStringLiteral("lbl_dom_dns_state"));
  dns_state_label_->setWordWrap(false);

  setup_record_grid(redirect_grid_, redirect_columns, record_row_height, record_header_height);
  setup_record_grid(dns_grid_, dns_columns, record_row_height, record_header_height);
  redirect_grid_->setAccessibleName(QStringLiteral("Currently created domain redirections"));
  dns_grid_->setAccessibleName(QStringLiteral("Currently created DNS records"));

  // "Redirect" page.
  {
    auto* layout = new QVBoxLayout(redirect_page_);
    layout->addWidget(hint_label(
        QStringLiteral(
            "Configure your domain redirections / subdomains here. Please note, a domain "
            "redirection is possible only if there are no DNS entries for the particular "
            "subdomain. Long URLs are shown shortened. Domains with special characters are "
            "shown in brackets in the domain dropdown."),
        redirect_page_));
    layout->addWidget(hint_label(
        QStringLiteral("Only domains contained in this contract are shown in the domain drop "
                       "down. If you want to configure an other domain, choose the respective "
                       "contract."),
        redirect_page_));
    layout->addWidget(create_row(QStringLiteral("New subdomain for:"), redirect_domain_box_,
                                 create_redirect_button_, redirect_page_));
    layout->addWidget(redirect_state_label_);
    layout->addWidget(
        heading_label(QStringLiteral("Currently created domain redirections:"), redirect_page_));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(change_redirect_button_);
    buttons->addWidget(delete_redirect_button_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    place_record_grid(redirect_grid_, layout);
  }
  // "DNS management" page.
  {
    auto* layout = new QVBoxLayout(dns_page_);
    layout->addWidget(hint_label(
        QStringLiteral(
            "Configure your own DNS entries here. Wildcard entries are marked with \"*\". To "
            "reach a domain without a subdomain (\"example.com\" as well as "
            "\"www.example.com\"), set no host name.\n"
            "ATENTION: The careless deletion of DNS entries can cause inaccessibility of your "
            "domain!"),
        dns_page_));
    layout->addWidget(hint_label(
        QStringLiteral("Only domains contained in this contract are shown in the domain drop "
                       "down. If you want to configure an other domain, choose the respective "
                       "contract."),
        dns_page_));
    layout->addWidget(create_row(QStringLiteral("New DNS record for:"), dns_domain_box_,
                                 create_dns_button_, dns_page_));
    layout->addWidget(dns_state_label_);
    layout->addWidget(heading_label(QStringLiteral("Currently created DNS records:"), dns_page_));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(change_dns_button_);
    buttons->addWidget(delete_dns_button_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    place_record_grid(dns_grid_, layout);
  }
  record_tabs_->addTab(redirect_page_, QStringLiteral("Redirect"));
  record_tabs_->addTab(dns_page_, QStringLiteral("DNS management"));
  // The second tab is the one shown first. This has to follow addTab(), since the tab widget can
  // only switch to a page it already holds.
  record_tabs_->setCurrentWidget(dns_page_);
  record_tabs_->setMinimumWidth(557);

  // The list and the record pages share the tab through a splitter the user can move; the
  // record pages take whatever a larger window adds.
  auto* records_column = new QWidget;
  auto* records_layout = new QVBoxLayout(records_column);
  records_layout->setContentsMargins(0, 0, 0, 0);
  // Placed above the tabs and outside both pages, so the notice is visible whichever tab is
  // current.
  records_layout->addWidget(cancelled_label_);
  records_layout->addWidget(record_tabs_, 1);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("splitter_dom"));
  splitter_->setAccessibleName(QStringLiteral("Domain list and records"));
  // Without collapsing, a drag stops at the minimum widths of the two sides. The list therefore
  // keeps at least its 160 pixels, and a drag does not save a width of 0, which showEvent() would
  // ignore.
  splitter_->setChildrenCollapsible(false);
  domain_list_box_->setMinimumWidth(160);
  splitter_->addWidget(domain_list_box_);
  splitter_->addWidget(records_column);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // The settings file is written as the handle moves. setSizes() does not emit this signal, so
  // restoring the width in showEvent() does not save it again.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { save_split(); });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  // Tab order: the filter, the list, then each page top to bottom.
  setTabOrder(list_filter_->field(), domain_list_grid_);
  setTabOrder(domain_list_grid_, record_tabs_);
  // Each call puts its second widget right behind its first, so the pairs of a page have to stay
  // in chain order, from the domain box down to the grid.
  setTabOrder(redirect_domain_box_, create_redirect_button_);
  setTabOrder(create_redirect_button_, change_redirect_button_);
  setTabOrder(change_redirect_button_, delete_redirect_button_);
  setTabOrder(delete_redirect_button_, redirect_grid_);
  setTabOrder(dns_domain_box_, create_dns_button_);
  setTabOrder(create_dns_button_, change_dns_button_);
  setTabOrder(change_dns_button_, delete_dns_button_);
  setTabOrder(delete_dns_button_, dns_grid_);

  // An emptied selection is ignored and leaves the shown order in place. Otherwise the top row of
  // the first range counts.
  connect(domain_list_grid_, &QTableWidget::itemSelectionChanged, this, [this] {
    const QList<QTableWidgetSelectionRange> ranges = domain_list_grid_->selectedRanges();
    if (!ranges.isEmpty()) select_domain_row(ranges.first().topRow());
  });
  connect(create_redirect_button_, &QPushButton::clicked, this,
          &DomainsPage::create_redirect_record);
  connect(change_redirect_button_, &QPushButton::clicked, this,
          &DomainsPage::change_redirect_record);
  connect(delete_redirect_button_, &QPushButton::clicked, this,
          &DomainsPage::delete_redirect_record);
  // The signal's row and column are dropped because the slot takes no arguments; it reads the
  // grid's current row, which the double click has just set.
  connect(redirect_grid_, &QTableWidget::cellDoubleClicked, this,
          &DomainsPage::change_redirect_record);
  connect(create_dns_button_, &QPushButton::clicked, this, &DomainsPage::create_dns_record);
  connect(change_dns_button_, &QPushButton::clicked, this, &DomainsPage::change_dns_record);
  connect(delete_dns_button_, &QPushButton::clicked, this, &DomainsPage::delete_dns_record);
  connect(dns_grid_, &QTableWidget::cellDoubleClicked, this, &DomainsPage::change_dns_record);
  // Key presses in the two grids pass through eventFilter() before the grids themselves see them.
  redirect_grid_->installEventFilter(this);
  dns_grid_->installEventFilter(this);

  connect(dns_dialog_, &DnsRecordDialog::record_created, this, &DomainsPage::add_dns_record);
  connect(dns_dialog_, &DnsRecordDialog::record_changed, this, &DomainsPage::replace_dns_record);
  connect(redirect_dialog_, &RedirectRecordDialog::record_created, this,
          &DomainsPage::add_redirect_record);
  connect(redirect_dialog_, &RedirectRecordDialog::record_changed, this,
          &DomainsPage::replace_redirect_record);
  // A change whose answer was lost may have been made: the order's records are read anew.
  connect(dns_dialog_, &DnsRecordDialog::change_unconfirmed, this,
          &DomainsPage::load_domain_details);
  connect(redirect_dialog_, &RedirectRecordDialog::change_unconfirmed, this,
          &DomainsPage::load_domain_details);

  // Sets headers, buttons and state labels once before any load has run, so the page is consistent
  // from the start.
  show_domain_records();
}

DomainsPage::~DomainsPage() = default;

// Gives the record grids their keys: Delete deletes the current record, Return or Enter opens it
// for changing. Returning true keeps the key from the grid even when the action did nothing, for
// example because the order is not ready. Other keys and other watched objects go on to QWidget.
bool DomainsPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == dns_grid_ || watched == redirect_grid_)) {
    const bool dns = watched == dns_grid_;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Delete:
        dns ? delete_dns_record() : delete_redirect_record();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        dns ? change_dns_record() : change_redirect_record();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Goes by the grid's current cell, not by its highlighted rows. The result is -1 when there is no
// current cell, so callers test for a negative row before using it as an index into their vector.
int DomainsPage::selected_row(const QTableWidget* grid) {
  const int row = grid->currentRow();
  return row >= 0 && row < grid->rowCount() ? row : -1;
}

// Restores the list's saved width at the first show rather than in the constructor, where the
// splitter has not been laid out and its width means nothing yet. The flag is set before the file
// is read, so a missing or unusable value is not looked up again at later shows.
void DomainsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (split_restored_) return;
  split_restored_ = true;
  // The list's width as the user left it; none saved keeps the layout's.
  ini_file settings;
  settings.load(config_path().toStdString());
  bool ok = false;
  const int width =
      QString::fromStdString(settings.get("window", "dom_list_width")).trimmed().toInt(&ok);
  // Text that is not a number, 0 and negative values all count as nothing saved.
  if (!ok || width <= 0) return;
  const int total = splitter_->width();
  // With a splitter 1000 pixels wide, a handle of 5 and a saved width of 300, the record pages get
  // 1000 - 300 - 5 = 695. A saved width of 1200 would leave -205 and is held at 1; QSplitter then
  // fits both sizes to the space it has and to the minimum widths.
  splitter_->setSizes({width, std::max(1, total - width - splitter_->handleWidth())});
}

// Loads the whole settings file, sets the one key and writes everything back, so the other
// settings are kept. Loading first is therefore essential: saving a fresh ini_file would leave
// just this key.
void DomainsPage::save_split() const {
  const QList<int> sizes = splitter_->sizes();
  if (sizes.isEmpty()) return;
  ini_file settings;
  const std::string path = config_path().toStdString();
  // A settings file that is there but cannot be read is left alone rather than replaced.
  if (!settings.load(path) && QFileInfo::exists(config_path())) return;
  // The list was the first widget added to the splitter, so the first size is its width.
  settings.set("window", "dom_list_width", std::to_string(sizes.front()));
  (void)settings.save(path);
}

// Takes the page back to having no orders at all. The ids and data must be emptied before the two
// calls at the end, because those draw from them; fill_domain_list() also resets selected_row_. No
// tool step is run.
void DomainsPage::clear() {
  selected_order_id_.reset();
  selected_domain_id_.reset();
  shown_order_id_.reset();
  shown_domain_id_.reset();
  cancelled_label_->hide();
  order_loaded_ = false;
  domain_orders_.clear();
  order_details_ = {};
  redirect_records_.clear();
  dns_records_.clear();
  fill_domain_list();
  show_domain_records();
}

// Rebuilds the list with one row per entry of domain_orders_, in the same order, because the row
// number is later used as the index into that vector. selected_row_ is reset as well, so choosing
// the same row number after a refill loads its order instead of being taken for a repeat. The
// records on the right are not touched here.
void DomainsPage::fill_domain_list() {
  // The list is being rewritten: its selection signals are not the user's.
  const QSignalBlocker quiet(domain_list_grid_);
  selected_row_.reset();
  domain_list_grid_->clearSelection();
  domain_list_grid_->setUpdatesEnabled(false);
  // Shrinking to 0 rows deletes the old items; the second call then makes empty rows for the new
  // ones.
  domain_list_grid_->setRowCount(0);
  domain_list_grid_->setRowCount(static_cast<int>(domain_orders_.size()));
  std::vector<QStringList> searchable;
  searchable.reserve(domain_orders_.size());
  for (int i = 0; i < domain_list_grid_->rowCount(); ++i) {
    const DomainEntry& entry = domain_orders_[static_cast<std::size_t>(i)];
    const QString text = entry.order_id + QStringLiteral("\r\n") +
                         domain_display_name(entry.domain_name, entry.domain_name_idn) +
                         QStringLiteral("\r\n") + domain_status_text(entry.status);
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The tooltip and the accessible text carry the same three lines with plain newlines, so a
    // name too long for the cell can still be read in full.
    QString whole = text;
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    item->setToolTip(whole);
    item->setData(Qt::AccessibleTextRole, whole);
    domain_list_grid_->setItem(i, 0, item);
    // Entry i belongs to row i, so there must be one push per row. Both forms of the domain name
    // can be searched, whichever the row displays, but the status text cannot.
    searchable.push_back({entry.order_id, entry.domain_name, entry.domain_name_idn});
  }
  fit_contract_rows(domain_list_grid_);
  list_filter_->set_entries(searchable);
  domain_list_grid_->setUpdatesEnabled(true);
}

// Moves the highlight to an order without loading it. The blocker on the grid stops
// itemSelectionChanged, which would lead to select_domain_row() and a new load. The one on the
// selection model also keeps the view from hearing of the change, which is why the viewport is
// updated by hand at the end. No id, or one that is not in the list, leaves nothing selected.
void DomainsPage::select_row_quietly(const std::optional<QString>& order_id) {
  const QSignalBlocker quiet(domain_list_grid_);
  const QSignalBlocker quiet_selection(domain_list_grid_->selectionModel());
  selected_row_.reset();
  domain_list_grid_->clearSelection();
  // clearSelection() leaves the current cell where it was, so that is reset separately.
  domain_list_grid_->setCurrentIndex({});
  if (order_id)
    for (std::size_t i = 0; i < domain_orders_.size(); ++i) {
      if (domain_orders_[i].order_id != *order_id) continue;
      domain_list_grid_->setCurrentCell(static_cast<int>(i), 0);
      domain_list_grid_->selectRow(static_cast<int>(i));
      // Set by hand, since the blocked signals do not reach select_domain_row(), which normally
      // keeps this in step with the highlighted row.
      selected_row_ = static_cast<int>(i);
      break;
    }
  domain_list_grid_->viewport()->update();
}

// Selects an order as a click would: signals are not blocked here, so its load starts through
// select_domain_row() unless the row is already the selected one. When no entry has the id, the
// result is false and both the tab and the selection stay as they were.
bool DomainsPage::select_order(const QString& order_id, int page) {
  for (std::size_t i = 0; i < domain_orders_.size(); ++i) {
    if (domain_orders_[i].order_id != order_id) continue;
    // With the two tabs, a page of 5 becomes 1 and a page of -3 becomes 0.
    record_tabs_->setCurrentIndex(std::clamp(page, 0, record_tabs_->count() - 1));
    domain_list_grid_->setCurrentCell(static_cast<int>(i), 0);
    domain_list_grid_->selectRow(static_cast<int>(i));
    domain_list_grid_->scrollToItem(domain_list_grid_->item(static_cast<int>(i), 0));
    return true;
  }
  return false;
}

int DomainsPage::current_page() const { return record_tabs_->currentIndex(); }

// Two conditions: the details have been read, and their status is one that domain_order_ready()
// accepts. While a load has not yet delivered the details, order_loaded_ is false and the record
// actions do nothing.
bool DomainsPage::order_ready() const {
  return order_loaded_ && domain_order_ready(order_details_.order_status);
}

// Returns the step without running it, so it can also be queued together with others. Its callback
// keeps a pointer to this page and replaces domain_orders_ just before the list is refilled from
// it.
ToolStep DomainsPage::list_step() {
  return domain_service::order_list([this](const std::vector<DomainEntry>& orders) {
    domain_orders_ = orders;
    fill_domain_list();
  });
}

void DomainsPage::load_list() { run_busy_steps(context_, {.window = window()}, {list_step()}); }

// Lets a row through only if it has an entry and is not already selected. Setting the current cell
// and then selecting the row, as select_order() does, can report the same row twice; the second
// report ends here and starts no second load.
void DomainsPage::select_domain_row(int row) {
  if (row < 0 || row >= static_cast<int>(domain_orders_.size()) || selected_row_ == row) return;
  selected_row_ = row;
  domain_selection_changed();
}

// The ids are copied out of the entry, so they stay valid when the list is refilled, and
// load_domain_details() can be called again later without a new selection.
void DomainsPage::domain_selection_changed() {
  if (!selected_row_ || *selected_row_ >= static_cast<int>(domain_orders_.size())) return;
  const DomainEntry& entry = domain_orders_[static_cast<std::size_t>(*selected_row_)];
  selected_domain_id_ = entry.domain_id;
  selected_order_id_ = entry.order_id;
  load_domain_details();
}

// Loads the order named by selected_order_id_ and selected_domain_id_, not by the highlighted row,
// so the handlers for a lost answer can call it directly to read the same order anew. The page is
// drawn twice: once emptied, before the steps start, and once in `done` with whatever they have
// stored.
void DomainsPage::load_domain_details() {
  // What was shown comes back should the load be cancelled (kept here, not loaded again).
  struct shown_order {
    std::optional<QString> order_id;
    std::optional<QString> domain_id;
    bool loaded;
    DomainDetails details;
    std::vector<RedirectRecord> redirects;
    std::vector<DnsRecord> dns;
  };
  // Shared, because run_busy_steps() returns at once and `done` reads the snapshot long after this
  // method has ended. It takes the shown ids and not the selected ones, which already name the new
  // order when a row was chosen.
  auto before = std::make_shared<const shown_order>(shown_order{shown_order_id_, shown_domain_id_,
                                                                order_loaded_, order_details_,
                                                                redirect_records_, dns_records_});
  // The pages are emptied, visibly, as the load starts: no record of the previous order
  // stands under the newly selected row.
  order_loaded_ = false;
  order_details_ = {};
  redirect_records_.clear();
  dns_records_.clear();
  cancelled_label_->hide();
  // When the same order is read anew, both pairs of ids are already equal, and a cancel brings
  // back the records that stood there before the reload.
  shown_order_id_ = selected_order_id_;
  shown_domain_id_ = selected_domain_id_;
  show_domain_records();
  // The records are those of the list entry's domain id, not of the one just read.
  std::vector<ToolStep> steps = domain_service::order_load(
      selected_order_id_.value_or(QString()), selected_domain_id_.value_or(QString()),
      {.details =
           [this](const DomainDetails& details) {
             // order_loaded_ is set only together with the details. A load that ends before them
             // leaves the record buttons disabled. The three callbacks just store their answer;
             // drawing waits for `done`.
             order_details_ = details;
             order_loaded_ = true;
           },
       .redirects =
           [this](const std::vector<RedirectRecord>& records) { redirect_records_ = records; },
       .dns_records = [this](const std::vector<DnsRecord>& records) { dns_records_ = records; }});
  run_busy_steps(context_,
                 {.window = window(),
                  .loading_dialog = true,
                  .done =
                      [this, before](const StepOutcome& outcome) {
                        // A failure that every further run repeats leaves the pages empty.
                        if (outcome.end == StepOutcome::End::lasting_failure) {
                          // Steps that succeeded before the failure have already stored their
                          // answers, so the flag, the details and both record lists are reset.
                          // After other failures, what was read up to then stays and is shown.
                          order_loaded_ = false;
                          order_details_ = {};
                          redirect_records_.clear();
                          dns_records_.clear();
                        }
                        // Cancelled: the order shown before is shown again as it was.
                        if (outcome.end == StepOutcome::End::cancelled) {
                          // The selected ids go back together with the shown ones; otherwise the
                          // next reload would fetch the cancelled order while the page shows the
                          // earlier one.
                          shown_order_id_ = before->order_id;
                          shown_domain_id_ = before->domain_id;
                          selected_order_id_ = before->order_id;
                          selected_domain_id_ = before->domain_id;
                          order_loaded_ = before->loaded;
                          order_details_ = before->details;
                          redirect_records_ = before->redirects;
                          dns_records_ = before->dns;
                          // An ordinary selection would emit the signal that starts a load,
                          // although the records have just been restored from the snapshot.
                          select_row_quietly(before->order_id);
                          // Without an earlier order the pages stay empty, and the notice tells
                          // the user why.
                          cancelled_label_->setVisible(!before->order_id);
                        }
                        // The dialog has closed; the keyboard goes back to the window and the
                        // control it had (the domain list).
                        if (context_.loading) window()->activateWindow();
                        // Drawn after the branches above have settled the data, whatever the
                        // outcome was. order_shown follows last, so its receivers find the widgets
                        // matching the members, also after a cancel or a failure.
                        show_domain_records();
                        emit order_shown();
                      }},
                 std::move(steps));
}

// Redraws the whole right side from order_details_, redirect_records_ and dns_records_, even when
// a single record has changed. Since both grids are rewritten from their vectors, a grid row can
// be used as an index again afterwards. Painting is off in between, so the half-filled state is
// not seen.
void DomainsPage::show_domain_records() {
  setUpdatesEnabled(false);
  // Records can be created, changed and deleted only for an order that is ready; for one that
  // is not, the provider refuses them ("order not ready"), and the page says so beforehand.
  const bool ready = order_ready();
  for (QPushButton* button :
       {create_redirect_button_, change_redirect_button_, delete_redirect_button_,
        create_dns_button_, change_dns_button_, delete_dns_button_})
    button->setEnabled(ready);
  // Empty in two cases: the order is ready, or none is loaded. In the second case the buttons are
  // disabled without an explanation.
  const QString state = order_loaded_ && !ready
                            ? QStringLiteral("This order is not ready (") +
                                  domain_status_text(order_details_.order_status) +
                                  QStringLiteral("): its records cannot be changed yet.")
                            : QString();
  for (QLabel* label : {redirect_state_label_, dns_state_label_}) {
    label->setText(state);
    label->setVisible(!state.isEmpty());
  }
  // An order has one domain, so both boxes get a single entry. With no order loaded, it is made
  // from the empty names of a default DomainDetails.
  const QString domain = order_details_.domain_name;
  for (QComboBox* box : {redirect_domain_box_, dns_domain_box_}) {
    box->clear();
    box->addItem(domain_display_name(domain, order_details_.domain_name_idn));
    box->setCurrentIndex(0);
  }

  // Names relative to the domain ("@", "www"); the full name in the tooltip and for screen
  // readers.
  std::vector<QStringList> rows;
  // `rows` and `whole` are filled in step, one push each per record; `whole` has just one cell,
  // belonging to the name column.
  std::vector<QStringList> whole;
  rows.reserve(redirect_records_.size());
  whole.reserve(redirect_records_.size());
  for (const RedirectRecord& r : redirect_records_) {
    rows.push_back({relative_record_name(r.name, domain), r.location, r.type, r.status_code});
    whole.push_back({r.name});
  }
  set_grid_headers(redirect_grid_, redirect_columns);
  set_grid_rows(redirect_grid_, redirect_columns, rows, whole);
  fit_grid_width(redirect_grid_, redirect_columns);

  // The two lists are used again for the DNS grid; left uncleared, they would put the redirects
  // above the DNS records.
  rows.clear();
  whole.clear();
  rows.reserve(dns_records_.size());
  whole.reserve(dns_records_.size());
  for (const DnsRecord& r : dns_records_) {
    rows.push_back({relative_record_name(r.name, domain), r.type, r.content, r.ttl, r.priority});
    whole.push_back({r.name});
  }
  set_grid_headers(dns_grid_, dns_columns);
  set_grid_rows(dns_grid_, dns_columns, rows, whole);
  fit_grid_width(dns_grid_, dns_columns);
  setUpdatesEnabled(true);
}

// Appends the record the dialog reports as created. It comes last in the grid, as nothing is
// sorted or read anew here.
void DomainsPage::add_dns_record(const DnsRecord& record) {
  dns_records_.push_back(record);
  show_domain_records();
}

// The record is matched by row and not by id, so this relies on the grid's current row still being
// the one that change_dns_record() opened. Without a current row, or with one beyond the vector,
// the replacement is dropped and nothing is redrawn.
void DomainsPage::replace_dns_record(const DnsRecord& record) {
  const int row = selected_row(dns_grid_);
  if (row < 0 || row >= static_cast<int>(dns_records_.size())) return;
  dns_records_[static_cast<std::size_t>(row)] = record;
  show_domain_records();
}

void DomainsPage::add_redirect_record(const RedirectRecord& record) {
  redirect_records_.push_back(record);
  show_domain_records();
}

// Follows the same rule as replace_dns_record(): the current row of the redirect grid must still
// be the one whose record was opened.
void DomainsPage::replace_redirect_record(const RedirectRecord& record) {
  const int row = selected_row(redirect_grid_);
  if (row < 0 || row >= static_cast<int>(redirect_records_.size())) return;
  redirect_records_[static_cast<std::size_t>(row)] = record;
  show_domain_records();
}

// One dialog object serves both creating and changing, so its domain and mode are set before every
// exec(). The new record comes back through record_created and add_dns_record(), not through the
// return value of exec().
void DomainsPage::create_dns_record() {
  if (!order_ready()) return;
  dns_dialog_->set_domain(order_details_);
  dns_dialog_->set_edit_mode(false);
  dns_dialog_->exec();
}

// Reached from the button, a double click and Return in the grid. The last two work even while the
// button is disabled, so readiness and the row are tested here as well.
void DomainsPage::change_dns_record() {
  if (!order_ready()) return;
  const int row = selected_row(dns_grid_);
  if (row < 0 || row >= static_cast<int>(dns_records_.size())) return;
  dns_dialog_->set_domain(order_details_);
  dns_dialog_->set_record(dns_records_[static_cast<std::size_t>(row)]);
  dns_dialog_->set_edit_mode(true);
  dns_dialog_->exec();
}

void DomainsPage::create_redirect_record() {
  if (!order_ready()) return;
  redirect_dialog_->set_domain(order_details_);
  redirect_dialog_->set_edit_mode(false);
  redirect_dialog_->exec();
}

// As with DNS records, a double click or Return gets here without the button. The changed record
// comes back through record_changed and replace_redirect_record().
void DomainsPage::change_redirect_record() {
  if (!order_ready()) return;
  const int row = selected_row(redirect_grid_);
  if (row < 0 || row >= static_cast<int>(redirect_records_.size())) return;
  redirect_dialog_->set_domain(order_details_);
  redirect_dialog_->set_record(redirect_records_[static_cast<std::size_t>(row)]);
  redirect_dialog_->set_edit_mode(true);
  redirect_dialog_->exec();
}

namespace {

// Deletes the record of the grid's selected row from `entries` through the tool, after asking;
// the grid is rewritten and `done` shown once the API has deleted it. Nothing happens without a
// record, and a refusal or failure keeps the record.
template <typename Record>
void delete_record(DomainsPage* page, QTableWidget* grid, std::vector<Record>& entries,
                   ToolStep (*deletion)(const QString& id), const QString& done) {
  // The row has to lie within both the grid and the vector, because it is read from the one and
  // used as an index into the other.
  const int row = grid->currentRow();
  if (row < 0 || row >= grid->rowCount() || row >= static_cast<int>(entries.size())) return;
  // No is the default button, so a stray Return deletes nothing.
  if (QMessageBox::question(page, question_caption, delete_question,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
    return;
  const QString id = entries[static_cast<std::size_t>(row)].id;
  std::vector<ToolStep> steps;
  steps.push_back(deletion(id));
  // `entries` is captured by reference and used after this function has returned, so it must be a
  // member of the page, as both callers' vectors are. The id and the message are copied into the
  // callback instead.
  run_busy_steps(page->run_context(),
                 {.window = page->window(),
                  .done =
                      [page, &entries, id, done](const StepOutcome& outcome) {
                        // The delete may have been made: the records are read anew.
                        if (outcome.change_unconfirmed) return page->load_domain_details();
                        if (!outcome.completed()) return;
                        // The list may have been rewritten meanwhile: the record goes by its id.
                        const auto found =
                            std::find_if(entries.begin(), entries.end(),
                                         [&id](const Record& r) { return r.id == id; });
                        // The record may be missing if a load has replaced the entries in the
                        // meantime. The grid is still redrawn and the message shown, since the
                        // deletion itself was completed.
                        if (found != entries.end()) entries.erase(found);
                        page->show_domain_records();
                        // Shown after the redraw, so the record has already left the grid while
                        // the message is open.
                        QMessageBox::information(page, information_caption, done);
                      }},
                 std::move(steps));
}

}  // namespace

// Also called for the Delete key in the grid, which works while the button is disabled; hence the
// test for a ready order before the question is asked.
void DomainsPage::delete_dns_record() {
  if (!order_ready()) return;
  delete_record(this, dns_grid_, dns_records_, &domain_service::delete_dns_record,
                QStringLiteral("DNS record succesfully deleted!"));
}

// Differs from the DNS deletion only in the grid, the vector, the tool step and the message. The
// question, the search by id and the redraw are shared in delete_record().
void DomainsPage::delete_redirect_record() {
  if (!order_ready()) return;
  delete_record(this, redirect_grid_, redirect_records_, &domain_service::delete_redirect_record,
                QStringLiteral("Redirect succesfully deleted!"));
}

void DomainsPage::focus_list() { domain_list_grid_->setFocus(Qt::OtherFocusReason); }

void DomainsPage::focus_filter() { list_filter_->focus_field(); }
