// Grids with long lists, as a reseller's account has them: thousands of DNS records scroll
// under a header that stays, the keyboard's row stays in view, columns fit values far down the
// list, and contract rows grow with their wrapped text.

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <array>

#include "tarnwick/pages/record_grid.h"
#include "tarnwick/widgets/contract_list_delegate.h"

namespace {

const std::array<GridColumn, 5> columns{{{QStringLiteral("Name"), 120, false},
                                         {QStringLiteral("Type"), 50},
                                         {QStringLiteral("Content"), 250, false},
                                         {QStringLiteral("TTL"), 50},
                                         {QStringLiteral("Prio"), 30}}};

// 3000 records; the long types and TTLs stand only from row 1200 on, far below the first
// screenful that a view measures by itself.
std::vector<QStringList> many_records() {
  std::vector<QStringList> rows;
  for (int r = 0; r < 3000; ++r) {
    const bool late = r >= 1200;
    rows.push_back({QStringLiteral("host%1").arg(r), late ? QStringLiteral("CNAME") : "A",
                    QStringLiteral("10.0.%1.%2").arg(r / 256).arg(r % 256),
                    late ? QStringLiteral("604800") : "60", QString()});
  }
  return rows;
}

bool row_fully_shown(const QTableWidget& grid, int row) {
  const QRect cell = grid.visualRect(grid.model()->index(row, 0));
  return !cell.isEmpty() && grid.viewport()->rect().contains(cell);
}

}  // namespace

class tst_long_lists : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void record_grid_scrolls_itself();
  void keyboard_row_stays_in_view_data();
  void keyboard_row_stays_in_view();
  void columns_fit_values_of_every_row_data();
  void columns_fit_values_of_every_row();
  void contract_rows_grow_with_wrapped_text();
  void contract_row_heights_follow_the_font();
  void contract_rows_filled_unseen_fit_when_shown_data();
  void contract_rows_filled_unseen_fit_when_shown();

 private:
  QWidget* page_ = nullptr;
  QTableWidget* grid_ = nullptr;
};

void tst_long_lists::init() {
  page_ = new QWidget;
  auto* layout = new QVBoxLayout(page_);
  grid_ = new QTableWidget(page_);
  setup_record_grid(grid_, columns, 20, 24);
  layout->addWidget(grid_, 1);
  page_->resize(560, 400);
  page_->show();
  QVERIFY(QTest::qWaitForWindowExposed(page_));
  set_grid_rows(grid_, columns, many_records());
  fit_grid_width(grid_, columns);
  QApplication::processEvents();
}

void tst_long_lists::cleanup() {
  delete page_;
  page_ = nullptr;
}

// The grid keeps the height its page gives it and scrolls its rows itself, so its header row
// never leaves the screen and only the rows in its viewport count as shown.
void tst_long_lists::record_grid_scrolls_itself() {
  QVERIFY(grid_->height() <= page_->height());
  QVERIFY(grid_->verticalScrollBar()->maximum() > 0);
  grid_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->maximum());
  QVERIFY(grid_->horizontalHeader()->isVisible());
  QVERIFY(grid_->horizontalHeader()->geometry().bottom() <= grid_->viewport()->geometry().top());
  QVERIFY(!row_fully_shown(*grid_, 0));
}

void tst_long_lists::keyboard_row_stays_in_view_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("presses");
  QTest::addColumn<int>("expected_row");  // -1: only that it moved past the first screenful
  QTest::newRow("End") << int(Qt::Key_End) << 1 << 2999;
  QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 5 << -1;
  QTest::newRow("Down") << int(Qt::Key_Down) << 60 << 60;
}

void tst_long_lists::keyboard_row_stays_in_view() {
  QFETCH(int, key);
  QFETCH(int, presses);
  QFETCH(int, expected_row);
  grid_->setFocus();
  grid_->setCurrentCell(0, 0);
  for (int i = 0; i < presses; ++i) QTest::keyClick(grid_, static_cast<Qt::Key>(key));
  const int row = grid_->currentRow();
  if (expected_row >= 0)
    QCOMPARE(row, expected_row);
  else
    QVERIFY(row > 40);
  QVERIFY(grid_->selectionModel()->isRowSelected(row, {}));
  QVERIFY2(row_fully_shown(*grid_, row), qPrintable(QStringLiteral("row %1 not in view").arg(row)));
}

void tst_long_lists::columns_fit_values_of_every_row_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("widest");
  QTest::newRow("Type") << 1 << QStringLiteral("CNAME");
  QTest::newRow("TTL") << 3 << QStringLiteral("604800");
}

// The text of a cell far down the list shows whole, not shortened with an ellipsis: with that
// row in view, the width the view itself asks for the column (text, the delegate's margins and
// the grid line) fits into the column.
void tst_long_lists::columns_fit_values_of_every_row() {
  QFETCH(int, column);
  QFETCH(QString, widest);
  const QList<QTableWidgetItem*> found = grid_->findItems(widest, Qt::MatchExactly);
  QVERIFY(!found.isEmpty());
  QVERIFY(found.first()->row() > 100);
  grid_->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
  QApplication::processEvents();
  const int needed = static_cast<const QAbstractItemView*>(grid_)->sizeHintForColumn(column);
  QVERIFY2(
      needed <= grid_->columnWidth(column),
      qPrintable(QStringLiteral("needs %1, has %2").arg(needed).arg(grid_->columnWidth(column))));
}

// A contract whose description wraps to several lines gets a row high enough for all of them,
// the status line included; short contracts keep the usual height, and rows shrink again when
// the list gets wider.
void tst_long_lists::contract_rows_grow_with_wrapped_text() {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* list = new QTableWidget(&window);
  make_contract_list(list, QStringLiteral("Server list"));
  layout->addWidget(list);
  window.resize(220, 500);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QString long_text = QStringLiteral(
      "4711\r\nDedicated server in the second rack of the north hall, "
      "reserved for the nightly backups of every customer database\r\nactive");
  list->setRowCount(2);
  list->setItem(0, 0, new QTableWidgetItem(long_text));
  list->setItem(1, 0, new QTableWidgetItem(QStringLiteral("4712\r\nweb\r\nactive")));
  QApplication::processEvents();

  const int line = QFontMetrics(list->font()).lineSpacing();
  QVERIFY2(list->rowHeight(0) >= 6 * line, qPrintable(QString::number(list->rowHeight(0))));
  QCOMPARE(list->rowHeight(1), ContractListDelegate::row_height);

  const int narrow_height = list->rowHeight(0);
  window.resize(1600, 500);
  QTRY_VERIFY(list->rowHeight(0) < narrow_height);
  QVERIFY(list->rowHeight(0) >= ContractListDelegate::row_height);
}

// Heights kept for one font are not given for another: a bigger font measures the same text
// taller, and the first font (a separate object that draws the same) finds its heights again.
void tst_long_lists::contract_row_heights_follow_the_font() {
  const ContractListDelegate delegate;
  const QString text = QStringLiteral(
      "4711\r\nDedicated server in the second rack of the north hall, reserved for backups\r\n"
      "active\r\nbackup001.example\r\n10.0.0.1");
  QFont font = QApplication::font();
  const int normal = delegate.text_height(text, 3, 200, font);
  QFont big = font;
  big.setPointSizeF(font.pointSizeF() * 2);
  const int bigger = delegate.text_height(text, 3, 200, big);
  QVERIFY2(bigger > normal, qPrintable(QStringLiteral("%1 / %2").arg(bigger).arg(normal)));
  QCOMPARE(delegate.text_height(text, 3, 200, big), bigger);
  QFont same;
  same.fromString(font.toString());
  QCOMPARE(delegate.text_height(text, 3, 200, same), normal);
  QCOMPARE(delegate.text_height(text, 3, 200, font), normal);
}

void tst_long_lists::contract_rows_filled_unseen_fit_when_shown_data() {
  QTest::addColumn<bool>("seen_before");
  QTest::newRow("list on a tab never shown") << false;
  // Its width is the same when shown again: only the showing itself can start the measuring.
  QTest::newRow("list shown, then filled on a tab in the back") << true;
}

// A contract list filled while it is not shown (the other contract tab) is measured when it is
// shown: a wrapped description gets all its lines, short contracts the usual height.
void tst_long_lists::contract_rows_filled_unseen_fit_when_shown() {
  QFETCH(bool, seen_before);
  QTabWidget tabs;
  auto* list = new QTableWidget;
  make_contract_list(list, QStringLiteral("Server list"));
  tabs.addTab(new QWidget, QStringLiteral("Domain Contracts"));
  tabs.addTab(list, QStringLiteral("Server Contracts"));
  tabs.resize(220, 500);
  tabs.show();
  QVERIFY(QTest::qWaitForWindowExposed(&tabs));
  if (seen_before) {
    tabs.setCurrentIndex(1);
    list->setRowCount(2);
    QApplication::processEvents();
    tabs.setCurrentIndex(0);
    QApplication::processEvents();
  }
  QVERIFY(!list->isVisible());
  list->setRowCount(2);
  list->setItem(0, 0,
                new QTableWidgetItem(QStringLiteral(
                    "4711\r\nDedicated server in the second rack of the north hall, reserved "
                    "for the nightly backups of every customer database\r\nactive")));
  list->setItem(1, 0, new QTableWidgetItem(QStringLiteral("4712\r\nweb\r\nactive")));
  fit_contract_rows(list);
  QApplication::processEvents();

  tabs.setCurrentIndex(1);
  const int line = QFontMetrics(list->font()).lineSpacing();
  QTRY_VERIFY2(list->rowHeight(0) >= 6 * line, qPrintable(QString::number(list->rowHeight(0))));
  QCOMPARE(list->rowHeight(1), ContractListDelegate::row_height);
}

QTEST_MAIN(tst_long_lists)
#include "tst_long_lists.moc"
