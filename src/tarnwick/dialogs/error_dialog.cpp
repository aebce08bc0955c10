#include "tarnwick/dialogs/error_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarnwick/open_address.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/link_label.h"

ErrorDialog::ErrorDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      message_label_(new QLabel(this)),
      reason_label_(new QLabel(this)),
      code_link_(new LinkLabel({}, this)),
      help_link_(new LinkLabel(QStringLiteral("Help"), this)),
      button_rule_(new QFrame(this)),
      ok_button_(new QPushButton(QStringLiteral("OK"), this)) {
  setObjectName(QStringLiteral("ErrorDialog"));
  setWindowTitle(QStringLiteral("Error"));
  setModal(true);
  message_label_->setObjectName(QStringLiteral("StaticText1"));
  reason_label_->setObjectName(QStringLiteral("lbl_reason"));
  code_link_->setObjectName(QStringLiteral("Label1"));
  help_link_->setObjectName(QStringLiteral("Label2"));
  button_rule_->setObjectName(QStringLiteral("Bevel1"));
  ok_button_->setObjectName(QStringLiteral("btn_ok"));

  message_label_->setWordWrap(true);
  message_label_->setTextFormat(Qt::PlainText);
  message_label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  message_label_->setMinimumWidth(320);
  // A screen reader reads the message itself (a label's text is its accessible name).
  message_label_->setAccessibleDescription(QStringLiteral("Error message"));
  // The cause is the tool's text: shown as it is, never as rich text; a screen reader reads it as
  // the label's text.
  reason_label_->setWordWrap(true);
  reason_label_->setTextFormat(Qt::PlainText);
  reason_label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  reason_label_->setAccessibleDescription(QStringLiteral("Details of the error"));
  reason_label_->setVisible(false);
  button_rule_->setFrameShape(QFrame::HLine);
  button_rule_->setFrameShadow(QFrame::Sunken);
  ok_button_->setDefault(true);

  auto* links = new QHBoxLayout;
  links->addWidget(code_link_);
  links->addStretch(1);
  links->addWidget(help_link_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_button_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_label_, 1);
  layout->addWidget(reason_label_);
  layout->addLayout(links);
  layout->addWidget(button_rule_);
  layout->addLayout(buttons);

  setTabOrder(ok_button_, code_link_);
  setTabOrder(code_link_, help_link_);

  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
  connect(code_link_, &LinkLabel::clicked, this, [this] { open_address(code_link_->toolTip()); });
  connect(help_link_, &LinkLabel::clicked, this, [this] { open_address(help_link_->toolTip()); });
}

ErrorDialog::~ErrorDialog() = default;

void ErrorDialog::set_error(const api_error& error) {
  message_label_->setText(error.message);
  reason_label_->setText(error.reason.isEmpty() ? QString()
                                                : QStringLiteral("Details: ") + error.reason);
  reason_label_->setVisible(!error.reason.isEmpty());
  code_link_->setText(QStringLiteral("Code: ") + error.code);
  code_link_->setToolTip(error.doc_link);
  code_link_->setVisible(!error.code.isEmpty());
  help_link_->setToolTip(error.manual_link);
  help_link_->setVisible(!error.manual_link.isEmpty());
}

void show_api_error(ErrorDialog* dialog, const api_error& error) {
  restore_main_window();
  if (dialog) {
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
  ok_button_->setFocus();
}
