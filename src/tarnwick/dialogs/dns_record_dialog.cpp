/*
 * Edits one DNS record, new or existing as edit_mode_ says. fill_fields loads the controls from
 * record_ or with defaults, and each change of the host name refreshes the full name below it.
 * send_record copies the controls back into record_ and lets domain_service build the parameters;
 * a refused value leads back to its field, otherwise the save runs as a busy step. Its outcome
 * decides which signal is emitted.
 */
#include "tarnwick/dialogs/dns_record_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/services/domain_service.h"

namespace {

// The record types the API knows, in the order offered.
const QStringList record_types{"A",     "AAAA", "AFSDB", "CERT",  "CNAME", "DNSKEY", "DS",
                               "HINFO", "KEY",  "LOC",   "MX",    "NAPTR", "NSEC",   "RP",
                               "RRSIG", "SPF",  "SRV",   "SSHFP", "TXT"};

// The names a refused field is called by.
const QString resolving_field = QStringLiteral("Resolving value");
// These texts go to dns_record_params as field names and come back from refused_field(), where
// send_record compares them to find the control. They must stay distinct, or the wrong field is
// picked.
const QString target_field = QStringLiteral("Target");
const QString ttl_field = QStringLiteral("TTL");
const QString priority_field = QStringLiteral("Priority");

}  // namespace

// Members are initialised in the order of their declaration, so fields_box_ must be declared
// before the labels and fields that take it as their parent.
DnsRecordDialog::DnsRecordDialog(const RunContext& context, QWidget* parent)
    : RecordDialog(context, parent),
      heading_label_(new QLabel(QStringLiteral("DNS record settings"), this)),
      fields_box_(new QGroupBox(this)),
      name_label_(
          new QLabel(QStringLiteral("Resolving value (Host name e.g. \"www\"):"), fields_box_)),
      name_edit_(new QLineEdit(fields_box_)),
      full_name_label_(new QLabel(fields_box_)),
      type_label_(new QLabel(QStringLiteral("Entry type:"), fields_box_)),
      type_box_(new QComboBox(fields_box_)),
      target_label_(new QLabel(QStringLiteral("Target (Hostname, IP, ...):"), fields_box_)),
      target_edit_(new QLineEdit(fields_box_)),
      ttl_label_(new QLabel(QStringLiteral("TTL (in seconds, default 86400):"), fields_box_)),
      ttl_edit_(new QLineEdit(fields_box_)),
      priority_label_(new QLabel(QStringLiteral("Priotity (only MX and SRV):"), fields_box_)),
      priority_edit_(new QLineEdit(fields_box_)),
      button_rule_(new QFrame(this)),
      save_button_(new QPushButton(QStringLiteral("Save"), this)),
      abort_button_(new QPushButton(QStringLiteral("Abort"), this)) {
  setObjectName(QStringLiteral("DnsRecordDialog"));
  setWindowTitle(QStringLiteral("DNS record change"));
  fields_box_->setObjectName(QStringLiteral("GroupBox1"));
  name_label_->setObjectName(QStringLiteral("Label16"));
  name_edit_->setObjectName(QStringLiteral("edit_dom_resv"));
  full_name_label_->setObjectName(QStringLiteral("lbl_dom_fullname"));
  full_name_label_->setTextFormat(Qt::PlainText);
  type_label_->setObjectName(QStringLiteral("Label17"));
  type_box_->setObjectName(QStringLiteral("cb_type"));
  target_label_->setObjectName(QStringLiteral("Label18"));
  target_edit_->setObjectName(QStringLiteral("edit_dom_target"));
  ttl_label_->setObjectName(QStringLiteral("Label19"));
  ttl_edit_->setObjectName(QStringLiteral("edit_dom_ttl"));
  priority_label_->setObjectName(QStringLiteral("Label20"));
  priority_edit_->setObjectName(QStringLiteral("edit_dom_prio"));

  type_box_->setEditable(false);
  type_box_->addItems(record_types);
  type_box_->setCurrentIndex(0);

  // Each field is named by its label for screen readers and reached with the label's Alt key.
  const std::pair<QLabel*, QWidget*> fields[] = {{name_label_, name_edit_},
                                                 {type_label_, type_box_},
                                                 {target_label_, target_edit_},
                                                 {ttl_label_, ttl_edit_},
                                                 {priority_label_, priority_edit_}};
  auto* form = new QFormLayout(fields_box_);
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  for (const auto& [label, field] : fields) {
    label->setBuddy(field);
    // Drops the colon that ends each label: "Entry type:" gives the name "Entry type". A label
    // without a closing colon would lose a letter here.
    field->setAccessibleName(label->text().chopped(1));
    form->addRow(label, field);
    // Under the host name, the full name it gives within the domain.
    if (field == name_edit_) form->addRow(full_name_label_);
  }
  // textChanged also comes from setText(), so filling the field by code refreshes the full name as
  // typing does.
  connect(name_edit_, &QLineEdit::textChanged, this, &DnsRecordDialog::show_full_name);
  target_edit_->setMinimumWidth(320);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save_button_);
  buttons->addWidget(abort_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_label_);
  layout->addWidget(fields_box_);
  layout->addWidget(button_rule_);
  layout->addLayout(buttons);
  // The dialog is held at its layout's size hint: it cannot be resized by hand, but adapts when
  // the full name needs more room.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(name_edit_, type_box_);
  setTabOrder(type_box_, target_edit_);
  setTabOrder(target_edit_, ttl_edit_);
  setTabOrder(ttl_edit_, priority_edit_);
  setTabOrder(priority_edit_, save_button_);
  setTabOrder(save_button_, abort_button_);

  set_up_frame(heading_label_, button_rule_, save_button_, abort_button_);
}

DnsRecordDialog::~DnsRecordDialog() = default;

void DnsRecordDialog::fill_fields() {
  if (edit_mode_) {
    name_edit_->setText(subdomain_of(record_.name, domain_.domain_name));
    // For a type that is not in the list findText gives -1 and the box shows no selection. The
    // record's own type survives, since send_record reads the box only for a new record.
    type_box_->setCurrentIndex(type_box_->findText(record_.type));  // none when not offered
    target_edit_->setText(record_.content);
    ttl_edit_->setText(record_.ttl);
    priority_edit_->setText(record_.priority);
    target_edit_->setFocus();
  } else {
    name_edit_->clear();
    type_box_->setCurrentIndex(0);
    target_edit_->clear();
    // A new record starts with the TTL its label names as the default.
    ttl_edit_->setText(QStringLiteral("86400"));
    priority_edit_->clear();
    name_edit_->setFocus();
  }
  // Called directly as well, because textChanged is not emitted when the name stays the same, as
  // when an empty field is cleared; the domain may still differ from the one last shown.
  show_full_name();
  // A change keeps name and type.
  type_box_->setEnabled(!edit_mode_);
  // Read-only instead of disabled, so the name can still be selected and copied.
  name_edit_->setReadOnly(edit_mode_);
}

void DnsRecordDialog::show_full_name() {
  const QString full = full_record_name(name_edit_->text(), domain_.domain_name);
  full_name_label_->setText(QStringLiteral("Full name: ") + full);
  name_edit_->setAccessibleDescription(full);
  name_edit_->setToolTip(full);
}

// Each attempt copies the fields afresh, so record_.name holds the host part as typed until the
// save step replaces it with the full name. A second try after a refusal therefore starts from the
// fields, not from leftovers in record_.
void DnsRecordDialog::send_record() {
  // The record as typed. A change keeps the record's type, which is not sent.
  record_.name = name_edit_->text();
  if (!edit_mode_) record_.type = type_box_->currentText();
  record_.content = target_edit_->text();
  record_.ttl = ttl_edit_->text();
  record_.priority = priority_edit_->text();

  // Designated initialisers must follow the order in which the struct declares its members, so
  // these lines cannot be rearranged freely.
  const ArgumentString params = domain_service::dns_record_params(edit_mode_, domain_, record_,
                                                                  {.subdomain = resolving_field,
                                                                   .target = target_field,
                                                                   .priority = priority_field,
                                                                   .ttl = ttl_field});
  if (params.refused()) {
    const QString& field = params.refused_field();
    // Maps the refused name to its control: "TTL" gives ttl_edit_. Priority is the fallback, so a
    // further checked field needs its own branch, or its refusal would point to priority_edit_.
    refuse(params.refused_message(), field == resolving_field ? name_edit_
                                     : field == target_field  ? target_edit_
                                     : field == ttl_field     ? ttl_edit_
                                                              : priority_edit_);
    return;
  }

  // The mode is copied into both callbacks, so they judge the save by the mode it was started in,
  // whatever edit_mode_ holds by then.
  const bool change = edit_mode_;
  run_busy_steps(
      context_,
      {.window = this,
       .done =
           [this, change](const StepOutcome& outcome) {
             // Tested before completed(), so an unconfirmed change closes the dialog as rejected
             // and emits its own signal, without reporting a saved record.
             if (outcome.change_unconfirmed) {
               reject();
               emit change_unconfirmed();
               return;
             }
             // A run that did not complete emits nothing and leaves the dialog and its fields as
             // they are.
             if (!outcome.completed()) return;
             if (change)
               emit record_changed(record_);
             else
               emit record_created(record_);
             report_saved(change ? QStringLiteral("DNS record successfully changed!")
                                 : QStringLiteral("DNS record successfully created!"));
           }},
      {domain_service::save_dns_record(change, params, [this, change](const QString& new_id) {
        // A new record takes the id handed to this callback; a changed one keeps the id it had.
        if (!change) record_.id = new_id;
        // The parameters were already built from the host part, so the name can be completed here.
        // record_created and record_changed hand on record_, and their receivers get the full name
        // because of this step.
        record_.name = full_record_name(record_.name, domain_.domain_name);
      })});
}
