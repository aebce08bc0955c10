#include "tarnwick/pages/domains_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "common/command_table.h"
#include "tarnwick/dialogs/dns_record_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/dialogs/redirect_record_dialog.h"
#include "tarnwick/pages/record_grid.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/widgets/busy_steps.h"
#include "tarnwick/widgets/contract_list_delegate.h"

namespace {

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
  auto* frame = new QGroupBox(parent);
  auto* label = new QLabel(caption, frame);
  label->setBuddy(box);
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

DomainsPage::DomainsPage(QWidget* parent)
    : QWidget(parent),
      GroupBox2(new QGroupBox(QStringLiteral("Domain list"), this)),
      sgrid_dom_list(new QTableWidget(GroupBox2)),
      PageControl3(new QTabWidget(this)),
      tab_dom_redirect(new QWidget),
      cb_dom_red(new QComboBox),
      btn_dom_red(new QPushButton(QStringLiteral("Create"))),
      btn_dom_red_ch(new QPushButton(QStringLiteral("Change selected record"), tab_dom_redirect)),
      btn_dom_red_del(new QPushButton(QStringLiteral("Delete selected record"), tab_dom_redirect)),
      sgrid_dom_redirect(new QTableWidget),
      tab_dom_dns(new QWidget),
      cb_dom_dname(new QComboBox),
      btn_dom_dns_cr(new QPushButton(QStringLiteral("Create"))),
      btn_dom_dns_ch(new QPushButton(QStringLiteral("Change selected record"), tab_dom_dns)),
      btn_dom_dns_del(new QPushButton(QStringLiteral("Delete selected record"), tab_dom_dns)),
      sgrid_dom_dns(new QTableWidget),
      form_dns_ch(new DnsRecordDialog(this)),
      form_domain_red_ch(new RedirectRecordDialog(this)) {
  setObjectName(QStringLiteral("DomainsPage"));
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  sgrid_dom_list->setObjectName(QStringLiteral("sgrid_dom_list"));
  PageControl3->setObjectName(QStringLiteral("PageControl3"));
  tab_dom_redirect->setObjectName(QStringLiteral("tab_dom_redirect"));
  cb_dom_red->setObjectName(QStringLiteral("cb_dom_red"));
  btn_dom_red->setObjectName(QStringLiteral("btn_dom_red"));
  btn_dom_red_ch->setObjectName(QStringLiteral("btn_dom_red_ch"));
  btn_dom_red_del->setObjectName(QStringLiteral("btn_dom_red_del"));
  sgrid_dom_redirect->setObjectName(QStringLiteral("sgrid_dom_redirect"));
  tab_dom_dns->setObjectName(QStringLiteral("tab_dom_dns"));
  cb_dom_dname->setObjectName(QStringLiteral("cb_dom_dname"));
  btn_dom_dns_cr->setObjectName(QStringLiteral("btn_dom_dns_cr"));
  btn_dom_dns_ch->setObjectName(QStringLiteral("btn_dom_dns_ch"));
  btn_dom_dns_del->setObjectName(QStringLiteral("btn_dom_dns_del"));
  sgrid_dom_dns->setObjectName(QStringLiteral("sgrid_dom_dns"));

  // The domain list: one column filling the grid, rows of 60 pixels holding three lines.
  make_contract_list(sgrid_dom_list, QStringLiteral("Domain list"));
  auto* list_layout = new QVBoxLayout(GroupBox2);
  list_layout->addWidget(sgrid_dom_list);

  setup_record_grid(sgrid_dom_redirect, redirect_columns, record_row_height, record_header_height);
  setup_record_grid(sgrid_dom_dns, dns_columns, record_row_height, record_header_height);
  sgrid_dom_redirect->setAccessibleName(QStringLiteral("Currently created domain redirections"));
  sgrid_dom_dns->setAccessibleName(QStringLiteral("Currently created DNS records"));

  // "Redirect" page.
  {
    auto* layout = new QVBoxLayout(tab_dom_redirect);
    layout->addWidget(hint_label(
        QStringLiteral(
            "Configure your domain redirections / subdomains here. Please note, a domain "
            "redirection is possible only if there are no DNS entries for the particular "
            "subdomain. Long URLs are shown shortened. Domains with special characters are "
            "shown in brackets in the domain dropdown."),
        tab_dom_redirect));
    layout->addWidget(hint_label(
        QStringLiteral("Only domains contained in this contract are shown in the domain drop "
                       "down. If you want to configure an other domain, choose the respective "
                       "contract."),
        tab_dom_redirect));
    layout->addWidget(create_row(QStringLiteral("New subdomain for:"), cb_dom_red, btn_dom_red,
                                 tab_dom_redirect));
    layout->addWidget(
        heading_label(QStringLiteral("Currently created domain redirections:"), tab_dom_redirect));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_dom_red_ch);
    buttons->addWidget(btn_dom_red_del);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    place_record_grid(sgrid_dom_redirect, layout);
  }
  // "DNS management" page.
  {
    auto* layout = new QVBoxLayout(tab_dom_dns);
    layout->addWidget(hint_label(
        QStringLiteral(
            "Configure your own DNS entries here. Wildcard entries are marked with \"*\". To "
            "reach a domain without a subdomain (\"example.com\" as well as "
            "\"www.example.com\"), set no host name.\n"
            "ATENTION: The careless deletion of DNS entries can cause inaccessibility of your "
            "domain!"),
        tab_dom_dns));
    layout->addWidget(hint_label(
        QStringLiteral("Only domains contained in this contract are shown in the domain drop "
                       "down. If you want to configure an other domain, choose the respective "
                       "contract."),
        tab_dom_dns));
    layout->addWidget(create_row(QStringLiteral("New DNS record for:"), cb_dom_dname,
                                 btn_dom_dns_cr, tab_dom_dns));
    layout->addWidget(heading_label(QStringLiteral("Currently created DNS records:"), tab_dom_dns));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_dom_dns_ch);
    buttons->addWidget(btn_dom_dns_del);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    place_record_grid(sgrid_dom_dns, layout);
  }
  PageControl3->addTab(tab_dom_redirect, QStringLiteral("Redirect"));
  PageControl3->addTab(tab_dom_dns, QStringLiteral("DNS management"));
  PageControl3->setCurrentWidget(tab_dom_dns);
  PageControl3->setFixedWidth(557);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(GroupBox2, 1);
  layout->addWidget(PageControl3);

  // Tab order: the list, then each page top to bottom.
  setTabOrder(sgrid_dom_list, PageControl3);
  setTabOrder(cb_dom_red, btn_dom_red);
  setTabOrder(btn_dom_red, btn_dom_red_ch);
  setTabOrder(btn_dom_red_ch, btn_dom_red_del);
  setTabOrder(btn_dom_red_del, sgrid_dom_redirect);
  setTabOrder(cb_dom_dname, btn_dom_dns_cr);
  setTabOrder(btn_dom_dns_cr, btn_dom_dns_ch);
  setTabOrder(btn_dom_dns_ch, btn_dom_dns_del);
  setTabOrder(btn_dom_dns_del, sgrid_dom_dns);

  connect(sgrid_dom_list, &QTableWidget::itemSelectionChanged, this, [this] {
    const QList<QTableWidgetSelectionRange> ranges = sgrid_dom_list->selectedRanges();
    if (!ranges.isEmpty()) select_domain_row(ranges.first().topRow());
  });
  connect(btn_dom_red, &QPushButton::clicked, this, &DomainsPage::create_redirect_record);
  connect(btn_dom_red_ch, &QPushButton::clicked, this, &DomainsPage::change_redirect_record);
  connect(btn_dom_red_del, &QPushButton::clicked, this, &DomainsPage::delete_redirect_record);
  connect(sgrid_dom_redirect, &QTableWidget::cellDoubleClicked, this,
          &DomainsPage::change_redirect_record);
  connect(btn_dom_dns_cr, &QPushButton::clicked, this, &DomainsPage::create_dns_record);
  connect(btn_dom_dns_ch, &QPushButton::clicked, this, &DomainsPage::change_dns_record);
  connect(btn_dom_dns_del, &QPushButton::clicked, this, &DomainsPage::delete_dns_record);
  connect(sgrid_dom_dns, &QTableWidget::cellDoubleClicked, this, &DomainsPage::change_dns_record);
  sgrid_dom_redirect->installEventFilter(this);
  sgrid_dom_dns->installEventFilter(this);

  connect(form_dns_ch, &DnsRecordDialog::record_created, this, &DomainsPage::add_dns_record);
  connect(form_dns_ch, &DnsRecordDialog::record_changed, this, &DomainsPage::replace_dns_record);
  connect(form_domain_red_ch, &RedirectRecordDialog::record_created, this,
          &DomainsPage::add_redirect_record);
  connect(form_domain_red_ch, &RedirectRecordDialog::record_changed, this,
          &DomainsPage::replace_redirect_record);

  show_domain_records();
}

DomainsPage::~DomainsPage() = default;

bool DomainsPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == sgrid_dom_dns || watched == sgrid_dom_redirect)) {
    const bool dns = watched == sgrid_dom_dns;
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

int DomainsPage::selected_row(const QTableWidget* grid) {
  const int row = grid->currentRow();
  return row >= 0 && row < grid->rowCount() ? row : -1;
}

void DomainsPage::clear() {
  selected_order_id_.reset();
  selected_domain_id_.reset();
  order_loaded_ = false;
  dom_entries.clear();
  cur_dom_data = {};
  redirect_entries.clear();
  dns_entries.clear();
  fill_domain_list();
  show_domain_records();
}

void DomainsPage::fill_domain_list() {
  // The list is being rewritten: its selection signals are not the user's.
  const QSignalBlocker quiet(sgrid_dom_list);
  selected_row_.reset();
  sgrid_dom_list->clearSelection();
  sgrid_dom_list->setRowCount(0);
  sgrid_dom_list->setRowCount(static_cast<int>(dom_entries.size()));
  for (int i = 0; i < sgrid_dom_list->rowCount(); ++i) {
    const DomainEntry& entry = dom_entries[static_cast<std::size_t>(i)];
    auto* item = new QTableWidgetItem(entry.order_id + QStringLiteral("\r\n") + entry.domain_name +
                                      QStringLiteral("\r\n") + domain_status_text(entry.status));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    sgrid_dom_list->setItem(i, 0, item);
  }
}

ToolStep DomainsPage::list_step() {
  return {.command = command_number::domain_get_domain_orders,
          .make =
              [this](ArgumentString&, ArgumentString&) {
                dom_entries.clear();
                fill_domain_list();
                return true;
              },
          .show_error = false,
          .read =
              [this](const OutputLines& output) {
                dom_entries = read_records(output, domain_entry_fields);
                fill_domain_list();
              }};
}

void DomainsPage::load_list() { run_busy_steps({.window = window()}, {list_step()}); }

void DomainsPage::select_domain_row(int row) {
  if (row < 0 || row >= static_cast<int>(dom_entries.size()) || selected_row_ == row) return;
  selected_row_ = row;
  domain_selection_changed();
}

void DomainsPage::domain_selection_changed() {
  if (!selected_row_ || *selected_row_ >= static_cast<int>(dom_entries.size())) return;
  const DomainEntry& entry = dom_entries[static_cast<std::size_t>(*selected_row_)];
  selected_domain_id_ = entry.domain_id;
  selected_order_id_ = entry.order_id;
  load_domain_details();
}

void DomainsPage::load_domain_details() {
  order_loaded_ = false;
  btn_dom_red->setEnabled(false);
  btn_dom_dns_cr->setEnabled(false);
  cur_dom_data = {};
  redirect_entries.clear();
  dns_entries.clear();
  const QString order_id = selected_order_id_.value_or(QString());
  // The records are those of the list entry's domain id, not of the one just read.
  const QString domain_id = selected_domain_id_.value_or(QString());
  const auto domain = [domain_id](ArgumentString& params, ArgumentString&) {
    params.add(u"domain_id", domain_id);
    return true;
  };
  std::vector<ToolStep> steps;
  // order status            : 1
  // domain name             : example.com
  // domain name idn         : example.com
  // domain id               : 8801
  // (then the quotas, not used here)
  steps.push_back({.command = command_number::domain_get_domain_order_details,
                   .make =
                       [order_id](ArgumentString& params, ArgumentString&) {
                         params.add(u"order_id", order_id);
                         return true;
                       },
                   .percent = 0,
                   .progress = QStringLiteral("Loading domain data"),
                   .read =
                       [this](const OutputLines& output) {
                         cur_dom_data.domain_id = output.value(u"domain id");
                         cur_dom_data.domain_name = output.value(u"domain name");
                         cur_dom_data.domain_name_idn = output.value(u"domain name idn");
                         cur_dom_data.order_status = output.value(u"order status");
                         order_loaded_ = true;
                       }});
  steps.push_back({.command = command_number::domain_redirect_get_active_records,
                   .make = domain,
                   .percent = 33,
                   .progress = QStringLiteral("Loading domain redirect records"),
                   .show_error = false,
                   .read = [this](const OutputLines& output) {
                     redirect_entries = read_records(output, redirect_record_fields);
                   }});
  steps.push_back({.command = command_number::domain_dns_get_active_records,
                   .make = domain,
                   .percent = 66,
                   .progress = QStringLiteral("Loading domain DNS records"),
                   .show_error = false,
                   .read = [this](const OutputLines& output) {
                     dns_entries = read_records(output, dns_record_fields);
                   }});
  run_busy_steps({.window = window(),
                  .loading_dialog = true,
                  .finishing =
                      [this](const StepOutcome& outcome) {
                        // A failure that every further run repeats leaves the pages empty.
                        if (outcome.end == StepOutcome::End::lasting_failure) {
                          order_loaded_ = false;
                          cur_dom_data = {};
                          redirect_entries.clear();
                          dns_entries.clear();
                        }
                        set_load_progress(100, QStringLiteral("Done"));
                      },
                  .done =
                      [this](const StepOutcome&) {
                        // The dialog has closed; the keyboard goes back to the window and the
                        // control it had (the domain list).
                        if (LoadingDialog::current()) window()->activateWindow();
                        show_domain_records();
                        emit order_shown();
                      }},
                 std::move(steps));
}

void DomainsPage::show_domain_records() {
  setUpdatesEnabled(false);
  btn_dom_red->setEnabled(order_loaded_);
  btn_dom_dns_cr->setEnabled(order_loaded_);
  for (QComboBox* box : {cb_dom_red, cb_dom_dname}) {
    box->clear();
    box->addItem(cur_dom_data.domain_name);
    box->setCurrentIndex(0);
  }

  std::vector<QStringList> rows;
  rows.reserve(redirect_entries.size());
  for (const RedirectRecord& r : redirect_entries)
    rows.push_back({r.name, r.location, r.type, r.status_code});
  set_grid_headers(sgrid_dom_redirect, redirect_columns);
  set_grid_rows(sgrid_dom_redirect, redirect_columns, rows);
  fit_grid_width(sgrid_dom_redirect, redirect_columns);

  rows.clear();
  rows.reserve(dns_entries.size());
  for (const DnsRecord& r : dns_entries)
    rows.push_back({r.name, r.type, r.content, r.ttl, r.priority});
  set_grid_headers(sgrid_dom_dns, dns_columns);
  set_grid_rows(sgrid_dom_dns, dns_columns, rows);
  fit_grid_width(sgrid_dom_dns, dns_columns);
  setUpdatesEnabled(true);
}

void DomainsPage::add_dns_record(const DnsRecord& record) {
  dns_entries.push_back(record);
  show_domain_records();
}

void DomainsPage::replace_dns_record(const DnsRecord& record) {
  const int row = selected_row(sgrid_dom_dns);
  if (row < 0 || row >= static_cast<int>(dns_entries.size())) return;
  dns_entries[static_cast<std::size_t>(row)] = record;
  show_domain_records();
}

void DomainsPage::add_redirect_record(const RedirectRecord& record) {
  redirect_entries.push_back(record);
  show_domain_records();
}

void DomainsPage::replace_redirect_record(const RedirectRecord& record) {
  const int row = selected_row(sgrid_dom_redirect);
  if (row < 0 || row >= static_cast<int>(redirect_entries.size())) return;
  redirect_entries[static_cast<std::size_t>(row)] = record;
  show_domain_records();
}

void DomainsPage::create_dns_record() {
  if (!order_loaded_) return;
  form_dns_ch->set_domain(cur_dom_data);
  form_dns_ch->set_edit_mode(false);
  form_dns_ch->exec();
}

void DomainsPage::change_dns_record() {
  const int row = selected_row(sgrid_dom_dns);
  if (row < 0 || row >= static_cast<int>(dns_entries.size())) return;
  form_dns_ch->set_domain(cur_dom_data);
  form_dns_ch->set_record(dns_entries[static_cast<std::size_t>(row)]);
  form_dns_ch->set_edit_mode(true);
  form_dns_ch->exec();
}

void DomainsPage::create_redirect_record() {
  if (!order_loaded_) return;
  form_domain_red_ch->set_domain(cur_dom_data);
  form_domain_red_ch->set_edit_mode(false);
  form_domain_red_ch->exec();
}

void DomainsPage::change_redirect_record() {
  const int row = selected_row(sgrid_dom_redirect);
  if (row < 0 || row >= static_cast<int>(redirect_entries.size())) return;
  form_domain_red_ch->set_domain(cur_dom_data);
  form_domain_red_ch->set_record(redirect_entries[static_cast<std::size_t>(row)]);
  form_domain_red_ch->set_edit_mode(true);
  form_domain_red_ch->exec();
}

namespace {

// Deletes the record of the grid's selected row from `entries` through the tool, after asking;
// the grid is rewritten and `done` shown once the API has deleted it. Nothing happens without a
// record, and a refusal or failure keeps the record.
template <typename Record>
void delete_record(DomainsPage* page, QTableWidget* grid, std::vector<Record>& entries, int command,
                   QStringView id_key, const QString& done) {
  const int row = grid->currentRow();
  if (row < 0 || row >= grid->rowCount() || row >= static_cast<int>(entries.size())) return;
  if (QMessageBox::question(page, question_caption, delete_question,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
    return;
  const QString id = entries[static_cast<std::size_t>(row)].id;
  const QString key = id_key.toString();
  run_busy_steps({.window = page->window(),
                  .done =
                      [page, &entries, id, done](const StepOutcome& outcome) {
                        if (!outcome.completed()) return;
                        // The list may have been rewritten meanwhile: the record goes by its id.
                        const auto found =
                            std::find_if(entries.begin(), entries.end(),
                                         [&id](const Record& r) { return r.id == id; });
                        if (found != entries.end()) entries.erase(found);
                        page->show_domain_records();
                        QMessageBox::information(page, information_caption, done);
                      }},
                 {{.command = command,
                   .make =
                       [key, id](ArgumentString& params, ArgumentString&) {
                         params.add(key, id);
                         return true;
                       },
                   .stop_on_error = true}});
}

}  // namespace

void DomainsPage::delete_dns_record() {
  delete_record(this, sgrid_dom_dns, dns_entries, command_number::domain_dns_delete_record,
                u"dns_record_id", QStringLiteral("DNS record succesfully deleted!"));
}

void DomainsPage::delete_redirect_record() {
  delete_record(this, sgrid_dom_redirect, redirect_entries,
                command_number::domain_redirect_delete_record, u"redirect_record_id",
                QStringLiteral("Redirect succesfully deleted!"));
}
