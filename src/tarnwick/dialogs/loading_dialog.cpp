#include "tarnwick/dialogs/loading_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "tarnwick/widgets/dialog_placement.h"

namespace {

QPointer<LoadingDialog>& program_dialog() {
  static QPointer<LoadingDialog> dialog;
  return dialog;
}

const QString caption = QStringLiteral("Loading data...");

}  // namespace

LoadingDialog::LoadingDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      Panel1(new QFrame(this)),
      Label1(new QLabel(Panel1)),
      ProgressBar1(new QProgressBar(Panel1)),
      btn_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("LoadingDialog"));
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Label1->setObjectName(QStringLiteral("Label1"));
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setAutoDefault(false);
  connect(btn_cancel, &QPushButton::clicked, this, &LoadingDialog::cancel_requested);
  setWindowTitle(caption);

  Panel1->setFrameShape(QFrame::StyledPanel);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setMinimumWidth(360);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setAccessibleName(QStringLiteral("Loading progress"));

  auto* panel_layout = new QVBoxLayout(Panel1);
  panel_layout->addWidget(Label1);
  panel_layout->addWidget(ProgressBar1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(btn_cancel, 0, Qt::AlignRight);

  if (!program_dialog()) program_dialog() = this;
}

LoadingDialog::~LoadingDialog() = default;

LoadingDialog* LoadingDialog::current() { return program_dialog().data(); }

void LoadingDialog::showEvent(QShowEvent* event) {
  // Not greyed out with the main window it belongs to, which is disabled during the load.
  setEnabled(true);
  QDialog::showEvent(event);
  // Centred across the main window, somewhat below its middle.
  if (const QWidget* main = main_window(); main && main != this) {
    const QRect area = main->frameGeometry();
    const int left = area.left() + (area.width() - frameGeometry().width()) / 2;
    const int top = main->y() + static_cast<int>(std::lround(main->height() / 2.0)) + 100;
    move(left, top);
  } else {
    place_dialog(this);
  }
  raise();
  activateWindow();
}

void LoadingDialog::keyPressEvent(QKeyEvent* event) {
  // Escape cancels the load like the button; the dialog itself closes when the load has ended.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    emit cancel_requested();
    return;
  }
  QDialog::keyPressEvent(event);
}

void set_load_progress(int percent, const QString& text) {
  LoadingDialog* dialog = LoadingDialog::current();
  if (!dialog) return;
  // The bar ignores values outside its range; a report beyond 100 still ends the load.
  const int value = std::clamp(percent, 0, 100);
  dialog->activateWindow();
  dialog->ProgressBar1->setValue(value);
  dialog->Label1->setText(text);
  dialog->setWindowTitle(caption + u' ' + QString::number(percent) + u'%');
  if (dialog->ProgressBar1->value() >= 100) dialog->close();
}
