#pragma once
// The "Support" tab: the customer's most recent tickets (at most 20, newest first) with a filter
// by state, and the form that opens a new ticket in one of the provider's queues. Always usable,
// also for customers without contracts.

#include <QString>
#include <QWidget>
#include <vector>

#include "tarnwick/model/support_records.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/services/support_service.h"
#include "tarnwick/tool/step_queue.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class SupportPage : public QWidget {
  Q_OBJECT

 public:
  // Its loads and actions run with `context` (the main window's), which outlives the page.
  explicit SupportPage(const RunContext& context, QWidget* parent = nullptr);
  ~SupportPage() override;

  // Empties both lists, the grid (header only) and the queue box, and sets the filter back to
  // "all". A ticket not yet sent stays: its subject and text, and its queue, which is chosen
  // again once the queues are loaded (if the provider still offers it).
  void clear();
  // Empties the form of the new ticket (subject, text, queue choice): once it has been created.
  void clear_form();
  // The steps that load the tickets (all of them, or those of one state: "1" new, "2" closed,
  // "3" in process) and the queues. Failed loads are silent: the grid keeps what the caller
  // left, the queue box its previous contents.
  [[nodiscard]] std::vector<ToolStep> ticket_steps(const QString& state = {});
  // Runs ticket_steps on their own; returns at once and emits tickets_loaded at the end.
  void load_tickets(const QString& state = {});

  // The state filter was changed: the grid is emptied and loaded for the chosen state.
  void filter_changed();
  // Sends the new ticket (the "Submit" button).
  void submit_ticket();

  // What was loaded: the tickets (row i of the grid is entry i) and the queues (entry i is item
  // i of the queue box once loaded).
  [[nodiscard]] const std::vector<TicketEntry>& tickets() const { return service_.tickets(); }
  [[nodiscard]] const std::vector<QueueEntry>& queues() const { return service_.queues(); }

 signals:
  void tickets_loaded();

 private:
  const RunContext& context_;
  void cut_grid_to_header();

  // Reads tickets and queues and sends new tickets; keeps what it read.
  SupportService service_;

  // The controls. Each carries its control name as objectName (Label13, GroupBox3, sgrid_sup,
  // btn_sup_tick, ...): tests and UI automation find it by that name.
  QLabel* heading_label_;
  QGroupBox* tickets_box_;
  QLabel* state_filter_label_;
  QComboBox* state_filter_box_;
  QTableWidget* ticket_grid_;
  QGroupBox* new_ticket_box_;
  QLabel* queue_label_;
  QComboBox* queue_box_;
  QLabel* subject_label_;
  QLineEdit* subject_edit_;
  QPlainTextEdit* ticket_text_edit_;
  QPushButton* submit_button_;

  // The queue chosen for the ticket being written, kept while the queues are loaded again.
  QString chosen_queue_id_;
};
