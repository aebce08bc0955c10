#include "tarnwick/widgets/wait_overlay.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "tarnwick/widgets/dialog_placement.h"

namespace {

const QColor silver(192, 192, 192);
// The sheet and everything on it is drawn at an opacity of 128 of 255.
constexpr double sheet_opacity = 128.0 / 255.0;

int round_half(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

WaitOverlay::WaitOverlay(QWidget* parent, const QString& animation_file)
    : QWidget(parent),
      paint_box_(new QWidget(this)),
      frame_timer_(new QTimer(this)),
      animation_(new QMovie(this)),
      home_(parent) {
  setObjectName(QStringLiteral("WaitOverlay"));
  paint_box_->setObjectName(QStringLiteral("pb"));
  frame_timer_->setObjectName(QStringLiteral("Timer1"));
  setAccessibleName(QStringLiteral("Please wait"));
  setEnabled(false);
  hide();

  QFont f = paint_box_->font();
  f.setPointSize(12);
  paint_box_->setFont(f);
  paint_box_->installEventFilter(this);

  frame_timer_->setInterval(100);
  connect(frame_timer_, &QTimer::timeout, this, &WaitOverlay::show_next_frame);

  const QString file = animation_file.isEmpty()
                           ? QDir(QCoreApplication::applicationDirPath()).filePath("wait.gif")
                           : animation_file;
  animation_->setFileName(file);
  animation_->setCacheMode(QMovie::CacheAll);
  if (animation_->isValid()) animation_->jumpToFrame(0);
}

WaitOverlay::~WaitOverlay() = default;

bool WaitOverlay::has_animation() const { return animation_->isValid(); }

void WaitOverlay::cover(QWidget* window, const QString& message) {
  message_ = message;
  setAccessibleName(message.isEmpty() ? QStringLiteral("Please wait") : message);

  window->setEnabled(false);

  if (covered_ && covered_ != window) covered_->removeEventFilter(this);
  if (parentWidget() != window) setParent(window);
  covered_ = window;
  window->installEventFilter(this);
  setGeometry(window->rect());
  layout_items();

  frame_timer_->start();
  if (has_animation()) animation_->start();
  show();
  raise();
}

void WaitOverlay::uncover(QWidget* window) {
  window->setEnabled(true);
  if (QWidget* main = main_window(); main && main->isMinimized()) {
    main->showNormal();
    window->raise();
    window->activateWindow();
    window->setFocus();
  }

  if (covered_ && covered_ != window) return;  // the overlay has moved on to another window
  message_.clear();
  frame_timer_->stop();
  animation_->stop();
  paint_box_->update();
  hide();
  setEnabled(false);
  if (covered_) covered_->removeEventFilter(this);
  covered_ = nullptr;
  // Back to its owner, so that the covered window may go without taking the overlay along.
  if (home_ && parentWidget() != home_) setParent(home_);
}

bool WaitOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == paint_box_ && event->type() == QEvent::Paint) {
    paint_frame();
    return true;
  }
  if (watched == covered_ && event->type() == QEvent::Resize) setGeometry(covered_->rect());
  return QWidget::eventFilter(watched, event);
}

void WaitOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  paint_box_->setGeometry(rect());
  layout_items();
}

void WaitOverlay::layout_items() {
  const QSize size = has_animation() ? animation_->currentPixmap().size() : QSize(0, 0);
  const double cx = paint_box_->width() / 2.0;
  const double cy = paint_box_->height() / 2.0;
  animation_rect_ = QRect(
      QPoint(round_half(cx - size.width() / 2.0), round_half(cy - size.height() / 2.0)), size);
  // The message sits centred right below the animation; a message wider than the overlay
  // starts left of its edge and is cut off, not wrapped.
  const int text_width = QFontMetrics(paint_box_->font()).horizontalAdvance(message_);
  message_pos_ = QPoint(round_half(cx - text_width / 2.0), animation_rect_.y() + size.height());
}

void WaitOverlay::paint_frame() {
  // The sheet is composed opaque first and then laid over the window at half opacity as a
  // whole, so the animation's background blends exactly like the rest of the sheet. It is
  // composed at the screen's device pixel ratio, so the message stays sharp when scaled.
  const qreal ratio = paint_box_->devicePixelRatioF();
  QImage sheet((QSizeF(paint_box_->size()) * ratio).toSize(), QImage::Format_RGB32);
  sheet.setDevicePixelRatio(ratio);
  sheet.fill(silver);
  if (isVisible()) {
    QPainter composer(&sheet);
    if (has_animation()) {
      // The frame's background is filled with the sheet's colour before the frame is drawn.
      composer.fillRect(animation_rect_, silver);
      composer.drawPixmap(animation_rect_.topLeft(), animation_->currentPixmap());
    }
    if (!message_.isEmpty()) {
      composer.setFont(paint_box_->font());
      composer.setPen(Qt::black);
      composer.drawText(message_pos_.x(),
                        message_pos_.y() + QFontMetrics(paint_box_->font()).ascent(), message_);
    }
  }
  QPainter painter(paint_box_);
  painter.setOpacity(sheet_opacity);
  painter.drawImage(0, 0, sheet);
}

void WaitOverlay::show_next_frame() {
  paint_box_->update();
  setEnabled(false);
}
