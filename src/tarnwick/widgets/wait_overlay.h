#pragma once
// The wait overlay: a half-transparent grey sheet with an animation and an optional message,
// laid over the window that started an action for as long as its tool run lasts. The covered
// window is disabled meanwhile. Callers do not use it directly: BusyGuard lays it over a window
// and takes it away again.
//
// The sheet is laid inside the covered window, over all of its contents, rather than floating
// as a window of its own: it follows the window when it moves or is resized, and it is half
// transparent on every desktop, with or without a compositing window manager.
//
// Created once at start-up by the main window, which hands it to the guards of its loads and
// actions (RunContext); reused for every window it covers.

#include <QPointer>
#include <QWidget>

class QMovie;
class QTimer;

class WaitOverlay : public QWidget {
  Q_OBJECT

 public:
  // `animation_file` defaults to "wait.gif" beside the program. When it is missing or cannot be
  // read the overlay works without the animation.
  explicit WaitOverlay(QWidget* parent = nullptr, const QString& animation_file = {});
  ~WaitOverlay() override;

  // Disables `window` and lays the overlay over all of it, showing `message` (may be empty).
  void cover(QWidget* window, const QString& message);
  // Enables `window` again and takes the overlay away if it covers `window`. A minimised main
  // window is brought back first.
  void uncover(QWidget* window);
  // The window covered now; nullptr when the overlay is hidden.
  [[nodiscard]] QWidget* covered() const { return covered_; }

  [[nodiscard]] bool has_animation() const;
  [[nodiscard]] const QString& message() const { return message_; }
  // Where the animation and the message are drawn, in the coordinates of the paint box filling the
  // overlay.
  [[nodiscard]] QRect animation_rect() const { return animation_rect_; }
  [[nodiscard]] QPoint message_pos() const { return message_pos_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layout_items();
  void paint_frame();
  void show_next_frame();

  // The paint box and the frame timer carry the objectNames pb and Timer1, by which tests find
  // them.
  QWidget* paint_box_;   // fills the whole overlay
  QTimer* frame_timer_;  // 100 ms: repaints the animation's current frame and the message
  QMovie* animation_;
  QPointer<QWidget> home_;     // the owner the overlay returns to between actions
  QPointer<QWidget> covered_;  // the window covered now
  QString message_;
  QRect animation_rect_;
  QPoint message_pos_;
};
