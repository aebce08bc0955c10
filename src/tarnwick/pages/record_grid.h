#pragma once
// The read-only grids of the domain and support pages: one header row, whole-row selection,
// cells as text (so screen readers read them), rows of a fixed height. A grid without scroll
// bars of its own grows with its rows so that the scroll area around it scrolls.

#include <QStringList>
#include <span>
#include <vector>

class QTableWidget;

struct GridColumn {
  QString header;
  int width;
};

// Sets up `grid`: the header texts and column widths of `columns`, rows of at least
// `row_height` pixels (more when the font needs it), the header at least `header_height`.
void setup_record_grid(QTableWidget* grid, std::span<const GridColumn> columns, int row_height,
                       int header_height);

// Writes the header texts of `columns` without touching the widths.
void set_grid_headers(QTableWidget* grid, std::span<const GridColumn> columns);

// Replaces the rows of `grid` by `rows` (one text per column). The selected row stays selected
// where it still exists (the last row otherwise); with rows present one is always selected.
void set_grid_rows(QTableWidget* grid, const std::vector<QStringList>& rows);

// Makes `grid` exactly as high as its header and rows, so it has nothing to scroll.
void fit_grid_height(QTableWidget* grid);
