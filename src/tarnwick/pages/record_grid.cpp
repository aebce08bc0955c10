#include "tarnwick/pages/record_grid.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "tarnwick/widgets/home_end_keys.h"

namespace {

// Home and End of a record grid go to the first and last record (a grid selects whole rows, so
// the first and last column mean nothing to its user); the view scrolls the row into view.
void go_to_end_record(QTableWidget* grid, bool first) {
  if (grid->rowCount() == 0) return;
  grid->setCurrentCell(first ? 0 : grid->rowCount() - 1, std::max(grid->currentColumn(), 0));
}

// Gives the columns that do not fit their texts the width the grid has left beyond the fitting
// ones, shared by their set widths, for as long as the user has not sized a column by hand.
class SharedWidths : public QObject {
 public:
  SharedWidths(QTableWidget* grid, std::span<const GridColumn> columns)
      : QObject(grid), grid_(grid), columns_(columns.begin(), columns.end()) {
    grid->viewport()->installEventFilter(this);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
      if (!sizing_) user_sized_ = true;
    });
  }

  // While set, column widths change because the grid sizes them, not the user.
  void set_sizing(bool sizing) { sizing_ = sizing; }

  void share() {
    if (user_sized_) return;
    sizing_ = true;
    int fixed = 0;
    int shared = 0;
    for (int c = 0; c < static_cast<int>(columns_.size()) && c < grid_->columnCount(); ++c) {
      const GridColumn& column = columns_[static_cast<std::size_t>(c)];
      if (column.fits)
        fixed += grid_->columnWidth(c);
      else
        shared += column.width;
    }
    const int left = grid_->viewport()->width() - fixed;
    for (int c = 0; c < static_cast<int>(columns_.size()) && c < grid_->columnCount(); ++c) {
      const GridColumn& column = columns_[static_cast<std::size_t>(c)];
      if (column.fits || shared <= 0) continue;
      grid_->setColumnWidth(c, std::max(column.width / 2, left * column.width / shared));
    }
    sizing_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == grid_->viewport()) share();
    return false;
  }

 private:
  QTableWidget* grid_;
  std::vector<GridColumn> columns_;
  bool sizing_ = false;
  bool user_sized_ = false;
};

// The grid's SharedWidths (a plain QObject without meta-object of its own, so found by its C++
// type, not by findChild).
SharedWidths* shared_widths(const QTableWidget* grid) {
  for (QObject* child : grid->children())
    if (auto* widths = dynamic_cast<SharedWidths*>(child)) return widths;
  return nullptr;
}

}  // namespace

void setup_record_grid(QTableWidget* grid, std::span<const GridColumn> columns, int row_height,
                       int header_height) {
  grid->setColumnCount(static_cast<int>(columns.size()));
  set_grid_headers(grid, columns);
  auto* widths = new SharedWidths(grid, columns);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->horizontalHeader()->setMinimumSectionSize(16);
  widths->set_sizing(true);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    grid->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
  widths->set_sizing(false);
  widths->share();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setTabKeyNavigation(false);
  grid->installEventFilter(new HomeEndKeys(grid, go_to_end_record));
  grid->setWordWrap(false);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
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
                   const std::vector<QStringList>& rows, const std::vector<QStringList>& whole) {
  const int selected = grid->currentRow();
  grid->setUpdatesEnabled(false);
  grid->clearContents();
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QStringList& cells = rows[static_cast<std::size_t>(r)];
    const QStringList* full =
        static_cast<std::size_t>(r) < whole.size() ? &whole[static_cast<std::size_t>(r)] : nullptr;
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* item = new QTableWidgetItem(c < cells.size() ? cells[c] : QString());
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (full && c < full->size() && !(*full)[c].isEmpty()) {
        item->setToolTip((*full)[c]);
        item->setData(Qt::AccessibleTextRole, (*full)[c]);
      } else {
        item->setToolTip(item->text());
      }
      grid->setItem(r, c, item);
    }
  }
  // The view's own size hint measures only the rows it has laid out (the first screenful), so a
  // "CNAME" in row 2000 would be cut: every row's text is measured here to find the widest, and
  // the view sizes that cell as it would draw it (the delegate's margins), plus the grid line it
  // draws inside the cell.
  QHeaderView* header = grid->horizontalHeader();
  const QFontMetrics metrics(grid->font());
  const int grid_line = grid->showGrid() ? 1 : 0;
  SharedWidths* widths = shared_widths(grid);
  if (widths) widths->set_sizing(true);
  for (int c = 0; c < static_cast<int>(columns.size()) && c < grid->columnCount(); ++c) {
    const GridColumn& column = columns[static_cast<std::size_t>(c)];
    if (!column.fits) continue;
    int widest = 0;
    int widest_row = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const QStringList& cells = rows[static_cast<std::size_t>(r)];
      if (c >= cells.size()) continue;
      const int advance = metrics.horizontalAdvance(cells[c]);
      if (advance > widest) {
        widest = advance;
        widest_row = r;
      }
    }
    const int cell =
        widest_row < 0 ? 0 : grid->sizeHintForIndex(grid->model()->index(widest_row, c)).width();
    grid->setColumnWidth(c, std::max({column.width, cell + grid_line, header->sectionSizeHint(c)}));
  }
  if (widths) {
    widths->set_sizing(false);
    widths->share();
  }
  grid->setUpdatesEnabled(true);
  if (grid->rowCount() > 0) {
    grid->selectRow(std::clamp(selected, 0, grid->rowCount() - 1));
    grid->scrollTo(grid->currentIndex());
  }
}

void fit_grid_width(QTableWidget* grid, std::span<const GridColumn> columns) {
  int width = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < static_cast<int>(columns.size()) && c < grid->columnCount(); ++c) {
    const GridColumn& column = columns[static_cast<std::size_t>(c)];
    width += column.fits ? grid->columnWidth(c) : column.width / 2;
  }
  grid->setMinimumWidth(width);
}
