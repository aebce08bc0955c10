#include <QApplication>
#include <QMainWindow>

// Placeholder main window until the start-up sequence lands.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle("Tarnwick");
  w.show();
  return app.exec();
}
