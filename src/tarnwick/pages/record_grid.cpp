#include "tarnwick/pages/record_grid.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

void setup_record_grid(QTableWidget* grid, std::span<const GridColumn> columns, int row_height,
                       int header_height) {
  grid->setColumnCount(static_cast<int>(columns.size()));
  set_grid_headers(grid, columns);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    grid->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
    if (!columns[static_cast<std::size_t>(c)].fits)
      grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
  }
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setTabKeyNavigation(false);
  grid->setWordWrap(false);
  grid->setTextElideMode(Qt::ElideRight);
  grid->verticalHeader()->hide();
  const int text_height = grid->fontMetrics().height();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(std::max(row_height, text_height + 4));
  grid->verticalHeader()->setMinimumSectionSize(1);
  QHeaderView* header = grid->horizontalHeader();
  header->setHighlightSections(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setFixedHeight(std::max(header_height, header->fontMetrics().height() + 8));
}

void set_grid_headers(QTableWidget* grid, std::span<const GridColumn> columns) {
  QStringList headers;
  for (const GridColumn& c : columns) headers << c.header;
  grid->setHorizontalHeaderLabels(headers);
}

void set_grid_rows(QTableWidget* grid, std::span<const GridColumn> columns,
                   const std::vector<QStringList>& rows) {
  const int selected = grid->currentRow();
  grid->clearContents();
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QStringList& cells = rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* item = new QTableWidgetItem(c < cells.size() ? cells[c] : QString());
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setToolTip(item->text());
      grid->setItem(r, c, item);
    }
  }
  QHeaderView* header = grid->horizontalHeader();
  const QAbstractItemView* view = grid;  // where the widest cell's width is public
  for (int c = 0; c < static_cast<int>(columns.size()) && c < grid->columnCount(); ++c) {
    const GridColumn& column = columns[static_cast<std::size_t>(c)];
    if (column.fits)
      grid->setColumnWidth(
          c, std::max({column.width, view->sizeHintForColumn(c), header->sectionSizeHint(c)}));
  }
  if (grid->rowCount() > 0) grid->selectRow(std::clamp(selected, 0, grid->rowCount() - 1));
}

void fit_grid_size(QTableWidget* grid, std::span<const GridColumn> columns) {
  int height = grid->horizontalHeader()->height() + 2 * grid->frameWidth();
  for (int r = 0; r < grid->rowCount(); ++r) height += grid->rowHeight(r);
  grid->setFixedHeight(height);
  int width = 2 * grid->frameWidth();
  for (int c = 0; c < static_cast<int>(columns.size()) && c < grid->columnCount(); ++c) {
    const GridColumn& column = columns[static_cast<std::size_t>(c)];
    width += column.fits ? grid->columnWidth(c) : column.width / 2;
  }
  grid->setMinimumWidth(width);
}
