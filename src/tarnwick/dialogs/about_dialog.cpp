/*
 * Builds the info box with the client version and a link to the web site, and adds keyboard
 * handling to the link. The dialog filters the link's events: Enter accepts the box, while other
 * keys go on to the link. The link's click opens the address from endpoints().
 */
#include "tarnwick/dialogs/about_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "common/apitypes.h"
#include "common/endpoints.h"
#include "tarnwick/open_address.h"
#include "tarnwick/widgets/dialog_placement.h"
#include "tarnwick/widgets/link_label.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      about_panel_(new QFrame(this)),
      about_text_label_(new QLabel(about_panel_)),
      website_link_(new LinkLabel({}, about_panel_)) {
  setObjectName(QStringLiteral("AboutDialog"));
  about_panel_->setObjectName(QStringLiteral("Panel1"));
  about_text_label_->setObjectName(QStringLiteral("StaticText1"));
  website_link_->setObjectName(QStringLiteral("Label1"));
  setWindowTitle(QStringLiteral("Info"));

  about_panel_->setFrameShape(QFrame::StyledPanel);
  about_text_label_->setTextFormat(Qt::PlainText);
  // The version is passed with its length, so it needs no terminating zero.
  about_text_label_->setText(
      QStringLiteral("Quellar Tarnwick\r\n\r\nVersion: ") +
      QString::fromLatin1(apitypes::client_version.data(),
                          static_cast<qsizetype>(apitypes::client_version.size())));
  const QString website = QString::fromStdString(endpoints().website);
  website_link_->setText(u' ' + website);
  website_link_->setToolTip(website);
  website_link_->setAccessibleName(QStringLiteral("Web site ") + website);

  auto* panel_layout = new QVBoxLayout(about_panel_);
  panel_layout->addWidget(about_text_label_);
  panel_layout->addWidget(website_link_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(about_panel_);

  // Enter closes the box, also on the focused link (Space or a click opens the link).
  website_link_->installEventFilter(this);
  // Naming this as the context ends the connection with the dialog; the address is read at the
  // click, not when the box is built.
  connect(website_link_, &LinkLabel::clicked, this,
          [] { open_address(QString::fromStdString(endpoints().website)); });
}

AboutDialog::~AboutDialog() = default;

// Key_Return is the main Enter key and Key_Enter the one on the keypad, so both are tested.
// Returning true keeps the key press from the link; everything else takes the base class's way.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == website_link_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  // With the focus on the link, Space opens it right after the box appears, and Enter passes
  // through eventFilter.
  website_link_->setFocus();
}
