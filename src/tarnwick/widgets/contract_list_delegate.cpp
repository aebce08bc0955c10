#include "tarnwick/widgets/contract_list_delegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "tarnwick/widgets/home_end_keys.h"

namespace {

constexpr int draw_flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The wrapping part (lines before `wrapped`, LF between them) and the one-line part of a cell.
struct cell_lines {
  QString wrapping;
  QStringList single;
};

cell_lines split_cell(const QString& text, int wrapped) {
  QStringList lines = text.split(QStringLiteral("\r\n"));
  cell_lines cell;
  if (wrapped < 0 || wrapped >= lines.size()) {
    cell.wrapping = lines.join(u'\n');
    return cell;
  }
  cell.single = lines.mid(wrapped);
  lines.resize(wrapped);
  cell.wrapping = lines.join(u'\n');
  return cell;
}

int wrapped_lines(const QModelIndex& index) {
  const QVariant v = index.data(ContractListDelegate::wrapped_lines_role);
  return v.isValid() ? v.toInt() : -1;
}

// Home and End of a contract list go to the first and last entry shown (hidden rows are those
// the filter leaves out) and select it, as a click does.
void go_to_end_shown(QTableWidget* grid, bool first) {
  const int rows = grid->rowCount();
  for (int i = 0; i < rows; ++i) {
    const int row = first ? i : rows - 1 - i;
    if (grid->isRowHidden(row)) continue;
    grid->setCurrentCell(row, 0);
    grid->selectRow(row);
    break;
  }
}

// Starts a contract list's refit when the list is shown.
class RefitOnShow : public QObject {
 public:
  RefitOnShow(QObject* parent, QTimer* refit) : QObject(parent), refit_(refit) {}

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Show) refit_->start();
    return false;
  }

 private:
  QTimer* refit_;
};

}  // namespace

void ContractListDelegate::use_font(const QFont& font) const {
  // The view hands its font with a resolve mask of its own: a font that draws the same keeps
  // what was measured with it. A font's key is a text made anew on each call, too dear for each
  // of a reseller's rows: it is only made for a font that is not the one seen last.
  if (font.isCopyOf(measured_font_)) return;
  QString key = font.key();
  if (key != measured_key_) {
    heights_.clear();
    advances_.clear();
    line_heights_.clear();
    measured_key_ = std::move(key);
  }
  measured_font_ = font;
}

int ContractListDelegate::lines_height(int lines, const QFontMetrics& metrics) const {
  auto found = line_heights_.constFind(lines);
  if (found == line_heights_.constEnd()) {
    const QString sample =
        QString(u'x').repeated(1) + QString(QStringLiteral("\nx")).repeated(lines - 1);
    found = line_heights_.insert(
        lines, metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), draw_flags, sample).height());
  }
  return *found;
}

int ContractListDelegate::text_height(const QString& text, int wrapped, int column_width,
                                      const QFont& font) const {
  use_font(font);
  if (heights_.size() > 8) heights_.clear();
  // Measured per column width: a list that gains or loses its scroll bar goes back and forth
  // between two widths, and a reload comes back with the same texts.
  QHash<QString, measured>& at_width = heights_[column_width];
  const auto known = at_width.constFind(text);
  if (known != at_width.constEnd() && known->wrapped == wrapped) return known->height;
  const QFontMetrics metrics(font);
  const cell_lines cell = split_cell(text, wrapped);
  const int inner = std::max(1, column_width - 2 * text_margin);
  const int single = static_cast<int>(cell.single.size()) * metrics.lineSpacing();
  int height = 0;
  // Lines that plainly fit need no layout: their height depends on their number alone. A line
  // fits plainly when the sum of its characters' advances, with room to spare for what shaping
  // changes, is within the column.
  const qsizetype wrapping_lines = cell.wrapping.count(u'\n') + 1;
  bool plain = true;
  for (const QStringView line : QStringView(cell.wrapping).split(u'\n')) {
    int advance = 0;
    for (const QChar c : line) {
      auto found = advances_.constFind(c.unicode());
      if (found == advances_.constEnd())
        found = advances_.insert(c.unicode(), metrics.horizontalAdvance(c));
      advance += *found;
    }
    if (advance + advance / 8 + 2 > inner) {
      plain = false;
      break;
    }
  }
  if (plain)
    height = lines_height(int(wrapping_lines), metrics);
  else
    height = metrics.boundingRect(QRect(0, 0, inner, 1 << 20), draw_flags, cell.wrapping).height();
  height += single;
  at_width.insert(text, {wrapped, height});
  return height;
}

int ContractListDelegate::unwrapped_height(const QString& text, int wrapped,
                                           const QFont& font) const {
  use_font(font);
  const QFontMetrics metrics(font);
  const int lines = static_cast<int>(text.count(QStringLiteral("\r\n"))) + 1;
  const int wrapping = wrapped < 0 || wrapped >= lines ? lines : wrapped;
  return lines_height(wrapping, metrics) + (lines - wrapping) * metrics.lineSpacing();
}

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
  const cell_lines cell = split_cell(index.data(Qt::DisplayRole).toString(), wrapped_lines(index));
  QRect text_rect = option.rect.adjusted(text_margin, 0, -text_margin, 0);
  painter->setClipRect(option.rect);
  QRect drawn;
  painter->drawText(text_rect, draw_flags, cell.wrapping, &drawn);
  // The one-line part under it, each line shortened with "…" where it does not fit.
  const QFontMetrics metrics(option.font);
  int top = cell.wrapping.isEmpty() ? text_rect.top() : drawn.bottom() + 1;
  for (const QString& line : cell.single) {
    const QRect line_rect(text_rect.left(), top, text_rect.width(), metrics.lineSpacing());
    painter->drawText(line_rect, Qt::AlignLeft | Qt::AlignTop,
                      metrics.elidedText(line, Qt::ElideRight, text_rect.width()));
    top += metrics.lineSpacing();
  }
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
  const int height = text_height(index.data(Qt::DisplayRole).toString(), wrapped_lines(index),
                                 column_width, option.font);
  // The view adds its grid line to the height asked for here; a row is row_height with it.
  const int grid_line = view && view->showGrid() ? 1 : 0;
  return {column_width, std::max(row_height - grid_line, height)};
}

void fit_contract_rows(QTableWidget* grid) {
  const auto* delegate = qobject_cast<const ContractListDelegate*>(grid->itemDelegate());
  if (!delegate) return;
  // A list that is not shown (the other contract tab, a window not shown yet) has no width of
  // its own yet: the column keeps the header's default until the list is laid out. Measuring
  // hundreds of wrapped texts at that width would be thrown away when the list is shown, so its
  // rows get the height of their lines unwrapped until then.
  const bool shown = grid->isVisible();
  int width = grid->columnWidth(0);
  // Rows that will not fit the view bring the vertical scroll bar, which narrows the column:
  // they are measured at that width at once rather than once more when the bar appears.
  const QScrollBar* bar = grid->verticalScrollBar();
  if (!bar->isVisible() && grid->isVisible() &&
      grid->rowCount() * ContractListDelegate::row_height > grid->viewport()->height())
    width -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  const int grid_line = grid->showGrid() ? 1 : 0;
  const QFont font = grid->font();
  for (int row = 0; row < grid->rowCount(); ++row) {
    const QTableWidgetItem* item = grid->item(row, 0);
    if (!item) continue;
    const QVariant wrapped = item->data(ContractListDelegate::wrapped_lines_role);
    const int wrapping = wrapped.isValid() ? wrapped.toInt() : -1;
    const int height = (shown ? delegate->text_height(item->text(), wrapping, width, font)
                              : delegate->unwrapped_height(item->text(), wrapping, font)) +
                       grid_line;
    const int wanted = std::max(ContractListDelegate::row_height, height);
    if (grid->rowHeight(row) != wanted) grid->setRowHeight(row, wanted);
  }
}

void make_contract_list(QTableWidget* grid, const QString& accessible_name) {
  grid->setAccessibleName(accessible_name);
  grid->setColumnCount(1);
  grid->setRowCount(0);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  // Rows are at least row_height high and grow with their wrapped text. Their heights are set
  // once the texts or the column's width have changed (coming together into one pass after the
  // event that changed them), not measured by the header on every layout pass.
  grid->verticalHeader()->setDefaultSectionSize(ContractListDelegate::row_height);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  auto* refit = new QTimer(grid);
  refit->setSingleShot(true);
  refit->setInterval(0);
  QObject::connect(refit, &QTimer::timeout, grid, [grid] { fit_contract_rows(grid); });
  const auto schedule = [refit] { refit->start(); };
  // Shown, the list is measured at its own width (also when that equals the one it had).
  grid->installEventFilter(new RefitOnShow(grid, refit));
  QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, refit, schedule);
  QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, refit, schedule);
  QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, refit, schedule);
  QObject::connect(grid->model(), &QAbstractItemModel::modelReset, refit, schedule);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setShowGrid(true);
  grid->setWordWrap(true);
  grid->setTabKeyNavigation(false);
  grid->setItemDelegate(new ContractListDelegate(grid));
  grid->installEventFilter(new HomeEndKeys(grid, go_to_end_shown));
}
