// The wait overlay, the loading dialog, the about box, and the animation beside the program.

#include <QDialog>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "common/endpoints.h"
#include "find_control.h"
#include "tarnwick/dialogs/about_dialog.h"
#include "tarnwick/dialogs/loading_dialog.h"
#include "tarnwick/open_address.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/link_label.h"
#include "tarnwick/widgets/wait_overlay.h"

// Each test gets a fresh main window, a dialog standing on it and one overlay, all built by init()
// and torn down by cleanup(). Tests that cover a window keep the BusyGuard in busy_, because a
// failed check returns from the slot at once and cleanup() must still be able to release the
// guard.
class tst_progress : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void overlay_covers_exactly_the_window_given();
  void overlay_gives_focus_back();
  void overlay_brings_minimised_main_window_back();
  void overlay_message_position();
  void overlay_without_animation();
  void animation_beside_program_data();
  void animation_beside_program();
  void load_progress_closes_at_100_data();
  void load_progress_closes_at_100();
  void load_dialog_below_middle_of_main_window();
  void about_box();

 private:
  // Owns the other widgets through Qt's parent links, which is why those are plain pointers. The
  // guard is declared last so that it is also destroyed before the widgets it works on.
  std::unique_ptr<QWidget> main_;
  QDialog* dialog_ = nullptr;  // stands for the login dialog
  QLineEdit* edit_ = nullptr;
  WaitOverlay* overlay_ = nullptr;
  std::unique_ptr<BusyGuard> busy_;
};

void tst_progress::init() {
  main_ = std::make_unique<QWidget>();
  main_->setGeometry(100, 80, 640, 480);
  set_main_window(main_.get());
  overlay_ = new WaitOverlay(main_.get());
  dialog_ = new QDialog(main_.get());
  dialog_->setGeometry(200, 150, 300, 200);
  edit_ = new QLineEdit(dialog_);
  main_->show();
  dialog_->show();
  // The geometry, focus and visibility checks need a window that is really on the screen.
  QVERIFY(QTest::qWaitForWindowExposed(dialog_));
}

void tst_progress::cleanup() {
  // The guard goes first, while the window it disabled and the overlay still exist. The main
  // window is then unregistered before it is deleted, so no pointer to a deleted widget stays
  // behind.
  busy_.reset();
  set_main_window(nullptr);
  main_.reset();
}

void tst_progress::overlay_covers_exactly_the_window_given() {
  busy_ = std::make_unique<BusyGuard>(dialog_, overlay_, QStringLiteral("Checking for updates..."));
  QVERIFY(overlay_->isVisible());
  // Covering moves the overlay into the given window, although it was created as a child of the
  // main window.
  QCOMPARE(overlay_->window(), dialog_);
  QCOMPARE(overlay_->geometry(), dialog_->rect());
  QCOMPARE(find_control<QWidget>(overlay_, "pb")->geometry(), overlay_->rect());
  QVERIFY(!dialog_->isEnabled());
  QVERIFY(main_->isEnabled());
  QTimer* frame_timer = find_control<QTimer>(overlay_, "Timer1");
  QVERIFY(frame_timer->isActive());

  // The overlay must follow its window's size while it covers it, not just take the size at the
  // start.
  dialog_->resize(420, 260);
  QCOMPARE(overlay_->geometry(), dialog_->rect());

  // Ending the guard undoes everything: the window is enabled, the overlay hidden, the frame timer
  // stopped and the message cleared.
  busy_.reset();
  QVERIFY(dialog_->isEnabled());
  QVERIFY(!overlay_->isVisible());
  QVERIFY(!frame_timer->isActive());
  QVERIFY(overlay_->message().isEmpty());

  // Reused for the next window.
  busy_ = std::make_unique<BusyGuard>(main_.get(), overlay_, QString());
  QCOMPARE(overlay_->window(), main_.get());
  QCOMPARE(overlay_->geometry(), main_->rect());
  QVERIFY(!main_->isEnabled());
  busy_.reset();
  QVERIFY(main_->isEnabled());
}

void tst_progress::overlay_gives_focus_back() {
  // hasFocus() is true only in the active window, so the dialog must be active before the focus
  // can be checked.
  dialog_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dialog_));
  edit_->setFocus();
  QVERIFY(edit_->hasFocus());
  busy_ = std::make_unique<BusyGuard>(dialog_, overlay_, QString());
  QVERIFY(!edit_->hasFocus());
  busy_.reset();
  QVERIFY(edit_->hasFocus());
}

void tst_progress::overlay_brings_minimised_main_window_back() {
  main_->showMinimized();
  QTRY_VERIFY(main_->isMinimized());
  // The guard covers the dialog, not the main window, yet its end must also bring the minimised
  // main window back.
  busy_ = std::make_unique<BusyGuard>(dialog_, overlay_, QString());
  busy_.reset();
  QVERIFY(!main_->isMinimized());
  QVERIFY(dialog_->isEnabled());
}

void tst_progress::overlay_message_position() {
  busy_ = std::make_unique<BusyGuard>(dialog_, overlay_, QStringLiteral("Checking for updates..."));
  const QRect animation = overlay_->animation_rect();
  QVERIFY(overlay_->has_animation());
  QCOMPARE(animation.size(), QSize(32, 32));
  QWidget* paint_box = find_control<QWidget>(overlay_, "pb");
  QCOMPARE(animation.center(), paint_box->rect().center());
  // Adds the height instead of using QRect::bottom(), which lies one pixel higher. In a 300x200
  // box the 32x32 animation starts at (134, 84), so the text starts at y 116.
  QCOMPARE(overlay_->message_pos().y(), animation.y() + animation.height());
  const int width = QFontMetrics(paint_box->font()).horizontalAdvance(overlay_->message());
  // For centred text, twice the left edge plus the width equals the box's width. Halving an odd
  // remainder may lose one pixel: a box of 300 and a text of 141 give x 79, and 158 + 141 is 299.
  QVERIFY(qAbs(overlay_->message_pos().x() * 2 + width - paint_box->width()) <= 1);
  busy_.reset();

  // Wider than the overlay: starts left of its edge and is cut off, not wrapped.
  busy_ = std::make_unique<BusyGuard>(dialog_, overlay_, QString(200, u'W'));
  QVERIFY(overlay_->message_pos().x() < 0);
  busy_.reset();
}

void tst_progress::overlay_without_animation() {
  WaitOverlay bare(main_.get(), QStringLiteral("/nonexistent/wait.gif"));
  QVERIFY(!bare.has_animation());
  // Calls directly what the tests above do through a guard. A file that cannot be loaded must cost
  // only the animation: the window is still covered, painted and released.
  bare.cover(dialog_, QStringLiteral("Saving..."));
  QVERIFY(bare.isVisible());
  QCOMPARE(bare.geometry(), dialog_->rect());
  QVERIFY(!find_control<QWidget>(&bare, "pb")->grab().isNull());  // paints without the animation
  bare.uncover(dialog_);
  QVERIFY(dialog_->isEnabled());
  QVERIFY(!bare.isVisible());
}

void tst_progress::animation_beside_program_data() {
  // Grey levels of a few pixels: the dot at the top is the leading (darkest) one in frame 0
  // and falls behind as the dots turn; the dot at the bottom leads in frame 6.
  QTest::addColumn<int>("frame");
  QTest::addColumn<QPoint>("pixel");
  QTest::addColumn<int>("grey");
  QTest::newRow("frame 0, top dot leads") << 0 << QPoint(15, 4) << 48;
  QTest::newRow("frame 0, bottom dot fading") << 0 << QPoint(16, 26) << 156;
  QTest::newRow("frame 1, top dot behind") << 1 << QPoint(15, 4) << 66;
  QTest::newRow("frame 1, bottom dot gone") << 1 << QPoint(16, 26) << 192;
  QTest::newRow("frame 6, bottom dot leads") << 6 << QPoint(16, 26) << 48;
  QTest::newRow("frame 11, corner is background") << 11 << QPoint(0, 0) << 192;
}

void tst_progress::animation_beside_program() {
  QFETCH(int, frame);
  QFETCH(QPoint, pixel);
  QFETCH(int, grey);
  QImageReader reader(QDir(QCoreApplication::applicationDirPath()).filePath("wait.gif"));
  QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
  QCOMPARE(reader.imageCount(), 12);
  QCOMPARE(reader.size(), QSize(32, 32));
  QImage image;
  // The reader hands out frames in sequence, so frame 6 takes seven reads, each replacing the
  // image before it.
  for (int i = 0; i <= frame; ++i) QVERIFY2(reader.read(&image), qPrintable(reader.errorString()));
  QCOMPARE(image.pixelColor(pixel), QColor(grey, grey, grey));
}

void tst_progress::load_progress_closes_at_100_data() {
  QTest::addColumn<int>("percent");
  QTest::addColumn<bool>("open");
  QTest::newRow("0") << 0 << true;
  QTest::newRow("99") << 99 << true;
  QTest::newRow("100") << 100 << false;
  QTest::newRow("beyond 100") << 150 << false;
}

void tst_progress::load_progress_closes_at_100() {
  QFETCH(int, percent);
  QFETCH(bool, open);
  // The dialog is still read after it has closed itself at 100, so closing must not delete it; its
  // parent frees it in cleanup().
  auto* load = new LoadingDialog(main_.get());
  load->show();
  load->set_progress(percent, QStringLiteral("Loading traffic graphs"));
  QCOMPARE(load->isVisible(), open);
  QCOMPARE(find_control<QLabel>(load, "Label1")->text(), QStringLiteral("Loading traffic graphs"));
  // The title shows the number as passed, so 150 reads "150%", while the bar below must stop at
  // 100. QProgressBar ignores values outside its range, so passing 150 on to it would leave the
  // old value standing.
  QCOMPARE(load->windowTitle(), QStringLiteral("Loading data... %1%").arg(percent));
  QCOMPARE(find_control<QProgressBar>(load, "ProgressBar1")->value(), std::min(percent, 100));
}

void tst_progress::load_dialog_below_middle_of_main_window() {
  // An odd height makes the rounding visible: half of 481 is 240.5 and must become 241, not 240.
  main_->setGeometry(100, 80, 640, 481);
  LoadingDialog load(main_.get());
  load.show();
  // Half of 481, rounded, and 100 pixels below the main window's top.
  QCOMPARE(load.pos().y(), main_->pos().y() + 241 + 100);
  QVERIFY(qAbs(load.frameGeometry().center().x() - main_->frameGeometry().center().x()) <= 1);
}

void tst_progress::about_box() {
  QStringList opened;
  // Collects the addresses in a list instead of opening them, so the test can count how often the
  // link was used.
  set_address_opener([&](const QString& a) { opened << a; });
  AboutDialog about(main_.get());
  const QString website = QString::fromStdString(endpoints().website);
  QCOMPARE(about.windowTitle(), QStringLiteral("Info"));
  QCOMPARE(find_control<QLabel>(&about, "StaticText1")->text(),
           QStringLiteral("Quellar Tarnwick\r\n\r\nVersion: 0.6.3_20121026"));
  QCOMPARE(find_control<QLabel>(&about, "Label1")->text(), u' ' + website);
  about.show();
  QTest::mouseClick(find_control<QLabel>(&about, "Label1"), Qt::LeftButton);
  // Space on the link opens the address just as a click does, which gives the second entry;
  // neither closes the box.
  QTest::keyClick(find_control<QLabel>(&about, "Label1"), Qt::Key_Space);
  QCOMPARE(opened, (QStringList{website, website}));
  QVERIFY(about.isVisible());
  // Enter closes the box, also on the focused link.
  QTest::keyClick(find_control<QLabel>(&about, "Label1"), Qt::Key_Return);
  QVERIFY(!about.isVisible());
  // Still two entries: Enter closed the box without also opening the link that had the focus.
  QCOMPARE(opened.size(), 2);
  // The opener refers to the local list, so it is removed before that list goes out of scope.
  set_address_opener({});
}

QTEST_MAIN(tst_progress)
#include "tst_progress.moc"
