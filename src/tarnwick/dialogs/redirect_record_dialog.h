#pragma once
// Creates a web redirect for a domain, or changes one (a change keeps kind and subdomain). A
// frame redirect shows the target inside a page with a title, favicon and meta tags of its own;
// a header redirect answers with an HTTP status code. The domain page fills the dialog and shows
// it modally; on a successful Save it hands the record back (record_created / record_changed)
// with its full name. After a create it reads the domain's redirects once more and hands back
// the listed entry of the new id. A failed Save keeps the dialog open with everything typed.

#include <vector>

#include "tarnwick/dialogs/record_dialog.h"
#include "tarnwick/model/domain_records.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class RedirectRecordDialog : public RecordDialog<RedirectRecord> {
  Q_OBJECT

 public:
  explicit RedirectRecordDialog(const RunContext& context, QWidget* parent = nullptr);
  ~RedirectRecordDialog() override;

  // Domain, record and mode are set before each showing; in create mode the kind chosen at the
  // last use stays chosen. The domain's redirects as read after the last create.
  [[nodiscard]] const std::vector<RedirectRecord>& redirect_list() const { return redirect_list_; }

 signals:
  void record_created(const RedirectRecord& record);
  void record_changed(const RedirectRecord& record);
  // The Save went out but its answer did not come back whole: the record may or may not have been
  // made. The dialog has closed (a second Save could make it twice); the page reloads.
  void change_unconfirmed();

 protected:
  void fill_fields() override;
  void send_record() override;

 private:
  void show_kind(int index);
  [[nodiscard]] bool header_kind() const;

  std::vector<RedirectRecord> redirect_list_;

  // The controls. Each carries its control name as objectName (Label12, Label1, cb_type, gb_frame,
  // edit_subdomain, Bevel1, ...): tests and UI automation find it by that name.
  QLabel* heading_label_;
  QLabel* type_label_;
  QComboBox* type_box_;
  QGroupBox* frame_box_;
  QLabel* frame_subdomain_label_;
  QLineEdit* frame_subdomain_edit_;
  QLabel* frame_domain_label_;
  QLabel* frame_address_label_;
  QLineEdit* frame_address_edit_;
  QLabel* title_label_;
  QLineEdit* title_edit_;
  QLabel* favicon_label_;
  QLineEdit* favicon_edit_;
  QLabel* description_label_;
  QLineEdit* description_edit_;
  QLabel* author_label_;
  QLineEdit* author_edit_;
  QLabel* keywords_label_;
  QLineEdit* keywords_edit_;
  QLabel* robots_label_;
  QLineEdit* robots_edit_;
  QGroupBox* header_box_;
  QLabel* header_subdomain_label_;
  QLineEdit* header_subdomain_edit_;
  QLabel* header_domain_label_;
  QLabel* header_address_label_;
  QLineEdit* header_address_edit_;
  QLabel* status_code_label_;
  QComboBox* status_code_box_;
  QFrame* button_rule_;
  QPushButton* save_button_;
  QPushButton* abort_button_;
};
