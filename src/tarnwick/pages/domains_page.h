#pragma once
// The "Domain Contracts" tab: the customer's domain orders on the left and, for the selected
// order, its web redirects and DNS records on the two pages on the right. Records are deleted
// here and created or changed through the two record dialogs, which hand the saved record back
// (add_/replace_ dns/redirect record). Nothing is reloaded from the API after a change: the
// lists in memory follow every change and the grids are rewritten from them.

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "tarnwick/model/domain_records.h"
#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/tool/step_queue.h"

class ContractFilter;
class DnsRecordDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class RedirectRecordDialog;

class DomainsPage : public QWidget {
  Q_OBJECT

 public:
  // Its loads and actions run with `context` (the main window's), which outlives the page.
  explicit DomainsPage(const RunContext& context, QWidget* parent = nullptr);
  // What its loads and actions run with.
  [[nodiscard]] const RunContext& run_context() const { return context_; }
  ~DomainsPage() override;

  // Empties what the tab shows: no order selected, no lists, both record grids with their
  // header only, both domain boxes with one empty item.
  void clear();
  // The step that reads the domain orders into the list (silently: a failed load leaves it
  // empty), for a load of several pages.
  [[nodiscard]] ToolStep list_step();
  // Reads the domain orders into the list on its own; returns at once.
  void load_list();
  // Whether the list holds at least one domain order.
  [[nodiscard]] bool has_entries() const { return !domain_orders_.empty(); }

  // Loads the selected order's details and both record lists, with the loading dialog's steps,
  // and shows them; returns at once and emits order_shown at the end. A failure that every later
  // run would repeat leaves the order's pages empty.
  void load_domain_details();
  // Writes the domain boxes and both record grids from the lists in memory.
  void show_domain_records();

  // Hand-backs of the record dialogs after a successful create (append) or change (in place of
  // the entry of the grid's selected row).
  void add_dns_record(const DnsRecord& record);
  void replace_dns_record(const DnsRecord& record);
  void add_redirect_record(const RedirectRecord& record);
  void replace_redirect_record(const RedirectRecord& record);

  // The actions of the buttons and keys (Delete, Enter, double click on a record grid).
  void select_domain_row(int row);
  void create_dns_record();
  void change_dns_record();
  void delete_dns_record();
  void create_redirect_record();
  void change_redirect_record();
  void delete_redirect_record();

  // Moves the keyboard focus to the domain list.
  void focus_list();
  // Moves the keyboard focus to the filter above the list (Ctrl+F).
  void focus_filter();

  // Selects the order `order_id` and loads it, as a click on its row does, with the record
  // page `page` shown; false (nothing selected) when the list holds no such order.
  bool select_order(const QString& order_id, int page);
  // The index of the record page shown.
  [[nodiscard]] int current_page() const;

  // The order and domain id of the list row selected last; none before a row is selected.
  [[nodiscard]] const std::optional<QString>& selected_order_id() const {
    return selected_order_id_;
  }
  [[nodiscard]] const std::optional<QString>& selected_domain_id() const {
    return selected_domain_id_;
  }
  // What was loaded: the domain orders (row i of the list is entry i), the selected order's
  // details and its records (row r of a record grid is entry r of its list).
  [[nodiscard]] const std::vector<DomainEntry>& domain_orders() const { return domain_orders_; }
  [[nodiscard]] const DomainDetails& order_details() const { return order_details_; }
  [[nodiscard]] const std::vector<RedirectRecord>& redirect_records() const {
    return redirect_records_;
  }
  [[nodiscard]] const std::vector<DnsRecord>& dns_records() const { return dns_records_; }

 signals:
  // A selected order has been loaded and written into the pages.
  void order_shown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  const RunContext& context_;
  void domain_selection_changed();
  void fill_domain_list();
  // Selects the list row of `order_id` without loading it; none selected for no order.
  void select_row_quietly(const std::optional<QString>& order_id);
  // Whether the order shown can take record changes: loaded, and its status the ready one.
  [[nodiscard]] bool order_ready() const;
  // Keeps the width of the domain list beside the records in the settings file.
  void save_split() const;
  [[nodiscard]] static int selected_row(const QTableWidget* grid);

  std::vector<DomainEntry> domain_orders_;
  DomainDetails order_details_;
  std::vector<RedirectRecord> redirect_records_;
  std::vector<DnsRecord> dns_records_;

  // The controls. Each carries its control name as objectName (GroupBox2, sgrid_dom_list,
  // btn_dom_dns_cr, PageControl3, ...): tests and UI automation find it by that name.
  QGroupBox* domain_list_box_;
  ContractFilter* list_filter_;  // edit_dom_filter, lbl_dom_count
  QTableWidget* domain_list_grid_;
  QSplitter* splitter_;  // splitter_dom: the list | the record pages
  QTabWidget* record_tabs_;
  QLabel* cancelled_label_;       // lbl_dom_cancelled: "Loading was cancelled."
  QLabel* redirect_state_label_;  // lbl_dom_red_state: why the record buttons are disabled
  QLabel* dns_state_label_;       // lbl_dom_dns_state

  QWidget* redirect_page_;
  QComboBox* redirect_domain_box_;
  QPushButton* create_redirect_button_;
  QPushButton* change_redirect_button_;
  QPushButton* delete_redirect_button_;
  QTableWidget* redirect_grid_;

  QWidget* dns_page_;
  QComboBox* dns_domain_box_;
  QPushButton* create_dns_button_;
  QPushButton* change_dns_button_;
  QPushButton* delete_dns_button_;
  QTableWidget* dns_grid_;

  DnsRecordDialog* dns_dialog_;
  RedirectRecordDialog* redirect_dialog_;

  // Whether the details of the selected order have been read by its load: only then can a
  // record be created for its domain.
  bool order_loaded_ = false;
  std::optional<int> selected_row_;
  std::optional<QString> selected_order_id_;
  std::optional<QString> selected_domain_id_;
  // The order whose records the pages show (or are loading).
  std::optional<QString> shown_order_id_;
  std::optional<QString> shown_domain_id_;
  bool split_restored_ = false;
};
