/*
 * Carries the course each record dialog follows. A showing places the dialog and refills its
 * fields; a click or a watched key leads to save, which hands over to the subclass's send_record.
 * That in turn ends in refuse, which leaves the dialog open, or in report_saved, which closes it.
 */
#include "tarnwick/dialogs/record_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "tarnwick/dialogs/record_dialog_keys.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/dialog_placement.h"

RecordDialogBase::RecordDialogBase(const RunContext& context, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      context_(context) {}

void RecordDialogBase::set_up_frame(QLabel* heading, QFrame* rule, QPushButton* save_button,
                                    QPushButton* abort_button) {
  heading->setObjectName(QStringLiteral("Label12"));
  rule->setObjectName(QStringLiteral("Bevel1"));
  save_button->setObjectName(QStringLiteral("btn_save"));
  abort_button->setObjectName(QStringLiteral("btn_abort"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  abort_button_ = abort_button;
  connect(save_button, &QPushButton::clicked, this, &RecordDialogBase::save);
  connect(abort_button, &QPushButton::clicked, this, &RecordDialogBase::reject);
  watch_dialog_keys(this);
}

void RecordDialogBase::save() {
  if (!isVisible() || BusyGuard::is_busy(this)) return;
  send_record();
}

void RecordDialogBase::refuse(const QString& message, QWidget* field) {
  QMessageBox::warning(this, QStringLiteral("Error"), message);
  if (field) field->setFocus();
}

void RecordDialogBase::report_saved(const QString& message,
                                    const std::function<void()>& hand_back) {
  QMessageBox::information(this, QStringLiteral("Quellar Tarnwick"), message);
  // hand_back returns before accept() closes the dialog, so code waiting in exec() goes on only
  // after the record has been passed on.
  if (hand_back) hand_back();
  accept();
}

void RecordDialogBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  fill_fields();
}

bool RecordDialogBase::eventFilter(QObject* watched, QEvent* event) {
  // A true result stops the key here. Without that, QDialog would also see Enter and could press
  // its default button on top of the save.
  return handle_dialog_key(this, watched, event, abort_button_, [this] { save(); }) ||
         QDialog::eventFilter(watched, event);
}
