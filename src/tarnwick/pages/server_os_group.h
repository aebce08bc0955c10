#pragma once
// A group of radio buttons offering operating system images by name, one item per line. Unlike
// a plain radio group it can have no item selected: the re-installation offers three such groups
// (stable, testing, unstable) of which at most one holds the choice.

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QVBoxLayout;

class OsRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  // `accessible_name` names the group for screen readers; the group shows no caption.
  OsRadioGroup(const QString& accessible_name, QWidget* parent = nullptr);

  // Replaces the items by `names`, in order; selects item `selected` (none when -1).
  void set_items(const QStringList& names, int selected);
  [[nodiscard]] QStringList items() const;
  // The items' buttons, in order (for the keyboard order of the page).
  [[nodiscard]] QList<QAbstractButton*> item_buttons() const;
  // The selected item; -1 when none is.
  [[nodiscard]] int selected_index() const;
  void set_selected_index(int index);
  void clear_selection();

 signals:
  // The user clicked an item (mouse, space or arrow keys).
  void item_clicked();

 private:
  QButtonGroup* buttons_;
  QVBoxLayout* layout_;
};
