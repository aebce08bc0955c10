#include "tarnwick/dialogs/error_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarnwick/open_address.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/link_label.h"

namespace {

// The dialog created at start-up; show_error uses it while it exists.
QPointer<ErrorDialog>& program_dialog() {
  static QPointer<ErrorDialog> dialog;
  return dialog;
}

}  // namespace

ErrorDialog::ErrorDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      StaticText1(new QLabel(this)),
      Label1(new LinkLabel({}, this)),
      Label2(new LinkLabel(QStringLiteral("Help"), this)),
      Bevel1(new QFrame(this)),
      btn_ok(new QPushButton(QStringLiteral("OK"), this)) {
  setObjectName(QStringLiteral("ErrorDialog"));
  setWindowTitle(QStringLiteral("Error"));
  setModal(true);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2->setObjectName(QStringLiteral("Label2"));
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  btn_ok->setObjectName(QStringLiteral("btn_ok"));

  StaticText1->setWordWrap(true);
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  StaticText1->setMinimumWidth(320);
  // A screen reader reads the message itself (a label's text is its accessible name).
  StaticText1->setAccessibleDescription(QStringLiteral("Error message"));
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

  setTabOrder(btn_ok, Label1);
  setTabOrder(Label1, Label2);

  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Label1, &LinkLabel::clicked, this, [this] { open_address(Label1->toolTip()); });
  connect(Label2, &LinkLabel::clicked, this, [this] { open_address(Label2->toolTip()); });

  if (!program_dialog()) program_dialog() = this;
}

ErrorDialog::~ErrorDialog() = default;

void ErrorDialog::set_error(const api_error& error) {
  StaticText1->setText(error.message);
  Label1->setText(QStringLiteral("Code: ") + error.code);
  Label1->setToolTip(error.doc_link);
  Label1->setVisible(!error.code.isEmpty());
  Label2->setToolTip(error.manual_link);
  Label2->setVisible(!error.manual_link.isEmpty());
}

void ErrorDialog::show_error(const api_error& error) {
  restore_main_window();
  if (ErrorDialog* dialog = program_dialog()) {
    dialog->set_error(error);
    dialog->exec();
    return;
  }
  ErrorDialog passing(main_window());
  passing.set_error(error);
  passing.exec();
}

void ErrorDialog::showEvent(QShowEvent* event) {
  // Shown during an action, the main window it belongs to is disabled under the wait overlay,
  // and with it its child windows; the dialog is a window of its own and must take clicks and
  // keys, or the action could never go on.
  setEnabled(true);
  QDialog::showEvent(event);
  adjustSize();
  place_dialog(this);
  btn_ok->setFocus();
}
