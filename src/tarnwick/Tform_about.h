#pragma once
// The about box: program name and version, and a link to the maker's web site.

#include <QDialog>

class QFrame;
class QLabel;
class link_label;

class Tform_about : public QDialog {
  Q_OBJECT

 public:
  explicit Tform_about(QWidget* parent = nullptr);
  ~Tform_about() override;

  QFrame* Panel1;
  QLabel* StaticText1;
  link_label* Label1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Label1Click();
};
