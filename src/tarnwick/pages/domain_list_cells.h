#pragma once
// Draws the cells of the domain list: the row's background as the grid chose it (normal or
// selected), then the cell's lines left-aligned from the top-left corner, 4 pixels in from
// either side, long lines wrapped.

#include <QStyledItemDelegate>

class DomainListCells : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};
