#pragma once
// Creates a DNS record for a domain, or changes the target, priority and TTL of one (a change
// keeps name and type). The domain page fills it and shows it modally; on a successful Save it
// hands the record back (record_created / record_changed) with its full name, and for a create
// with the id the API gave it. A failed Save keeps the dialog open with everything typed.

#include <QDialog>

#include "tarnwick/model/domain_records.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DnsRecordDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DnsRecordDialog(QWidget* parent = nullptr);
  ~DnsRecordDialog() override;

  // Set before each showing: the selected domain order, the record to change (change only) and
  // whether it changes a record (true) or creates one (false). The fields are filled anew from
  // these when the dialog is shown.
  void set_domain(const DomainDetails& domain) { domain_ = domain; }
  void set_record(const DnsRecord& record) { record_ = record; }
  void set_edit_mode(bool change) { edit_mode_ = change; }
  [[nodiscard]] const DnsRecord& record() const { return record_; }
  [[nodiscard]] bool edit_mode() const { return edit_mode_; }

  // Sends the record (Save button, or Enter anywhere but on Abort).
  void save();

 signals:
  void record_created(const DnsRecord& record);
  void record_changed(const DnsRecord& record);
  // The Save went out but its answer did not come back whole: the record may or may not have been
  // made. The dialog has closed (a second Save could make it twice); the page reloads.
  void change_unconfirmed();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DomainDetails domain_;
  DnsRecord record_;
  bool edit_mode_ = false;

  // The controls. Each carries its control name as objectName (Label12, GroupBox1, edit_dom_resv,
  // cb_type, Bevel1, btn_save, ...): tests and UI automation find it by that name.
  QLabel* heading_label_;
  QGroupBox* fields_box_;
  QLabel* name_label_;
  QLineEdit* name_edit_;
  QLabel* type_label_;
  QComboBox* type_box_;
  QLabel* target_label_;
  QLineEdit* target_edit_;
  QLabel* ttl_label_;
  QLineEdit* ttl_edit_;
  QLabel* priority_label_;
  QLineEdit* priority_edit_;
  QFrame* button_rule_;
  QPushButton* save_button_;
  QPushButton* abort_button_;
};
