#include "tarnwick/widgets/contract_list_delegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>

void ContractListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const QPalette::ColorGroup group =
      option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
  painter->save();
  painter->fillRect(option.rect,
                    option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
  painter->setPen(
      option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(option.font);
  // The cell's lines are CR LF separated; the painter starts a new line at LF alone.
  QString text = index.data(Qt::DisplayRole).toString();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QRect text_rect = option.rect.adjusted(text_margin, 0, -text_margin, 0);
  painter->setClipRect(option.rect);
  painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  painter->restore();

  // The keyboard position, so a keyboard user sees which row the arrow keys are on.
  if (option.state.testFlag(QStyle::State_HasFocus)) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.backgroundColor =
        option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
}

QSize ContractListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), row_height};
}

void make_contract_list(QTableWidget* grid, const QString& accessible_name) {
  grid->setAccessibleName(accessible_name);
  grid->setColumnCount(1);
  grid->setRowCount(0);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(ContractListDelegate::row_height);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setShowGrid(true);
  grid->setWordWrap(true);
  grid->setTabKeyNavigation(false);
  grid->setItemDelegate(new ContractListDelegate(grid));
}
