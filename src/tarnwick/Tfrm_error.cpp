/*
 * Shows an api_error in a modal dialog with its message, a link labelled with the code and a help
 * link. show_error picks the registered dialog or builds a passing one, fills it through set_error
 * and then blocks in exec() until it is closed. The links keep their addresses in their tool tips,
 * where set_error puts them and the click handlers read them.
 */
#include "tarnwick/Tfrm_error.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarnwick/dialog_placement.h"
#include "tarnwick/link_label.h"
#include "tarnwick/open_address.h"

namespace {

// The dialog created at start-up; show_error uses it while it exists.
QPointer<Tfrm_error>& program_dialog() {
  // The QPointer turns null when the dialog it points to is destroyed, so show_error never reaches
  // a deleted dialog.
  static QPointer<Tfrm_error> dialog;
  return dialog;
}

}  // namespace

Tfrm_error::Tfrm_error(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      StaticText1(new QLabel(this)),
      Label1(new link_label({}, this)),
      Label2(new link_label(QStringLiteral("Help"), this)),
      Bevel1(new QFrame(this)),
      btn_ok(new QPushButton(QStringLiteral("OK"), this)) {
  setObjectName(QStringLiteral("Tfrm_error"));
  setWindowTitle(QStringLiteral("Error"));
  setModal(true);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2->setObjectName(QStringLiteral("Label2"));
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  btn_ok->setObjectName(QStringLiteral("btn_ok"));

  StaticText1->setWordWrap(true);
  // Plain text shows a message containing markup characters literally.
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  StaticText1->setMinimumWidth(320);
  StaticText1->setAccessibleName(QStringLiteral("Error message"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  btn_ok->setDefault(true);

  auto* links = new QHBoxLayout;
  links->addWidget(Label1);
  links->addStretch(1);
  links->addWidget(Label2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_ok);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StaticText1, 1);
  layout->addLayout(links);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);

  // Tab goes from OK to the links, although the links stand above the button.
  setTabOrder(btn_ok, Label1);
  setTabOrder(Label1, Label2);

  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Label1, &link_label::clicked, this, &Tfrm_error::Label1Click);
  connect(Label2, &link_label::clicked, this, &Tfrm_error::Label2Click);

  // The first dialog built registers itself and later ones leave the entry alone. A passing dialog
  // registers too when there is no other; its entry is null again once show_error returns.
  if (!program_dialog()) program_dialog() = this;
}

Tfrm_error::~Tfrm_error() = default;

void Tfrm_error::set_error(const api_error& error) {
  StaticText1->setText(error.message);
  Label1->setText(QStringLiteral("Code: ") + error.code);
  Label1->setToolTip(error.doc_link);
  // An empty code hides the link even when doc_link is set.
  Label1->setVisible(!error.code.isEmpty());
  Label2->setToolTip(error.manual_link);
  Label2->setVisible(!error.manual_link.isEmpty());
}

void Tfrm_error::show_error(const api_error& error) {
  restore_main_window();
  if (Tfrm_error* dialog = program_dialog()) {
    dialog->set_error(error);
    dialog->exec();
    return;
  }
  Tfrm_error passing(main_window());
  passing.set_error(error);
  passing.exec();
}

void Tfrm_error::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The size is fitted to the current message before placing, since a reused dialog may still have
  // the size of an earlier one.
  adjustSize();
  place_dialog(this);
  btn_ok->setFocus();
}

void Tfrm_error::Label1Click() { open_address(Label1->toolTip()); }

void Tfrm_error::Label2Click() { open_address(Label2->toolTip()); }
