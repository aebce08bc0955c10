#pragma once
// What the DNS and the redirect record dialog share: the domain they work on, create or change
// mode, the record they edit, placing and filling on every showing, the keys (Enter saves,
// Escape closes), Save guarded against a closed or busy dialog, a refused field told and
// focused, and the success message that closes the dialog. The fields, the parameters sent and
// the records handed back are each dialog's own.

#include <QDialog>
#include <functional>

#include "tarnwick/model/domain_records.h"
#include "tarnwick/pages/busy_steps.h"

class QFrame;
class QLabel;
class QPushButton;

class RecordDialogBase : public QDialog {
 public:
  // Set before each showing: the selected domain order and whether the dialog changes a record
  // (true) or creates one (false). The fields are filled anew when the dialog is shown.
  void set_domain(const DomainDetails& domain) { domain_ = domain; }
  void set_edit_mode(bool change) { edit_mode_ = change; }
  [[nodiscard]] bool edit_mode() const { return edit_mode_; }

  // Sends the record (Save button, or Enter anywhere but on Abort). Does nothing once the dialog
  // is closed (a key or click that reaches it as it closes does not send the record again) and
  // while a Save runs (the dialog is busy and takes no input).
  void save();

 protected:
  RecordDialogBase(const RunContext& context, QWidget* parent);

  // Called at the end of the dialog's constructor with the controls every record dialog has:
  // names them (Label12, Bevel1, btn_save, btn_abort), sets the heading bold and the rule as a
  // line, connects Save and Abort and watches the keys of all controls created so far.
  void set_up_frame(QLabel* heading, QFrame* rule, QPushButton* save_button,
                    QPushButton* abort_button);

  // Fills the fields from the record and the mode, and puts the focus where typing starts.
  virtual void fill_fields() = 0;
  // Takes the record from the fields and sends it; called by save once it may run.
  virtual void send_record() = 0;

  // A field the argument string refused: `message` in a warning, then the focus on `field`.
  void refuse(const QString& message, QWidget* field);
  // A Save that succeeded: `message` in an information box, then `hand_back` (if any) once the
  // box is closed, then the dialog closes (accepted).
  void report_saved(const QString& message, const std::function<void()>& hand_back = {});

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // What its Save runs with (the main window's), which outlives the dialog.
  const RunContext& context_;
  DomainDetails domain_;
  bool edit_mode_ = false;

 private:
  QPushButton* abort_button_ = nullptr;
};

// The record a dialog edits: set before showing (change mode), handed back on success.
template <typename Record>
class RecordDialog : public RecordDialogBase {
 public:
  void set_record(const Record& record) { record_ = record; }
  [[nodiscard]] const Record& record() const { return record_; }

 protected:
  using RecordDialogBase::RecordDialogBase;

  Record record_;
};
