/*
 * Makes a plain-text label usable by mouse and keyboard, with both routes ending in the same
 * clicked signal. Input that does not activate the link goes on to QLabel, which also paints the
 * text before a focus frame is added.
 */
#include "tarnwick/link_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

link_label::link_label(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
  setPalette(pal);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

void link_label::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, even when the pointer has left it, so
  // dragging off the label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void link_label::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit clicked();
      return;
    default:
      QLabel::keyPressEvent(event);
  }
}

void link_label::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  // Labels draw no focus frame of their own; keyboard users need to see where they are.
  QStylePainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.backgroundColor = palette().color(QPalette::Window);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
