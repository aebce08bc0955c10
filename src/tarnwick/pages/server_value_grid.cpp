#include "tarnwick/pages/server_value_grid.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

ValueGrid::ValueGrid(int rows, int columns, int column_width, const QString& accessible_name,
                     QWidget* parent)
    : QTableWidget(rows, columns, parent), column_width_(column_width) {
  setAccessibleName(accessible_name);
  setFont(QFont(QStringLiteral("Verdana"), 12));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // In a page narrower than the grid the value column gives way: its texts end in "…" and show
  // whole in their tooltips.
  horizontalHeader()->setStretchLastSection(true);
  setTextElideMode(Qt::ElideRight);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) setItem(r, c, new QTableWidgetItem);
  fit();
}

void ValueGrid::set_row(int row, const QString& label, const QString& value) {
  item(row, 0)->setText(label);
  item(row, 1)->setText(value);
  item(row, 1)->setToolTip(value);
}

QString ValueGrid::text(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void ValueGrid::fit() {
  for (int c = 0; c < columnCount(); ++c) {
    resizeColumnToContents(c);
    int width = std::max(column_width_, columnWidth(c));
    // An edit box in a cell shows its whole text too.
    for (int r = 0; r < rowCount(); ++r)
      if (const auto* edit = qobject_cast<const QLineEdit*>(cellWidget(r, c)))
        width = std::max(width, edit->fontMetrics().horizontalAdvance(edit->text()) + 16);
    setColumnWidth(c, width);
  }
  resizeRowsToContents();
  int width = 2 * frameWidth();
  for (int c = 0; c < columnCount(); ++c) width += columnWidth(c);
  int height = 2 * frameWidth();
  for (int r = 0; r < rowCount(); ++r) height += rowHeight(r);
  // As wide as its texts where the page has the room, and no wider; in a narrower page the last
  // column shrinks (to a part of its set width at least) rather than the page scrolling sideways.
  const int last = columnCount() - 1;
  const int least = width - (last >= 0 ? columnWidth(last) - std::min(columnWidth(last), 80) : 0);
  setMinimumWidth(std::min(width, least));
  setMaximumWidth(width);
  setFixedHeight(height);
}

QLabel* make_heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font(QStringLiteral("Verdana"), 14);
  font.setBold(true);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* make_page_text(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}
