/*
 * Narrows a list to the rows whose texts contain what is typed. set_entries prepares one folded
 * text per row, and apply compares these with the field and hides or shows rows by index. Nothing
 * here watches the list itself, so after its rows change the caller runs set_entries, with the
 * list already filled.
 */
#include "tarnwick/widgets/contract_filter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

ContractFilter::ContractFilter(QTableWidget* list, const QString& placeholder, QString noun,
                               QString noun_one, QWidget* parent)
    : QWidget(parent),
      list_(list),
      field_(new QLineEdit(this)),
      count_(new QLabel(this)),
      noun_(std::move(noun)),
      noun_one_(std::move(noun_one)) {
  field_->setPlaceholderText(placeholder);
  field_->setAccessibleName(placeholder);
  field_->setToolTip(placeholder);
  field_->setClearButtonEnabled(true);
  field_->installEventFilter(this);
  count_->setTextFormat(Qt::PlainText);
  // The field over the count, so that it has the list's whole width and its hint is not cut.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field_);
  layout->addWidget(count_);
  connect(field_, &QLineEdit::textChanged, this, &ContractFilter::apply);
  apply();
}

void ContractFilter::set_entries(const std::vector<QStringList>& texts) {
  haystacks_.clear();
  haystacks_.reserve(texts.size());
  for (const QStringList& entry : texts) haystacks_.push_back(entry.join(u'\n').toCaseFolded());
  apply();
}

void ContractFilter::apply() {
  const QString wanted = field_->text().trimmed().toCaseFolded();
  const int rows = list_->rowCount();
  int shown = 0;
  list_->setUpdatesEnabled(false);
  for (int row = 0; row < rows; ++row) {
    // With text typed, a row that has no haystack yet counts as no match and is hidden; an empty
    // field shows it.
    const bool match = wanted.isEmpty() || (std::size_t(row) < haystacks_.size() &&
                                            haystacks_[std::size_t(row)].contains(wanted));
    // Equal values mean the row's state is wrong (hidden yet matching, or shown yet not), so only
    // those rows are touched.
    if (list_->isRowHidden(row) == match) list_->setRowHidden(row, !match);
    if (match) ++shown;
  }
  list_->setUpdatesEnabled(true);
  // The noun follows the total, not the number shown: "1 of 300 servers", but "0 of 1 server".
  count_->setText(
      QStringLiteral("%1 of %2 %3").arg(shown).arg(rows).arg(rows == 1 ? noun_one_ : noun_));
  count_->setAccessibleName(count_->text());
}

void ContractFilter::focus_field() {
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

bool ContractFilter::eventFilter(QObject* watched, QEvent* event) {
  // Escape in an empty field is not taken here and goes on as usual.
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && !field_->text().isEmpty()) {
    // Clearing emits textChanged, which runs apply and brings all rows back.
    field_->clear();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
