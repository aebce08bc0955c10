#include "tarnwick/dialogs/loading_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "tarnwick/widgets/dialog_placement.h"

namespace {

const QString caption = QStringLiteral("Loading data...");

}  // namespace

LoadingDialog::LoadingDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      progress_panel_(new QFrame(this)),
      step_label_(new QLabel(progress_panel_)),
      progress_bar_(new QProgressBar(progress_panel_)),
      cancel_button_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("LoadingDialog"));
  progress_panel_->setObjectName(QStringLiteral("Panel1"));
  step_label_->setObjectName(QStringLiteral("Label1"));
  progress_bar_->setObjectName(QStringLiteral("ProgressBar1"));
  cancel_button_->setObjectName(QStringLiteral("btn_cancel"));
  cancel_button_->setAutoDefault(false);
  connect(cancel_button_, &QPushButton::clicked, this, &LoadingDialog::cancel_requested);
  setWindowTitle(caption);

  progress_panel_->setFrameShape(QFrame::StyledPanel);
  step_label_->setTextFormat(Qt::PlainText);
  step_label_->setMinimumWidth(360);
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  progress_bar_->setAccessibleName(QStringLiteral("Loading progress"));

  auto* panel_layout = new QVBoxLayout(progress_panel_);
  panel_layout->addWidget(step_label_);
  panel_layout->addWidget(progress_bar_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(progress_panel_);
  layout->addWidget(cancel_button_, 0, Qt::AlignRight);
}

LoadingDialog::~LoadingDialog() = default;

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

void LoadingDialog::set_progress(int percent, const QString& text) {
  // The bar ignores values outside its range; a report beyond 100 still ends the load.
  const int value = std::clamp(percent, 0, 100);
  activateWindow();
  progress_bar_->setValue(value);
  step_label_->setText(text);
  setWindowTitle(caption + u' ' + QString::number(percent) + u'%');
  if (progress_bar_->value() >= 100) close();
}
