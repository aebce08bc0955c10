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

  QFrame* Panel1;
  QLabel* StaticText1;
  LinkLabel* Label1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
