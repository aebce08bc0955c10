#pragma once
// Creates a web redirect for a domain, or changes one (a change keeps kind and subdomain). A
// frame redirect shows the target inside a page with a title, favicon and meta tags of its own;
// a header redirect answers with an HTTP status code. The domain page fills the dialog and shows
// it modally; on a successful Save it hands the record back (record_created / record_changed)
// with its full name. After a create it reads the domain's redirects once more and hands back
// the listed entry of the new id. A failed Save keeps the dialog open with everything typed.

#include <QDialog>
#include <vector>

#include "tarnwick/pages/domain_records.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class RedirectRecordDialog : public QDialog {
  Q_OBJECT

 public:
  explicit RedirectRecordDialog(QWidget* parent = nullptr);
  ~RedirectRecordDialog() override;

  // Set before each showing, as for the DNS record dialog. In create mode the kind chosen at the
  // last use stays chosen.
  void set_domain(const DomainDetails& domain) { domain_ = domain; }
  void set_record(const RedirectRecord& record) { record_ = record; }
  void set_edit_mode(bool change) { edit_mode_ = change; }
  [[nodiscard]] const RedirectRecord& record() const { return record_; }
  [[nodiscard]] bool edit_mode() const { return edit_mode_; }
  // The domain's redirects as read after the last create.
  [[nodiscard]] const std::vector<RedirectRecord>& redirect_list() const { return redirect_list_; }

  // Sends the record (Save button, or Enter anywhere but on Abort).
  void save();

  QLabel* Label12;
  QLabel* Label1;
  QComboBox* cb_type;
  QGroupBox* gb_frame;
  QLabel* Label2;
  QLineEdit* edit_subdomain;
  QLabel* lbl_subdomain;
  QLabel* Label3;
  QLineEdit* edit_addr;
  QLabel* Label4;
  QLineEdit* edit_title;
  QLabel* Label5;
  QLineEdit* edit_icon;
  QLabel* Label6;
  QLineEdit* edit_desc;
  QLabel* Label7;
  QLineEdit* edit_author;
  QLabel* Label8;
  QLineEdit* edit_keyword;
  QLabel* Label9;
  QLineEdit* edit_robots;
  QGroupBox* gb_headr;
  QLabel* Label10;
  QLineEdit* edit_headr_sub;
  QLabel* lbl_headr_sub;
  QLabel* Label11;
  QLineEdit* edit_headr_addr;
  QLabel* Label13;
  QComboBox* cb_headr_code;
  QFrame* Bevel1;
  QPushButton* btn_save;
  QPushButton* btn_abort;

 signals:
  void record_created(const RedirectRecord& record);
  void record_changed(const RedirectRecord& record);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_kind(int index);
  [[nodiscard]] bool header_kind() const;

  DomainDetails domain_;
  RedirectRecord record_;
  bool edit_mode_ = false;
  std::vector<RedirectRecord> redirect_list_;
};
