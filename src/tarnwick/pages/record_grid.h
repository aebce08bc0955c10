#pragma once
// The read-only grids of the domain and support pages: one header row, whole-row selection,
// cells as text (so screen readers read them), rows of a fixed height. A grid without scroll
// bars of its own grows with its rows so that the scroll area around it scrolls.

#include <QStringList>
#include <span>
#include <vector>

class QTableWidget;

// A column: its header text and its width. A column that fits grows to its widest text and
// header, so nothing in it is cut; the others share the width left over in the grid and shorten
// long texts (a name, an address), which show whole in their tooltip.
struct GridColumn {
  QString header;
  int width;
  bool fits = true;
};

// Sets up `grid`: the header texts and column widths of `columns`, rows of at least
// `row_height` pixels (more when the font needs it), the header at least `header_height`.
void setup_record_grid(QTableWidget* grid, std::span<const GridColumn> columns, int row_height,
                       int header_height);

// Writes the header texts of `columns` without touching the widths.
void set_grid_headers(QTableWidget* grid, std::span<const GridColumn> columns);

// Replaces the rows of `grid` by `rows` (one text per column) and widens the fitting columns of
// `columns` to their texts. The selected row stays selected where it still exists (the last row
// otherwise); with rows present one is always selected.
void set_grid_rows(QTableWidget* grid, std::span<const GridColumn> columns,
                   const std::vector<QStringList>& rows);

// Makes `grid` exactly as high as its header and rows and at least as wide as its fitting
// columns and half the width of each other column, so it has nothing to scroll itself: the
// scroll area around it does.
void fit_grid_size(QTableWidget* grid, std::span<const GridColumn> columns);
