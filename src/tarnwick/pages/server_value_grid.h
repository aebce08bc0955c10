#pragma once
// The value grids of the server pages: labels in column 0, values in column 1, no header, no scroll
// bars, not editable, in Verdana 12. A grid is as large as its rows and columns; a column is
// widened beyond its set width when its texts need more, so no label or value is cut where the
// page has the room. In a narrower page the value column shrinks and its texts end in "…",
// whole in their tooltips.

#include <QTableWidget>

class ValueGrid : public QTableWidget {
  Q_OBJECT

 public:
  ValueGrid(int rows, int columns, int column_width, const QString& accessible_name,
            QWidget* parent = nullptr);

  // Sets the label and the value of one row.
  void set_row(int row, const QString& label, const QString& value);
  [[nodiscard]] QString text(int row, int column) const;
  // Widens the columns to their texts (never below the set width) and fits the grid's size.
  void fit();

 private:
  int column_width_;
};

// Heading of a server page (Verdana 14 bold) and its plain texts, wrapped to the page's width.
class QLabel;
[[nodiscard]] QLabel* make_heading(const QString& text, QWidget* parent);
[[nodiscard]] QLabel* make_page_text(const QString& text, QWidget* parent);
