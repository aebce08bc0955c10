#pragma once
// The error dialog: a failed tool run as a friendly message, with the code linking into the API
// documentation and "Help" linking into the program manual. Created once at start-up by the main
// window, which hands it to the loads and actions (RunContext), and reused.

#include <QDialog>

#include "tarnwick/tool/api_error.h"

class QLabel;
class QPushButton;
class QFrame;
class LinkLabel;

class ErrorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ErrorDialog(QWidget* parent = nullptr);
  ~ErrorDialog() override;

  // Sets every variable part from `error`: message, the details line under it ("Details: " and
  // the cause the tool named; shown only with one), code label (shown only with a code; tooltip
  // and target the documentation link), "Help" (shown only with a manual link).
  void set_error(const api_error& error);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The controls. Each carries its control name as objectName (StaticText1, lbl_reason, Label1,
  // Label2, Bevel1, btn_ok): tests and UI automation find it by that name.
  QLabel* message_label_;
  QLabel* reason_label_;
  LinkLabel* code_link_;
  LinkLabel* help_link_;
  QFrame* button_rule_;
  QPushButton* ok_button_;
};

// Shows `error` modally in `dialog` (a passing one when it is null), after bringing a minimised
// main window back.
void show_api_error(ErrorDialog* dialog, const api_error& error);
