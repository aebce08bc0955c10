/*
 * Fills a group box with radio buttons whose id in the button group is their position in the list
 * of names, so that index, id and place mean the same. New items replace the old buttons and are
 * then selected by id. An index without a button, such as -1, leaves nothing selected.
 */
#include "tarnwick/pages/server_os_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

OsRadioGroup::OsRadioGroup(const QString& accessible_name, QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
  setAccessibleName(accessible_name);
  setMinimumHeight(185);
  layout_->setAlignment(Qt::AlignTop);
  layout_->setSpacing(2);
  buttons_->setExclusive(true);
  connect(buttons_, &QButtonGroup::buttonClicked, this, &OsRadioGroup::item_clicked);
}

void OsRadioGroup::set_items(const QStringList& names, int selected) {
  // The list walked here is a copy, so removing buttons from the group does not disturb the loop;
  // deleting a button also takes it out of the layout.
  for (QAbstractButton* b : buttons_->buttons()) {
    buttons_->removeButton(b);
    delete b;
  }
  for (qsizetype i = 0; i < names.size(); ++i) {
    // A name is shown as the provider wrote it: a "&" in it is no keyboard shortcut.
    auto* button = new QRadioButton(QString(names[i]).replace(u'&', QStringLiteral("&&")), this);
    button->setObjectName(QStringLiteral("item_%1").arg(i));
    buttons_->addButton(button, int(i));
    layout_->addWidget(button);
  }
  set_selected_index(selected);
}

QStringList OsRadioGroup::items() const {
  QStringList names;
  // Undoes the doubling of set_items: a button text "A&&B" is returned as "A&B".
  for (QAbstractButton* b : buttons_->buttons())
    names << b->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
  return names;
}

QList<QAbstractButton*> OsRadioGroup::item_buttons() const { return buttons_->buttons(); }

// The button group answers -1 when no button is checked.
int OsRadioGroup::selected_index() const { return buttons_->checkedId(); }

void OsRadioGroup::set_selected_index(int index) {
  if (QAbstractButton* b = buttons_->button(index)) {
    b->setChecked(true);
    return;
  }
  clear_selection();
}

void OsRadioGroup::clear_selection() {
  // An exclusive group never lets its last checked button go, so it is opened for the moment.
  buttons_->setExclusive(false);
  for (QAbstractButton* b : buttons_->buttons()) b->setChecked(false);
  buttons_->setExclusive(true);
}
