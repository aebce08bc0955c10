#pragma once
// Creates a DNS record for a domain, or changes the target, priority and TTL of one (a change
// keeps name and type). The domain page fills it and shows it modally; on a successful Save it
// hands the record back (record_created / record_changed) with its full name, and for a create
// with the id the API gave it. A failed Save keeps the dialog open with everything typed.

#include "tarnwick/dialogs/record_dialog.h"
#include "tarnwick/model/domain_records.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DnsRecordDialog : public RecordDialog<DnsRecord> {
  Q_OBJECT

 public:
  explicit DnsRecordDialog(const RunContext& context, QWidget* parent = nullptr);
  ~DnsRecordDialog() override;

 signals:
  void record_created(const DnsRecord& record);
  void record_changed(const DnsRecord& record);
  // The Save went out but its answer did not come back whole: the record may or may not have been
  // made. The dialog has closed (a second Save could make it twice); the page reloads.
  void change_unconfirmed();

 protected:
  void fill_fields() override;
  void send_record() override;

 private:
  // Writes the full name of the record as typed under the host name.
  void show_full_name();

  // The controls. Each carries its control name as objectName (Label12, GroupBox1, edit_dom_resv,
  // cb_type, Bevel1, btn_save, ...): tests and UI automation find it by that name.
  QLabel* heading_label_;
  QGroupBox* fields_box_;
  QLabel* name_label_;
  QLineEdit* name_edit_;
  QLabel* full_name_label_;  // lbl_dom_fullname: the record's full name as typed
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
