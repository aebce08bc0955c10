/*
 * Builds the info box in the constructor: a framed text with the client version and, below it, a
 * link whose text, tool tip and target come from endpoints().website. A click on the link runs
 * Label1Click, which hands the address to open_address.
 */
#include "tarnwick/Tform_about.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "common/apitypes.h"
#include "common/endpoints.h"
#include "tarnwick/dialog_placement.h"
#include "tarnwick/link_label.h"
#include "tarnwick/open_address.h"

Tform_about::Tform_about(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Panel1(new QFrame(this)),
      StaticText1(new QLabel(Panel1)),
      Label1(new link_label({}, Panel1)) {
  setObjectName(QStringLiteral("Tform_about"));
  Panel1->setObjectName(QStringLiteral("Panel1"));
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  Label1->setObjectName(QStringLiteral("Label1"));
  setWindowTitle(QStringLiteral("Info"));

  Panel1->setFrameShape(QFrame::StyledPanel);
  StaticText1->setTextFormat(Qt::PlainText);
  // The version is passed with its length, so it needs no terminating zero.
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

  connect(Label1, &link_label::clicked, this, &Tform_about::Label1Click);
}

Tform_about::~Tform_about() = default;

// Runs at every show, so the box is placed anew each time and the link has the keyboard focus
// again.
void Tform_about::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  Label1->setFocus();
}

// Reads the address from endpoints() again, because the label's text has a blank in front of it.
void Tform_about::Label1Click() { open_address(QString::fromStdString(endpoints().website)); }
