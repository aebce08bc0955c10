#pragma once
// The error dialog: a failed tool run as a friendly message, with the code linking into the API
// documentation and "Help" linking into the program manual. Created once at start-up and reused.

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

  // Sets every variable part from `error`: message, code label (shown only with a code; tooltip
  // and target the documentation link), "Help" (shown only with a manual link).
  void set_error(const api_error& error);

  // Shows `error` modally in the error dialog of the program (a passing one when there is none),
  // after bringing a minimised main window back.
  static void show_error(const api_error& error);

  QLabel* StaticText1;
  LinkLabel* Label1;
  LinkLabel* Label2;
  QFrame* Bevel1;
  QPushButton* btn_ok;

 protected:
  void showEvent(QShowEvent* event) override;
};
