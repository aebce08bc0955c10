/*
 * Builds a page with a ticket list and a form for a new ticket, and fills both from a service
 * through steps run while the window is busy. A load reads the tickets first and then the queues;
 * each answer is written into its widget by a callback. Choosing a state in the filter starts such
 * a load, and sending a ticket puts its own step in front of the same two. The queue box is tied
 * to the service's queue list by position, so the code compares the two before it takes a queue
 * id.
 */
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

#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/pages/record_grid.h"

namespace {

// The header until the first successful load; a load writes two of its texts in lower case.
const std::array<GridColumn, 6> first_columns{{{QStringLiteral("Ticket#"), 109},
                                               {QStringLiteral("Status"), 45},
                                               {QStringLiteral("Subject"), 119},
                                               {QStringLiteral("Last Change"), 112},
                                               {QStringLiteral("Creation Date"), 109},
                                               {QStringLiteral("Queue"), 74}}};
// Copied from first_columns so that the widths stay the same. It has to stand below that table,
// because constants of one source file are initialised from top to bottom.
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
// These two texts name the fields for SupportService::new_ticket() as well as for screen readers.
// submit_ticket() compares the refused field with subject_field to decide where the focus goes.
const QString subject_field = QStringLiteral("Subject");
const QString text_field = QStringLiteral("Ticket text");

}  // namespace

// The group boxes are parents of the widgets that follow them, so they must exist first. Members
// are initialised in the order the class declares them, not in the order of this list; keep the
// boxes ahead of their contents there too.
SupportPage::SupportPage(const RunContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      heading_label_(new QLabel(QStringLiteral("Ticket Support"), this)),
      tickets_box_(new QGroupBox(QStringLiteral("Current Tickets"), this)),
      state_filter_label_(new QLabel(QStringLiteral("Ticket state:"), tickets_box_)),
      state_filter_box_(new QComboBox(tickets_box_)),
      ticket_grid_(new QTableWidget(tickets_box_)),
      new_ticket_box_(new QGroupBox(QStringLiteral("New Ticket"), this)),
      queue_label_(new QLabel(QStringLiteral("Queue:"), new_ticket_box_)),
      queue_box_(new QComboBox(new_ticket_box_)),
      subject_label_(new QLabel(QStringLiteral("Subject:"), new_ticket_box_)),
      subject_edit_(new QLineEdit(new_ticket_box_)),
      ticket_text_edit_(new QPlainTextEdit(new_ticket_box_)),
      submit_button_(new QPushButton(QStringLiteral("Submit"), new_ticket_box_)) {
  setObjectName(QStringLiteral("SupportPage"));
  heading_label_->setObjectName(QStringLiteral("Label13"));
  tickets_box_->setObjectName(QStringLiteral("GroupBox3"));
  state_filter_label_->setObjectName(QStringLiteral("Label17"));
  state_filter_box_->setObjectName(QStringLiteral("cb_sup_tstate"));
  ticket_grid_->setObjectName(QStringLiteral("sgrid_sup"));
  new_ticket_box_->setObjectName(QStringLiteral("GroupBox4"));
  queue_label_->setObjectName(QStringLiteral("Label1"));
  queue_box_->setObjectName(QStringLiteral("cb_sup_que"));
  subject_label_->setObjectName(QStringLiteral("Label16"));
  subject_edit_->setObjectName(QStringLiteral("edit_sup_sbj"));
  ticket_text_edit_->setObjectName(QStringLiteral("memo_sup_cont"));
  submit_button_->setObjectName(QStringLiteral("btn_sup_tick"));

  QFont heading(QStringLiteral("Verdana"), 14);
  heading.setBold(true);
  heading_label_->setFont(heading);

  // Both boxes offer their items only: a typed text would choose no state and no queue.
  state_filter_box_->setEditable(false);
  // The position of an item is what filter_changed() sends as the state, so reordering the items
  // changes what is asked for.
  state_filter_box_->addItems(state_items);
  state_filter_box_->setCurrentIndex(0);
  queue_box_->setEditable(false);
  // Placeholder captions with no queue id behind them; the queue step in ticket_steps() replaces
  // them.
  queue_box_->addItems({QStringLiteral("Tech Support"), QStringLiteral("Billing")});
  queue_box_->setCurrentIndex(0);
  // Tab moves on to the submit button instead of putting a tab character into the ticket.
  ticket_text_edit_->setTabChangesFocus(true);

  state_filter_label_->setBuddy(state_filter_box_);
  queue_label_->setBuddy(queue_box_);
  subject_label_->setBuddy(subject_edit_);
  state_filter_box_->setAccessibleName(QStringLiteral("Ticket state"));
  queue_box_->setAccessibleName(QStringLiteral("Queue"));
  subject_edit_->setAccessibleName(subject_field);
  // The text box and the grid have no label as buddy, so their accessible names are set here like
  // those of the labelled fields.
  ticket_text_edit_->setAccessibleName(text_field);
  ticket_grid_->setAccessibleName(QStringLiteral("Current Tickets"));

  setup_record_grid(ticket_grid_, first_columns, 20, 20);
  ticket_grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ticket_grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The Queue column, the last one, grows beyond its set width to fill the grid.
  ticket_grid_->horizontalHeader()->setStretchLastSection(true);

  auto* filter = new QHBoxLayout;
  filter->addWidget(state_filter_label_);
  filter->addWidget(state_filter_box_);
  filter->addStretch(1);
  auto* tickets = new QVBoxLayout(tickets_box_);
  tickets->addLayout(filter);
  tickets->addWidget(ticket_grid_, 1);

  auto* form = new QGridLayout(new_ticket_box_);
  form->addWidget(queue_label_, 0, 0);
  form->addWidget(queue_box_, 0, 1);
  form->addWidget(subject_label_, 1, 0);
  form->addWidget(subject_edit_, 1, 1);
  // The text spans both columns, and its row takes the spare height through the row stretch below.
  form->addWidget(ticket_text_edit_, 2, 0, 1, 2);
  form->addWidget(submit_button_, 3, 1, Qt::AlignRight);
  form->setRowStretch(2, 1);
  form->setColumnStretch(1, 1);

  auto* columns = new QHBoxLayout;
  columns->addWidget(tickets_box_, 1);
  columns->addWidget(new_ticket_box_);
  new_ticket_box_->setMaximumWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_label_);
  layout->addLayout(columns, 1);

  // Each call continues from the widget where the previous one ended; keep them in this order or
  // the chain breaks.
  setTabOrder(state_filter_box_, ticket_grid_);
  setTabOrder(ticket_grid_, queue_box_);
  setTabOrder(queue_box_, subject_edit_);
  setTabOrder(subject_edit_, ticket_text_edit_);
  setTabOrder(ticket_text_edit_, submit_button_);

  // activated comes only from a choice by the user, so the setCurrentIndex(0) in clear() starts no
  // load. It also comes when the same item is chosen again, which reloads the list.
  connect(state_filter_box_, &QComboBox::activated, this, &SupportPage::filter_changed);
  connect(submit_button_, &QPushButton::clicked, this, &SupportPage::submit_ticket);
}

SupportPage::~SupportPage() = default;

// Removes the rows only; the header texts and widths stay.
void SupportPage::cut_grid_to_header() { ticket_grid_->setRowCount(0); }

// Empties the list and the queue box and resets the filter, but leaves subject and text alone. The
// id of the chosen queue is kept so that the next load can select it again; it must be taken
// before the service and the box are emptied. With placeholders or an empty box there is no id to
// take, and the one kept earlier stays.
void SupportPage::clear() {
  const int queue = queue_box_->currentIndex();
  const std::vector<QueueEntry>& queues = service_.queues();
  if (queue >= 0 && queue < static_cast<int>(queues.size()) &&
      queue_box_->count() == static_cast<int>(queues.size()))
    chosen_queue_id_ = queues[static_cast<std::size_t>(queue)].id;
  service_.clear();
  cut_grid_to_header();
  queue_box_->clear();
  state_filter_box_->setCurrentIndex(0);
}

// Also forgets the kept queue id, so the next load falls back to the first queue.
void SupportPage::clear_form() {
  chosen_queue_id_.clear();
  queue_box_->setCurrentIndex(0);
  subject_edit_->clear();
  ticket_text_edit_->clear();
}

// The steps are only put together here; their callbacks run later, when an answer has been read,
// and use the page as it is then.
std::vector<ToolStep> SupportPage::ticket_steps(const QString& state) {
  std::vector<ToolStep> steps;
  steps.push_back(service_.ticket_list(state, [this](const std::vector<TicketEntry>& tickets) {
    cut_grid_to_header();
    // Replaces the header of the constructor, and is repeated harmlessly on later loads.
    set_grid_headers(ticket_grid_, loaded_columns);
    std::vector<QStringList> rows;
    rows.reserve(tickets.size());
    for (const TicketEntry& t : tickets)
      rows.push_back({t.number, t.status, t.subject, t.changed, t.created, t.queue});
    set_grid_rows(ticket_grid_, loaded_columns, rows);
  }));
  steps.push_back(service_.queue_list([this](const std::vector<QueueEntry>& queues) {
    queue_box_->clear();
    int chosen = 0;
    for (const QueueEntry& q : queues) {
      // The count before addItem() is the position this queue will get: if the third queue
      // matches, the box holds two items and chosen becomes 2. Without a match it stays 0, the
      // first queue.
      if (q.id == chosen_queue_id_) chosen = queue_box_->count();
      queue_box_->addItem(q.caption);
    }
    queue_box_->setCurrentIndex(chosen);
  }));
  return steps;
}

// tickets_loaded is emitted without looking at the outcome, so it tells that the run has ended,
// not that tickets were read.
void SupportPage::load_tickets(const QString& state) {
  run_busy_steps(
      context_, {.window = window(), .done = [this](const StepOutcome&) { emit tickets_loaded(); }},
      ticket_steps(state));
}

// The old rows go at once, so they don't stand under a newly chosen state while the load runs.
void SupportPage::filter_changed() {
  cut_grid_to_header();
  const int index = state_filter_box_->currentIndex();
  if (index < 0) return;  // no state chosen: nothing is loaded
  // For example "closed" is item 2 and sends "2", while "all" is item 0 and sends an empty state.
  load_tickets(index == 0 ? QString() : QString::number(index));
}

// Checks the form, asks for confirmation, then sends the ticket and reads the lists again in one
// run. Every early return leaves the form as it was filled in.
void SupportPage::submit_ticket() {
  const QString subject = subject_edit_->text();
  const QString text = ticket_text_edit_->toPlainText();
  if (subject.isEmpty() || text.isEmpty()) {
    QMessageBox::information(this, information_caption,
                             QStringLiteral("Please complete your ticket data"));
    return;
  }
  const std::vector<QueueEntry>& queues = service_.queues();
  const int queue = queue_box_->currentIndex();
  // The box shows the service's queues only if both have the same length. Before a load it holds
  // two placeholders against an empty list, so this is false; after clear() the index is -1, which
  // is false too.
  const bool queue_loaded = queue >= 0 && queue < static_cast<int>(queues.size()) &&
                            queue_box_->count() == static_cast<int>(queues.size());
  // Built even without a queue, so that a refused subject or text is reported before the missing
  // queue.
  const ArgumentString params = SupportService::new_ticket(
      queue_loaded ? std::optional(queues[static_cast<std::size_t>(queue)].id) : std::nullopt,
      subject, text, subject_field, text_field);
  if (params.refused()) {
    QMessageBox::warning(this, QStringLiteral("Error"), params.refused_message());
    (params.refused_field() == subject_field ? static_cast<QWidget*>(subject_edit_)
                                             : ticket_text_edit_)
        ->setFocus();
    return;
  }
  // A ticket goes to a queue the provider offered; the placeholder captions shown before the
  // queues were loaded name none.
  if (!queue_loaded) {
    QMessageBox::information(this, information_caption, QStringLiteral("Please choose a queue."));
    queue_box_->setFocus();
    return;
  }
  if (QMessageBox::question(this, QStringLiteral("Question"),
                            QStringLiteral("Are you sure you want to send this ticket now?"),
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::Yes) != QMessageBox::Yes)
    return;

  // The ticket is sent and the list read again with the window busy throughout; on a failure
  // the form keeps subject and text, so the customer can try again.
  // The ticket's number is told once the queue has handed it up; the form empties after that.
  auto number = std::make_shared<QString>();
  // Both this callback and the notice hold the shared string, so it outlives this function: the
  // callback writes the number and the notice reads it afterwards.
  ToolStep create =
      SupportService::create_ticket(params, [number](const QString& read) { *number = read; });
  create.notice = [this, number] {
    return StepNotice{
        .caption = information_caption,
        .text = QStringLiteral("Ticket successfully created.\r\nTicket no.: ") + *number,
        .then = [this] {
          // The order matters: clear() may keep the id of the queue just used, and clear_form()
          // then drops it.
          clear();
          clear_form();
        }};
  };
  std::vector<ToolStep> steps;
  steps.push_back(std::move(create));
  // Queued behind the creation, these steps refill the list and the queue box that the notice's
  // follow-up has emptied.
  for (ToolStep& step : ticket_steps()) steps.push_back(std::move(step));
  run_busy_steps(context_,
                 {.window = window(),
                  .done =
                      [this](const StepOutcome& outcome) {
                        // The ticket may have been created without its answer: the list shows
                        // whether it was.
                        if (outcome.change_unconfirmed) return load_tickets();
                        // Not reached after load_tickets() above, which emits the signal itself
                        // when its own run ends; so it isn't emitted twice.
                        emit tickets_loaded();
                      }},
                 std::move(steps));
}
