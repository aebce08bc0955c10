#pragma once
// The about box: program name and version, and a link to the maker's web site.

#include <QDialog>

class QFrame;
class QLabel;
class LinkLabel;

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  ~AboutDialog() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The controls. Each carries its control name as objectName (Panel1, StaticText1, Label1): tests
  // and UI automation find it by that name.
  QFrame* about_panel_;
  QLabel* about_text_label_;
  LinkLabel* website_link_;
};
