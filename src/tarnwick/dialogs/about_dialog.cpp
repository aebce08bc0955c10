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
      Panel1(new QFrame(this)),
      StaticText1(new QLabel(Panel1)),
      Label1(new LinkLabel({}, Panel1)) {
  setObjectName(QStringLiteral("AboutDialog"));
  Panel1->setObjectName(QStringLiteral("Panel1"));
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  Label1->setObjectName(QStringLiteral("Label1"));
  setWindowTitle(QStringLiteral("Info"));

  Panel1->setFrameShape(QFrame::StyledPanel);
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setText(
      QStringLiteral("Quellar Tarnwick\r\n\r\nVersion: ") +
      QString::fromLatin1(apitypes::client_version.data(),
                          static_cast<qsizetype>(apitypes::client_version.size())));
  const QString website = QString::fromStdString(endpoints().website);
  Label1->setText(u' ' + website);
  Label1->setToolTip(website);
  Label1->setAccessibleName(QStringLiteral("Web site ") + website);

  auto* panel_layout = new QVBoxLayout(Panel1);
  panel_layout->addWidget(StaticText1);
  panel_layout->addWidget(Label1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);

  // Enter closes the box, also on the focused link (Space or a click opens the link).
  Label1->installEventFilter(this);
  connect(Label1, &LinkLabel::clicked, this,
          [] { open_address(QString::fromStdString(endpoints().website)); });
}

AboutDialog::~AboutDialog() = default;

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label1 && event->type() == QEvent::KeyPress) {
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
  Label1->setFocus();
}
