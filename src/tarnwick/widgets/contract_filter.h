#pragma once
// The filter above a contract list: a text field ("Filter: name, IP, order, product" and the
// like) that keeps, as the user types, the entries whose searchable texts contain the typed
// text (case-insensitive), and the count of entries shown under it ("12 of 300 servers").
// Escape in the field clears it. Filtered-out rows are hidden, never removed: row i of the list
// stays entry i, and the selected entry stays selected.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

class ContractFilter : public QWidget {
  Q_OBJECT

 public:
  // `noun` and `noun_one` name the entries in the count ("servers", "server").
  ContractFilter(QTableWidget* list, const QString& placeholder, QString noun, QString noun_one,
                 QWidget* parent = nullptr);

  // The searchable texts of each row of the list, in row order; applies the filter to them.
  void set_entries(const std::vector<QStringList>& texts);
  // Hides the rows that do not match the typed text and writes the count.
  void apply();
  // Moves the keyboard focus to the field, its text selected.
  void focus_field();

  [[nodiscard]] QLineEdit* field() const { return field_; }
  [[nodiscard]] QLabel* count_label() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableWidget* list_;
  QLineEdit* field_;
  QLabel* count_;
  QString noun_;
  QString noun_one_;
  // Per row, its searchable texts folded to lower case and joined by a line feed (which the
  // field cannot hold, so no match runs across two texts).
  std::vector<QString> haystacks_;
};
