#include "tarnwick/dialogs/dns_record_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/command_table.h"
#include "tarnwick/dialogs/record_dialog_keys.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/busy_steps.h"
#include "tarnwick/widgets/dialog_placement.h"

namespace {

// The record types the API knows, in the order offered.
const QStringList record_types{"A",     "AAAA", "AFSDB", "CERT",  "CNAME", "DNSKEY", "DS",
                               "HINFO", "KEY",  "LOC",   "MX",    "NAPTR", "NSEC",   "RP",
                               "RRSIG", "SPF",  "SRV",   "SSHFP", "TXT"};

// The names a refused field is called by.
const QString resolving_field = QStringLiteral("Resolving value");
const QString target_field = QStringLiteral("Target");
const QString ttl_field = QStringLiteral("TTL");
const QString priority_field = QStringLiteral("Priority");

}  // namespace

DnsRecordDialog::DnsRecordDialog(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label12(new QLabel(QStringLiteral("DNS record settings"), this)),
      GroupBox1(new QGroupBox(this)),
      Label16(new QLabel(QStringLiteral("Resolving value (Host name e.g. \"www\"):"), GroupBox1)),
      edit_dom_resv(new QLineEdit(GroupBox1)),
      Label17(new QLabel(QStringLiteral("Entry type:"), GroupBox1)),
      cb_type(new QComboBox(GroupBox1)),
      Label18(new QLabel(QStringLiteral("Target (Hostname, IP, ...):"), GroupBox1)),
      edit_dom_target(new QLineEdit(GroupBox1)),
      Label19(new QLabel(QStringLiteral("TTL (in seconds, default 86400):"), GroupBox1)),
      edit_dom_ttl(new QLineEdit(GroupBox1)),
      Label20(new QLabel(QStringLiteral("Priotity (only MX and SRV):"), GroupBox1)),
      edit_dom_prio(new QLineEdit(GroupBox1)),
      Bevel1(new QFrame(this)),
      btn_save(new QPushButton(QStringLiteral("Save"), this)),
      btn_abort(new QPushButton(QStringLiteral("Abort"), this)) {
  setObjectName(QStringLiteral("DnsRecordDialog"));
  setWindowTitle(QStringLiteral("DNS record change"));
  Label12->setObjectName(QStringLiteral("Label12"));
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  Label16->setObjectName(QStringLiteral("Label16"));
  edit_dom_resv->setObjectName(QStringLiteral("edit_dom_resv"));
  Label17->setObjectName(QStringLiteral("Label17"));
  cb_type->setObjectName(QStringLiteral("cb_type"));
  Label18->setObjectName(QStringLiteral("Label18"));
  edit_dom_target->setObjectName(QStringLiteral("edit_dom_target"));
  Label19->setObjectName(QStringLiteral("Label19"));
  edit_dom_ttl->setObjectName(QStringLiteral("edit_dom_ttl"));
  Label20->setObjectName(QStringLiteral("Label20"));
  edit_dom_prio->setObjectName(QStringLiteral("edit_dom_prio"));
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_abort->setObjectName(QStringLiteral("btn_abort"));

  QFont heading = Label12->font();
  heading.setBold(true);
  Label12->setFont(heading);
  cb_type->setEditable(false);
  cb_type->addItems(record_types);
  cb_type->setCurrentIndex(0);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);

  // Each field is named by its label for screen readers and reached with the label's Alt key.
  const std::pair<QLabel*, QWidget*> fields[] = {{Label16, edit_dom_resv},
                                                 {Label17, cb_type},
                                                 {Label18, edit_dom_target},
                                                 {Label19, edit_dom_ttl},
                                                 {Label20, edit_dom_prio}};
  auto* form = new QFormLayout(GroupBox1);
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  for (const auto& [label, field] : fields) {
    label->setBuddy(field);
    field->setAccessibleName(label->text().chopped(1));
    form->addRow(label, field);
  }
  edit_dom_target->setMinimumWidth(320);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_abort);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label12);
  layout->addWidget(GroupBox1);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(edit_dom_resv, cb_type);
  setTabOrder(cb_type, edit_dom_target);
  setTabOrder(edit_dom_target, edit_dom_ttl);
  setTabOrder(edit_dom_ttl, edit_dom_prio);
  setTabOrder(edit_dom_prio, btn_save);
  setTabOrder(btn_save, btn_abort);

  connect(btn_save, &QPushButton::clicked, this, &DnsRecordDialog::save);
  connect(btn_abort, &QPushButton::clicked, this, &DnsRecordDialog::reject);
  watch_dialog_keys(this);
}

DnsRecordDialog::~DnsRecordDialog() = default;

void DnsRecordDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  if (edit_mode_) {
    edit_dom_resv->setText(subdomain_of(record_.name, domain_.domain_name));
    cb_type->setCurrentIndex(cb_type->findText(record_.type));  // none when not offered
    edit_dom_target->setText(record_.content);
    edit_dom_ttl->setText(record_.ttl);
    edit_dom_prio->setText(record_.priority);
    edit_dom_target->setFocus();
  } else {
    edit_dom_resv->clear();
    cb_type->setCurrentIndex(0);
    edit_dom_target->clear();
    edit_dom_ttl->clear();
    edit_dom_prio->clear();
    edit_dom_resv->setFocus();
  }
  // A change keeps name and type.
  cb_type->setEnabled(!edit_mode_);
  edit_dom_resv->setReadOnly(edit_mode_);
}

bool DnsRecordDialog::eventFilter(QObject* watched, QEvent* event) {
  return handle_dialog_key(this, watched, event, btn_abort, [this] { save(); }) ||
         QDialog::eventFilter(watched, event);
}

void DnsRecordDialog::save() {
  // None once the dialog is closed: a key or click that reaches the dialog as it closes does not
  // send the record again. While a Save runs, the dialog is busy and takes no input.
  if (!isVisible() || BusyGuard::is_busy(this)) return;
  // The record as typed. A change keeps the record's type, which is not sent.
  record_.name = edit_dom_resv->text();
  if (!edit_mode_) record_.type = cb_type->currentText();
  record_.content = edit_dom_target->text();
  record_.ttl = edit_dom_ttl->text();
  record_.priority = edit_dom_prio->text();

  ArgumentString params;
  if (edit_mode_) {
    params.add(u"dns_record_id", record_.id);
  } else {
    params.add(u"domain_id", domain_.domain_id)
        .add_typed(u"dns_record_subdomain", record_.name, resolving_field)
        .add(u"dns_record_type", record_.type);
  }
  params.add_typed(u"dns_record_value", record_.content, target_field)
      .add_typed(u"dns_record_prio", record_.priority, priority_field)
      .add_typed(u"dns_record_ttl", record_.ttl, ttl_field);
  if (params.refused()) {
    QMessageBox::warning(this, QStringLiteral("Error"), params.refused_message());
    const QString& field = params.refused_field();
    QLineEdit* edit = field == resolving_field ? edit_dom_resv
                      : field == target_field  ? edit_dom_target
                      : field == ttl_field     ? edit_dom_ttl
                                               : edit_dom_prio;
    edit->setFocus();
    return;
  }

  const QString text = params.text();
  const bool change = edit_mode_;
  run_busy_steps({.window = this,
                  .done =
                      [this, change](const StepOutcome& outcome) {
                        if (!outcome.completed()) return;
                        if (change)
                          emit record_changed(record_);
                        else
                          emit record_created(record_);
                        QMessageBox::information(
                            this, QStringLiteral("Quellar Tarnwick"),
                            change ? QStringLiteral("DNS record successfully changed!")
                                   : QStringLiteral("DNS record successfully created!"));
                        accept();
                      }},
                 {{.command = change ? command_number::domain_dns_update_record
                                     : command_number::domain_dns_create_record,
                   .make =
                       [text](ArgumentString& p, ArgumentString&) {
                         p.add_pairs(text);
                         return true;
                       },
                   .stop_on_error = true,
                   .read =
                       [this, change](const OutputLines& output) {
                         //   dns record id : 500900      (the answer to a create)
                         if (!change) record_.id = output.value(u"dns record id");
                         record_.name = full_record_name(record_.name, domain_.domain_name);
                       }}});
}
