#pragma once
// A label that acts as a link: navy, underlined, hand cursor. It takes the keyboard focus (Tab)
// and is activated by a click, Space or Enter; its accessible name is its text.

#include <QLabel>

class link_label : public QLabel {
  Q_OBJECT

 public:
  explicit link_label(const QString& text = {}, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
