#include "tarnwick/widgets/contract_list_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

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
  // The height the cell's lines take when wrapped at the column's width, as paint draws them,
  // so that a long description never pushes the status line out of its row.
  const auto* view = qobject_cast<const QTableView*>(option.widget);
  const int column_width = view ? view->columnWidth(index.column()) : option.rect.width();
  QString text = index.data(Qt::DisplayRole).toString();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QRect bounds =
      QFontMetrics(option.font)
          .boundingRect(QRect(0, 0, std::max(1, column_width - 2 * text_margin), 1 << 20),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  // The view adds its grid line to the height asked for here; a row is row_height with it.
  const int grid_line = view && view->showGrid() ? 1 : 0;
  return {QStyledItemDelegate::sizeHint(option, index).width(),
          std::max(row_height - grid_line, bounds.height())};
}

void make_contract_list(QTableWidget* grid, const QString& accessible_name) {
  grid->setAccessibleName(accessible_name);
  grid->setColumnCount(1);
  grid->setRowCount(0);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  // Rows are at least row_height high and grow with their wrapped text; they are measured again
  // whenever the column's width changes (the window is resized).
  grid->verticalHeader()->setDefaultSectionSize(ContractListDelegate::row_height);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, grid,
                   [grid] { grid->resizeRowsToContents(); });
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
