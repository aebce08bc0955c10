/*
 * Paints each cell without the style's help: background, then wrapped text, with no icon, check
 * box or focus frame.
 */
#include "tarnwick/pages/domain_list_cells.h"

#include <QApplication>
#include <QPainter>

void DomainListCells::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const bool selected = item.state & QStyle::State_Selected;
  // A selected row in a window that is not active takes the palette's inactive highlight and text
  // colours, so both brushes use the same group.
  const QPalette::ColorGroup group =
      item.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  painter->save();
  painter->fillRect(item.rect,
                    item.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
  painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(item.font);
  painter->drawText(item.rect.adjusted(4, 0, -4, 0),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item.text);
  painter->restore();
}
