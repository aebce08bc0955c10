#pragma once
// Draws the cells of the contract lists (servers, domain orders): each row is one contract whose
// text holds several lines (CR LF between them). The cell is filled with the normal or the
// selected-row colour, and its text is drawn from the top-left corner 4 pixels in from either
// side, each line end starting a new line. The first lines wrap within the row; lines from
// wrapped_lines_role on (the server's name and address) stay one line each, shortened with "…"
// where too long. No colour depends on the contents.
//
// A row's height is measured once for its text and the column's width and kept: the lists of a
// reseller hold hundreds of contracts, and measuring every row's wrapped text again on each
// layout pass made a login several times slower.

#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>

class ContractListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Least height of a row of a contract list; a row whose text wraps to more lines grows.
  static constexpr int row_height = 60;
  // Blank space left and right of the text.
  static constexpr int text_margin = 4;
  // The number of leading lines of a cell that wrap (an int); without it every line wraps.
  static constexpr int wrapped_lines_role = Qt::UserRole + 40;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                               const QModelIndex& index) const override;

  // The height of a cell with `text` (CR LF between lines, the first `wrapped` of them wrapping)
  // in a column `column_width` pixels wide with `font`; measured once per text, width and font.
  [[nodiscard]] int text_height(const QString& text, int wrapped, int column_width,
                                const QFont& font) const;
  // The height of a cell with `text` as if none of its lines wrapped: its lines' number alone,
  // without measuring any text (for a list not shown, whose width is not known yet).
  [[nodiscard]] int unwrapped_height(const QString& text, int wrapped, const QFont& font) const;

 private:
  // Keeps what was measured while `font` draws as the font measured with; forgets it otherwise.
  void use_font(const QFont& font) const;
  // The height of `lines` lines that do not wrap.
  [[nodiscard]] int lines_height(int lines, const QFontMetrics& metrics) const;

  struct measured {
    int wrapped;
    int height;
  };
  // By column width, then by text.
  mutable QHash<int, QHash<QString, measured>> heights_;
  // The advance of each character drawn, and the height of n lines that do not wrap.
  mutable QHash<char16_t, int> advances_;
  mutable QHash<int, int> line_heights_;
  // The font seen last and the key of the font the kept heights were measured with.
  mutable QFont measured_font_;
  mutable QString measured_key_;
};

class QTableWidget;

// Gives a table widget the shape of a contract list: one column filling the grid, no header,
// rows of at least row_height pixels that grow with their wrapped text (measured when a row's
// text or the column's width changes, or the list is shown), whole-row single selection, vertical
// scroll bar when needed, not editable, cells drawn by a ContractListDelegate, Home and End
// selecting the first and last shown entry. `accessible_name` names the grid for screen readers
// ("Server list").
void make_contract_list(QTableWidget* grid, const QString& accessible_name);

// Sets every row's height from its text at the column's present width (rows whose text and
// width are unchanged cost a look-up); in a list that is not shown, from the number of its lines
// until it is shown. make_contract_list calls it when texts or widths change and when the list
// is shown.
void fit_contract_rows(QTableWidget* grid);
