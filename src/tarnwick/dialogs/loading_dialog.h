#pragma once
// The loading dialog: a progress bar and a step text while a view loads several pieces of data
// one after the other, and Cancel (also Escape), which ends the load after the request under
// way. Created once at start-up by the main window, which hands it to the loads (RunContext);
// the loaders show it before their first report and set_progress closes it at 100 %.

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class LoadingDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LoadingDialog(QWidget* parent = nullptr);
  ~LoadingDialog() override;

  // Reports a step of a load: the bar stands at `percent` (0 to 100), the step text in the
  // dialog, the percentage in its caption. At 100 or more the dialog closes.
  void set_progress(int percent, const QString& text);

 signals:
  // Cancel or Escape: the load under way should end after its running request.
  void cancel_requested();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The controls. Each carries its control name as objectName (Panel1, Label1, ProgressBar1,
  // btn_cancel): tests and UI automation find it by that name.
  QFrame* progress_panel_;
  QLabel* step_label_;
  QProgressBar* progress_bar_;
  QPushButton* cancel_button_;
};
