#pragma once
// Creates a DNS record for a domain, or changes the target, priority and TTL of one (a change
// keeps name and type). The domain page fills it and shows it modally; on a successful Save it
// hands the record back (record_created / record_changed) with its full name, and for a create
// with the id the API gave it. A failed Save keeps the dialog open with everything typed.

#include <QDialog>

#include "tarnwick/pages/domain_records.h"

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

  QLabel* Label12;
  QGroupBox* GroupBox1;
  QLabel* Label16;
  QLineEdit* edit_dom_resv;
  QLabel* Label17;
  QComboBox* cb_type;
  QLabel* Label18;
  QLineEdit* edit_dom_target;
  QLabel* Label19;
  QLineEdit* edit_dom_ttl;
  QLabel* Label20;
  QLineEdit* edit_dom_prio;
  QFrame* Bevel1;
  QPushButton* btn_save;
  QPushButton* btn_abort;

 signals:
  void record_created(const DnsRecord& record);
  void record_changed(const DnsRecord& record);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DomainDetails domain_;
  DnsRecord record_;
  bool edit_mode_ = false;
};
