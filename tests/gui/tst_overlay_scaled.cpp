// The wait overlay on a screen scaled 2x (run with QT_SCALE_FACTOR=2): the sheet is drawn at the
// screen's pixel density, so its message is sharp instead of scaled up from half the pixels.

#include <QTest>
#include <QWidget>

#include "find_control.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/wait_overlay.h"

class tst_overlay_scaled : public QObject {
  Q_OBJECT

 private slots:
  void message_drawn_at_device_pixels();
};

void tst_overlay_scaled::message_drawn_at_device_pixels() {
  QWidget window;
  window.resize(400, 200);
  auto* overlay = new WaitOverlay(&window, QStringLiteral("/nonexistent/wait.gif"));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.devicePixelRatioF(), 2.0);

  BusyGuard busy(&window, overlay, QStringLiteral("Checking for updates..."));
  QWidget* paint_box = find_control<QWidget>(overlay, "pb");
  const QImage image = paint_box->grab().toImage();
  QCOMPARE(image.size(), paint_box->size() * 2);

  // Drawn at half the density and scaled up, every 2x2 block of device pixels would be one
  // colour; drawn at the device's density, the text's edges split such blocks.
  int split_blocks = 0;
  for (int y = 0; y + 1 < image.height(); y += 2)
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb c = image.pixel(x, y);
      if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
          image.pixel(x + 1, y + 1) != c)
        ++split_blocks;
    }
  QVERIFY2(split_blocks > 20, qPrintable(QString::number(split_blocks)));
}

QTEST_MAIN(tst_overlay_scaled)
#include "tst_overlay_scaled.moc"
