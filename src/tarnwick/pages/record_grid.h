#pragma once
// The read-only grids of the domain and support pages: one header row, whole-row selection,
// cells as text (so screen readers read them), rows of a fixed height. A grid scrolls its rows
// itself under a header row that stays in place, so a list of thousands of records keeps its
// header in view and the keyboard's row is always scrolled into view.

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
// `row_height` pixels (more when the font needs it), the header at least `header_height`;
// Home and End select the first and last record. The user can widen and narrow every column;
// until they do, the columns that do not fit share the width left in the grid.
void setup_record_grid(QTableWidget* grid, std::span<const GridColumn> columns, int row_height,
                       int header_height);

// Writes the header texts of `columns` without touching the widths.
void set_grid_headers(QTableWidget* grid, std::span<const GridColumn> columns);

// Replaces the rows of `grid` by `rows` (one text per column) and widens the fitting columns of
// `columns` to the widest text of all rows (not only of the rows laid out on screen). The
// selected row stays selected where it still exists (the last row otherwise) and is scrolled
// into view; with rows present one is always selected. Each cell's tooltip and accessible
// name is its text, or the text at the same place of `whole` where that is not empty (a record
// name shown shortened, "www", has its full name there).
void set_grid_rows(QTableWidget* grid, std::span<const GridColumn> columns,
                   const std::vector<QStringList>& rows,
                   const std::vector<QStringList>& whole = {});

// Makes `grid` at least as wide as its fitting columns and half the width of each other column,
// so that no fitting column is cut; its height is the layout's, and it scrolls its rows itself.
void fit_grid_width(QTableWidget* grid, std::span<const GridColumn> columns);
