#pragma once
// A label that acts as a link: navy, underlined, hand cursor. It takes the keyboard focus (Tab)
// and is activated by a click, Space or Enter; its accessible name is its text.

#include <QLabel>

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text = {}, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
