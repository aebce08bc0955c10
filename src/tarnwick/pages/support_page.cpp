#include "tarnwick/pages/support_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "common/command_table.h"
#include "tarnwick/pages/record_grid.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/widgets/busy_steps.h"

namespace {

// The header until the first successful load; a load writes two of its texts in lower case.
const std::array<GridColumn, 6> first_columns{{{QStringLiteral("Ticket#"), 109},
                                               {QStringLiteral("Status"), 45},
                                               {QStringLiteral("Subject"), 119},
                                               {QStringLiteral("Last Change"), 112},
                                               {QStringLiteral("Creation Date"), 109},
                                               {QStringLiteral("Queue"), 74}}};
const std::array<GridColumn, 6> loaded_columns = [] {
  std::array<GridColumn, 6> columns = first_columns;
  columns[3].header = QStringLiteral("Last change");
  columns[4].header = QStringLiteral("Creation date");
  return columns;
}();

// The states of the filter box in order; "all" sends no state.
const QStringList state_items{QStringLiteral("all"), QStringLiteral("new"),
                              QStringLiteral("closed"), QStringLiteral("in process")};

const QString information_caption = QStringLiteral("Quellar Tarnwick");
const QString subject_field = QStringLiteral("Subject");
const QString text_field = QStringLiteral("Ticket text");

}  // namespace

SupportPage::SupportPage(QWidget* parent)
    : QWidget(parent),
      Label13(new QLabel(QStringLiteral("Ticket Support"), this)),
      GroupBox3(new QGroupBox(QStringLiteral("Current Tickets"), this)),
      Label17(new QLabel(QStringLiteral("Ticket state:"), GroupBox3)),
      cb_sup_tstate(new QComboBox(GroupBox3)),
      sgrid_sup(new QTableWidget(GroupBox3)),
      GroupBox4(new QGroupBox(QStringLiteral("New Ticket"), this)),
      Label1(new QLabel(QStringLiteral("Queue:"), GroupBox4)),
      cb_sup_que(new QComboBox(GroupBox4)),
      Label16(new QLabel(QStringLiteral("Subject:"), GroupBox4)),
      edit_sup_sbj(new QLineEdit(GroupBox4)),
      memo_sup_cont(new QPlainTextEdit(GroupBox4)),
      btn_sup_tick(new QPushButton(QStringLiteral("Submit"), GroupBox4)) {
  setObjectName(QStringLiteral("SupportPage"));
  Label13->setObjectName(QStringLiteral("Label13"));
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  Label17->setObjectName(QStringLiteral("Label17"));
  cb_sup_tstate->setObjectName(QStringLiteral("cb_sup_tstate"));
  sgrid_sup->setObjectName(QStringLiteral("sgrid_sup"));
  GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
  Label1->setObjectName(QStringLiteral("Label1"));
  cb_sup_que->setObjectName(QStringLiteral("cb_sup_que"));
  Label16->setObjectName(QStringLiteral("Label16"));
  edit_sup_sbj->setObjectName(QStringLiteral("edit_sup_sbj"));
  memo_sup_cont->setObjectName(QStringLiteral("memo_sup_cont"));
  btn_sup_tick->setObjectName(QStringLiteral("btn_sup_tick"));

  QFont heading(QStringLiteral("Verdana"), 14);
  heading.setBold(true);
  Label13->setFont(heading);

  // Both boxes offer their items only: a typed text would choose no state and no queue.
  cb_sup_tstate->setEditable(false);
  cb_sup_tstate->addItems(state_items);
  cb_sup_tstate->setCurrentIndex(0);
  cb_sup_que->setEditable(false);
  cb_sup_que->addItems({QStringLiteral("Tech Support"), QStringLiteral("Billing")});
  cb_sup_que->setCurrentIndex(0);
  memo_sup_cont->setTabChangesFocus(true);

  Label17->setBuddy(cb_sup_tstate);
  Label1->setBuddy(cb_sup_que);
  Label16->setBuddy(edit_sup_sbj);
  cb_sup_tstate->setAccessibleName(QStringLiteral("Ticket state"));
  cb_sup_que->setAccessibleName(QStringLiteral("Queue"));
  edit_sup_sbj->setAccessibleName(subject_field);
  memo_sup_cont->setAccessibleName(text_field);
  sgrid_sup->setAccessibleName(QStringLiteral("Current Tickets"));

  setup_record_grid(sgrid_sup, first_columns, 20, 20);
  sgrid_sup->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  sgrid_sup->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  sgrid_sup->horizontalHeader()->setStretchLastSection(true);

  auto* filter = new QHBoxLayout;
  filter->addWidget(Label17);
  filter->addWidget(cb_sup_tstate);
  filter->addStretch(1);
  auto* tickets = new QVBoxLayout(GroupBox3);
  tickets->addLayout(filter);
  tickets->addWidget(sgrid_sup, 1);

  auto* form = new QGridLayout(GroupBox4);
  form->addWidget(Label1, 0, 0);
  form->addWidget(cb_sup_que, 0, 1);
  form->addWidget(Label16, 1, 0);
  form->addWidget(edit_sup_sbj, 1, 1);
  form->addWidget(memo_sup_cont, 2, 0, 1, 2);
  form->addWidget(btn_sup_tick, 3, 1, Qt::AlignRight);
  form->setRowStretch(2, 1);
  form->setColumnStretch(1, 1);

  auto* columns = new QHBoxLayout;
  columns->addWidget(GroupBox3, 1);
  columns->addWidget(GroupBox4);
  GroupBox4->setMaximumWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label13);
  layout->addLayout(columns, 1);

  setTabOrder(cb_sup_tstate, sgrid_sup);
  setTabOrder(sgrid_sup, cb_sup_que);
  setTabOrder(cb_sup_que, edit_sup_sbj);
  setTabOrder(edit_sup_sbj, memo_sup_cont);
  setTabOrder(memo_sup_cont, btn_sup_tick);

  connect(cb_sup_tstate, &QComboBox::activated, this, &SupportPage::filter_changed);
  connect(btn_sup_tick, &QPushButton::clicked, this, &SupportPage::submit_ticket);
}

SupportPage::~SupportPage() = default;

void SupportPage::cut_grid_to_header() { sgrid_sup->setRowCount(0); }

void SupportPage::clear() {
  const int queue = cb_sup_que->currentIndex();
  if (queue >= 0 && queue < static_cast<int>(queue_entries.size()) &&
      cb_sup_que->count() == static_cast<int>(queue_entries.size()))
    chosen_queue_id_ = queue_entries[static_cast<std::size_t>(queue)].id;
  ticket_entries.clear();
  queue_entries.clear();
  cut_grid_to_header();
  cb_sup_que->clear();
  cb_sup_tstate->setCurrentIndex(0);
}

void SupportPage::clear_form() {
  chosen_queue_id_.clear();
  cb_sup_que->setCurrentIndex(0);
  edit_sup_sbj->clear();
  memo_sup_cont->clear();
}

std::vector<ToolStep> SupportPage::ticket_steps(const QString& state) {
  std::vector<ToolStep> steps;
  steps.push_back(
      {.command = command_number::support_get_customer_ticket_data,
       .make =
           [this, state](ArgumentString& params, ArgumentString&) {
             ticket_entries.clear();
             params.add(u"ticket_limit", u"20");
             if (!state.isEmpty()) params.add(u"ticket_status", state);
             return true;
           },
       .show_error = false,
       .read =
           [this](const OutputLines& output) {
             ticket_entries = read_records(output, ticket_entry_fields);
             cut_grid_to_header();
             set_grid_headers(sgrid_sup, loaded_columns);
             std::vector<QStringList> rows;
             rows.reserve(ticket_entries.size());
             for (const TicketEntry& t : ticket_entries)
               rows.push_back({t.number, t.status, t.subject, t.changed, t.created, t.queue});
             set_grid_rows(sgrid_sup, loaded_columns, rows);
           }});
  steps.push_back({.command = command_number::support_get_possible_queues,
                   .show_error = false,
                   .read = [this](const OutputLines& output) {
                     queue_entries = read_records(output, queue_entry_fields);
                     cb_sup_que->clear();
                     int chosen = 0;
                     for (const QueueEntry& q : queue_entries) {
                       if (q.id == chosen_queue_id_) chosen = cb_sup_que->count();
                       cb_sup_que->addItem(q.caption);
                     }
                     cb_sup_que->setCurrentIndex(chosen);
                   }});
  return steps;
}

void SupportPage::load_tickets(const QString& state) {
  run_busy_steps(
      {.window = window(), .done = [this](const StepOutcome&) { emit tickets_loaded(); }},
      ticket_steps(state));
}

void SupportPage::filter_changed() {
  cut_grid_to_header();
  const int index = cb_sup_tstate->currentIndex();
  if (index < 0) return;  // no state chosen: nothing is loaded
  load_tickets(index == 0 ? QString() : QString::number(index));
}

void SupportPage::submit_ticket() {
  const QString subject = edit_sup_sbj->text();
  const QString text = memo_sup_cont->toPlainText();
  if (subject.isEmpty() || text.isEmpty()) {
    QMessageBox::information(this, information_caption,
                             QStringLiteral("Please complete your ticket data"));
    return;
  }
  ArgumentString params;
  const int queue = cb_sup_que->currentIndex();
  const bool queue_loaded = queue >= 0 && queue < static_cast<int>(queue_entries.size()) &&
                            cb_sup_que->count() == static_cast<int>(queue_entries.size());
  if (queue_loaded) params.add(u"ticket_queue", queue_entries[static_cast<std::size_t>(queue)].id);
  params.add_typed(u"ticket_subject", subject, subject_field)
      .add_typed(u"ticket_content", text, text_field);
  if (params.refused()) {
    QMessageBox::warning(this, QStringLiteral("Error"), params.refused_message());
    (params.refused_field() == subject_field ? static_cast<QWidget*>(edit_sup_sbj) : memo_sup_cont)
        ->setFocus();
    return;
  }
  // A ticket goes to a queue the provider offered; the placeholder captions shown before the
  // queues were loaded name none.
  if (!queue_loaded) {
    QMessageBox::information(this, information_caption, QStringLiteral("Please choose a queue."));
    cb_sup_que->setFocus();
    return;
  }
  if (QMessageBox::question(this, QStringLiteral("Question"),
                            QStringLiteral("Are you sure you want to send this ticket now?"),
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::Yes) != QMessageBox::Yes)
    return;

  // The ticket is sent and the list read again with the window busy throughout; on a failure
  // the form keeps subject and text, so the customer can try again.
  const QString text_params = params.text();
  auto number = std::make_shared<QString>();
  std::vector<ToolStep> steps;
  steps.push_back({.command = command_number::support_create_ticket,
                   .make =
                       [text_params](ArgumentString& p, ArgumentString&) {
                         p.add_pairs(text_params);
                         return true;
                       },
                   .stop_on_error = true,
                   .read =
                       [this, number](const OutputLines& output) {
                         *number = output.value(u"ticketnumber");
                         QMessageBox::information(
                             this, information_caption,
                             QStringLiteral("Ticket successfully created.\r\nTicket no.: ") +
                                 *number);
                         clear();
                         clear_form();
                       }});
  for (ToolStep& step : ticket_steps()) steps.push_back(std::move(step));
  run_busy_steps(
      {.window = window(), .done = [this](const StepOutcome&) { emit tickets_loaded(); }},
      std::move(steps));
}
