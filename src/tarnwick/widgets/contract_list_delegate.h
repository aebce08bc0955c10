#pragma once
// Draws the cells of the contract lists (servers, domain orders): each row is one contract whose
// text holds several lines (CR LF between them). The cell is filled with the normal or the
// selected-row colour, and its text is drawn from the top-left corner 4 pixels in from either
// side, each line end starting a new line and long lines wrapping within the row. No colour
// depends on the contents.

#include <QStyledItemDelegate>

class ContractListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Least height of a row of a contract list; a row whose text wraps to more lines grows.
  static constexpr int row_height = 60;
  // Blank space left and right of the text.
  static constexpr int text_margin = 4;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                               const QModelIndex& index) const override;
};

class QTableWidget;

// Gives a table widget the shape of a contract list: one column filling the grid, no header,
// rows of at least row_height pixels that grow with their wrapped text, whole-row single selection,
// vertical scroll bar when needed, not editable, cells drawn by a ContractListDelegate.
// `accessible_name` names the grid for screen readers ("Server list").
void make_contract_list(QTableWidget* grid, const QString& accessible_name);
