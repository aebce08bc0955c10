/*
 * Edits a redirect through two sets of controls, one for each kind, of which type_box_ decides the
 * one shown and read. The state shared by all steps is record_: the caller sets it, fill_fields
 * copies it into the controls and send_record overwrites it from them. The parameters built from
 * it are either refused, which puts the focus on the field at fault, or sent as busy steps. When
 * these end, the done callback closes the dialog and emits a signal, or leaves it open for another
 * Save.
 */
#include "tarnwick/dialogs/redirect_record_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>
#include <vector>

#include "tarnwick/pages/busy_steps.h"
#include "tarnwick/services/domain_service.h"

namespace {

// Compared with record_.type when the fields are filled and written to it when the record is sent.
// A type other than header_type is shown as a frame redirect.
const QString frame_type = QStringLiteral("Frameredirect");
const QString header_type = QStringLiteral("Headerredirect");
// These are positions in type_box_, so they have to match the order in which the constructor adds
// its two entries.
constexpr int frame_index = 0;
constexpr int header_index = 1;

// A favicon of just the scheme is no favicon.
const QString bare_scheme = QStringLiteral("http://");

// The names a refused field is called by.
const QString subdomain_field = QStringLiteral("Subdomain");
const QString address_field = QStringLiteral("Redirection address");
const QString code_field = QStringLiteral("Status code");
const QString title_field = QStringLiteral("Page title");
const QString favicon_field = QStringLiteral("Favicon");
const QString description_field = QStringLiteral("Meta tags (description)");
const QString author_field = QStringLiteral("Meta tags (author)");
const QString keywords_field = QStringLiteral("Meta tags (keyword)");
const QString robots_field = QStringLiteral("Meta tags (robots)");

// Lays out label/field rows in `box`; a field with a suffix label gets it on its right.
void lay_out_fields(QGroupBox* box,
                    const std::vector<std::tuple<QLabel*, QWidget*, QLabel*>>& rows) {
  // A label takes a row of its own across both columns and its field goes in the row below. For
  // the frame box the subdomain label is in row 0, its edit in row 1 column 0 with the domain
  // suffix in column 1, then the address label in row 2 and its edit across row 3.
  auto* grid = new QGridLayout(box);
  int row = 0;
  for (const auto& [label, field, suffix] : rows) {
    label->setBuddy(field);
    field->setAccessibleName(label->text());
    grid->addWidget(label, row++, 0, 1, 2);
    if (suffix) {
      // The suffix shows a domain name set at run time; as plain text it is not interpreted as
      // rich text.
      suffix->setTextFormat(Qt::PlainText);
      grid->addWidget(field, row, 0);
      grid->addWidget(suffix, row++, 1);
    } else {
      grid->addWidget(field, row++, 0, 1, 2);
    }
  }
  // Spare width goes to the fields, while a suffix keeps the width its text needs.
  grid->setColumnStretch(0, 1);
}

}  // namespace

// Members are initialised in the order of their declaration, so each group box has to stay
// declared ahead of the controls that take it as their parent.
RedirectRecordDialog::RedirectRecordDialog(const RunContext& context, QWidget* parent)
    : RecordDialog(context, parent),
      heading_label_(new QLabel(QStringLiteral("Redirection data settings"), this)),
      type_label_(new QLabel(QStringLiteral("Redirection type:"), this)),
      type_box_(new QComboBox(this)),
      frame_box_(new QGroupBox(this)),
      frame_subdomain_label_(new QLabel(QStringLiteral("Subdomain:"), frame_box_)),
      frame_subdomain_edit_(new QLineEdit(frame_box_)),
      frame_domain_label_(new QLabel(frame_box_)),
      frame_address_label_(new QLabel(QStringLiteral("Redirection address: (URL)"), frame_box_)),
      frame_address_edit_(new QLineEdit(frame_box_)),
      title_label_(new QLabel(QStringLiteral("Page title: (title)"), frame_box_)),
      title_edit_(new QLineEdit(frame_box_)),
      favicon_label_(
          new QLabel(QStringLiteral("Favicon: (extern URL for a . ico picture)"), frame_box_)),
      favicon_edit_(new QLineEdit(frame_box_)),
      description_label_(new QLabel(QStringLiteral("Meta tags: (description)"), frame_box_)),
      description_edit_(new QLineEdit(frame_box_)),
      author_label_(new QLabel(QStringLiteral("Meta tags: (author)"), frame_box_)),
      author_edit_(new QLineEdit(frame_box_)),
      keywords_label_(
          new QLabel(QStringLiteral("Meta tags: (keyword, separated by comma)"), frame_box_)),
      keywords_edit_(new QLineEdit(frame_box_)),
      robots_label_(new QLabel(QStringLiteral("Meta tags: (robots)"), frame_box_)),
      robots_edit_(new QLineEdit(frame_box_)),
      header_box_(new QGroupBox(this)),
      header_subdomain_label_(new QLabel(QStringLiteral("Subdomain:"), header_box_)),
      header_subdomain_edit_(new QLineEdit(header_box_)),
      header_domain_label_(new QLabel(header_box_)),
      header_address_label_(new QLabel(QStringLiteral("Redirection address: (URL)"), header_box_)),
      header_address_edit_(new QLineEdit(header_box_)),
      status_code_label_(new QLabel(QStringLiteral("Status code: (HTTP)"), header_box_)),
      status_code_box_(new QComboBox(header_box_)),
      button_rule_(new QFrame(this)),
      save_button_(new QPushButton(QStringLiteral("Save"), this)),
      abort_button_(new QPushButton(QStringLiteral("Abort"), this)) {
  setObjectName(QStringLiteral("RedirectRecordDialog"));
  setWindowTitle(QStringLiteral("Domain redirect change"));
  type_label_->setObjectName(QStringLiteral("Label1"));
  type_box_->setObjectName(QStringLiteral("cb_type"));
  frame_box_->setObjectName(QStringLiteral("gb_frame"));
  frame_subdomain_label_->setObjectName(QStringLiteral("Label2"));
  frame_subdomain_edit_->setObjectName(QStringLiteral("edit_subdomain"));
  frame_domain_label_->setObjectName(QStringLiteral("lbl_subdomain"));
  frame_address_label_->setObjectName(QStringLiteral("Label3"));
  frame_address_edit_->setObjectName(QStringLiteral("edit_addr"));
  title_label_->setObjectName(QStringLiteral("Label4"));
  title_edit_->setObjectName(QStringLiteral("edit_title"));
  favicon_label_->setObjectName(QStringLiteral("Label5"));
  favicon_edit_->setObjectName(QStringLiteral("edit_icon"));
  description_label_->setObjectName(QStringLiteral("Label6"));
  description_edit_->setObjectName(QStringLiteral("edit_desc"));
  author_label_->setObjectName(QStringLiteral("Label7"));
  author_edit_->setObjectName(QStringLiteral("edit_author"));
  keywords_label_->setObjectName(QStringLiteral("Label8"));
  keywords_edit_->setObjectName(QStringLiteral("edit_keyword"));
  robots_label_->setObjectName(QStringLiteral("Label9"));
  robots_edit_->setObjectName(QStringLiteral("edit_robots"));
  header_box_->setObjectName(QStringLiteral("gb_headr"));
  header_subdomain_label_->setObjectName(QStringLiteral("Label10"));
  header_subdomain_edit_->setObjectName(QStringLiteral("edit_headr_sub"));
  header_domain_label_->setObjectName(QStringLiteral("lbl_headr_sub"));
  header_address_label_->setObjectName(QStringLiteral("Label11"));
  header_address_edit_->setObjectName(QStringLiteral("edit_headr_addr"));
  status_code_label_->setObjectName(QStringLiteral("Label13"));
  status_code_box_->setObjectName(QStringLiteral("cb_headr_code"));

  type_box_->setEditable(false);
  type_box_->addItems({QStringLiteral("Frame redirect"), QStringLiteral("Header redirect")});
  type_box_->setCurrentIndex(frame_index);
  type_label_->setBuddy(type_box_);
  type_box_->setAccessibleName(QStringLiteral("Redirection type"));
  // A code outside the three offered can be typed; NoInsert keeps typed codes from being added to
  // the list.
  status_code_box_->setEditable(true);
  status_code_box_->setInsertPolicy(QComboBox::NoInsert);
  status_code_box_->addItems({QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("307")});
  status_code_box_->setCurrentIndex(0);

  lay_out_fields(frame_box_, {{frame_subdomain_label_, frame_subdomain_edit_, frame_domain_label_},
                              {frame_address_label_, frame_address_edit_, nullptr},
                              {title_label_, title_edit_, nullptr},
                              {favicon_label_, favicon_edit_, nullptr},
                              {description_label_, description_edit_, nullptr},
                              {author_label_, author_edit_, nullptr},
                              {keywords_label_, keywords_edit_, nullptr},
                              {robots_label_, robots_edit_, nullptr}});
  lay_out_fields(header_box_,
                 {{header_subdomain_label_, header_subdomain_edit_, header_domain_label_},
                  {header_address_label_, header_address_edit_, nullptr},
                  {status_code_label_, status_code_box_, nullptr}});
  // The dialog has a fixed size, so the user cannot widen it for a long address. Each box needs
  // its own minimum because a hidden box does not count in the layout.
  frame_address_edit_->setMinimumWidth(380);
  header_address_edit_->setMinimumWidth(380);

  auto* kind = new QHBoxLayout;
  kind->addWidget(type_label_);
  kind->addWidget(type_box_, 1);
  // Both frames take the same place; one of them is shown.
  auto* frames = new QGridLayout;
  frames->addWidget(frame_box_, 0, 0, Qt::AlignTop);
  frames->addWidget(header_box_, 0, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save_button_);
  buttons->addWidget(abort_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_label_);
  layout->addLayout(kind);
  layout->addLayout(frames, 1);
  layout->addWidget(button_rule_);
  layout->addLayout(buttons);
  // The dialog takes the size of the kind shown.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // One chain runs through both kinds. Tab passes over hidden and disabled controls, so from
  // type_box_ it reaches the first usable field of the kind shown.
  setTabOrder(type_box_, frame_subdomain_edit_);
  setTabOrder(frame_subdomain_edit_, frame_address_edit_);
  setTabOrder(frame_address_edit_, title_edit_);
  setTabOrder(title_edit_, favicon_edit_);
  setTabOrder(favicon_edit_, description_edit_);
  setTabOrder(description_edit_, author_edit_);
  setTabOrder(author_edit_, keywords_edit_);
  setTabOrder(keywords_edit_, robots_edit_);
  setTabOrder(robots_edit_, header_subdomain_edit_);
  setTabOrder(header_subdomain_edit_, header_address_edit_);
  setTabOrder(header_address_edit_, status_code_box_);
  setTabOrder(status_code_box_, save_button_);
  setTabOrder(save_button_, abort_button_);

  // The index was set before the signal was connected, so the first choice of box has to be made
  // by hand.
  show_kind(frame_index);
  connect(type_box_, &QComboBox::currentIndexChanged, this, &RedirectRecordDialog::show_kind);
  set_up_frame(heading_label_, button_rule_, save_button_, abort_button_);
}

RedirectRecordDialog::~RedirectRecordDialog() = default;

// The two conditions are opposites, so exactly one box is left visible whatever the index.
void RedirectRecordDialog::show_kind(int index) {
  header_box_->setVisible(index == header_index);
  frame_box_->setVisible(index != header_index);
}

// Asks the control and not record_.type, which holds the kind of the record last set or sent until
// send_record overwrites it.
bool RedirectRecordDialog::header_kind() const { return type_box_->currentIndex() != frame_index; }

// In change mode only the controls of the record's kind are written. The other box keeps its old
// contents, which does no harm to the record: it is hidden, the kind is locked and send_record
// does not read it.
void RedirectRecordDialog::fill_fields() {
  // For the domain example.com both labels show ".example.com" behind the subdomain field.
  const QString suffix = u'.' + domain_.domain_name;
  frame_domain_label_->setText(suffix);
  header_domain_label_->setText(suffix);
  if (edit_mode_) {
    // The field stands in front of the domain suffix, so it takes the name as subdomain_of returns
    // it; full_record_name is applied again after a successful Save.
    const QString subdomain = subdomain_of(record_.name, domain_.domain_name);
    if (record_.type == header_type) {
      type_box_->setCurrentIndex(header_index);
      header_subdomain_edit_->setText(subdomain);
      header_address_edit_->setText(record_.location);
      // In an editable box this sets the text itself, so a stored code that is not in the list
      // still appears.
      status_code_box_->setCurrentText(record_.status_code);
      // The subdomain is disabled further down in change mode, which makes the address the first
      // field that can be typed in.
      header_address_edit_->setFocus();
    } else {
      type_box_->setCurrentIndex(frame_index);
      frame_subdomain_edit_->setText(subdomain);
      frame_address_edit_->setText(record_.location);
      title_edit_->setText(record_.title);
      description_edit_->setText(record_.description);
      author_edit_->setText(record_.author);
      keywords_edit_->setText(record_.keywords);
      robots_edit_->setText(record_.robots);
      favicon_edit_->setText(record_.favicon == bare_scheme ? QString() : record_.favicon);
      frame_address_edit_->setFocus();
    }
  } else {
    // Both kinds get their starting values, because the user can still switch between them before
    // saving.
    for (QLineEdit* edit : {frame_subdomain_edit_, header_subdomain_edit_})
      edit->setText(QStringLiteral("www"));
    for (QLineEdit* edit : {frame_address_edit_, header_address_edit_}) edit->setText(bare_scheme);
    robots_edit_->setText(QStringLiteral("index, follow"));
    for (QLineEdit* edit :
         {favicon_edit_, description_edit_, author_edit_, keywords_edit_, title_edit_})
      edit->clear();
    type_box_->setFocus();
  }
  // A change keeps the kind and the subdomain.
  type_box_->setEnabled(!edit_mode_);
  // Set in both directions, because the same dialog object may serve a create after a change and
  // must then unlock the fields again.
  for (QLineEdit* edit : {frame_subdomain_edit_, header_subdomain_edit_}) {
    edit->setReadOnly(edit_mode_);
    edit->setEnabled(!edit_mode_);
  }
  // setCurrentIndex emits nothing when the index stays the same, so the visible box is settled
  // here in either case.
  show_kind(type_box_->currentIndex());
}

// Overwrites record_ before the outcome is known: after a refused or failed Save it holds what was
// typed, not what was set. The controls are only read, so the next Save starts from them again.
void RedirectRecordDialog::send_record() {
  // The record from the kind shown; the other kind's fields are sent empty.
  if (header_kind()) {
    // record_.id is not written in either branch, so a change keeps the id that came with
    // set_record.
    record_.type = header_type;
    record_.name = header_subdomain_edit_->text();
    record_.location = header_address_edit_->text();
    record_.status_code = status_code_box_->currentText();
    record_.title.clear();
    record_.favicon.clear();
    record_.description.clear();
    record_.author.clear();
    record_.keywords.clear();
    record_.robots.clear();
  } else {
    record_.type = frame_type;
    record_.name = frame_subdomain_edit_->text();
    record_.location = frame_address_edit_->text();
    record_.title = title_edit_->text();
    record_.favicon = favicon_edit_->text();
    record_.description = description_edit_->text();
    record_.author = author_edit_->text();
    record_.keywords = keywords_edit_->text();
    record_.robots = robots_edit_->text();
    record_.status_code.clear();
  }

  // The names passed here are the same strings that refused_field() is compared with below; that
  // is how a refusal finds its control.
  const ArgumentString params =
      domain_service::redirect_record_params(edit_mode_, domain_, record_,
                                             {.subdomain = subdomain_field,
                                              .location = address_field,
                                              .status_code = code_field,
                                              .title = title_field,
                                              .description = description_field,
                                              .author = author_field,
                                              .keywords = keywords_field,
                                              .robots = robots_field,
                                              .favicon = favicon_field});
  // Leaves before any step is run, so a refused record is not sent.
  if (params.refused()) {
    // Subdomain and address exist once in each box, so their rows pick the control of the kind
    // shown; a hidden one could not take the focus.
    const std::pair<const QString*, QWidget*> fields[] = {
        {&subdomain_field, header_kind() ? header_subdomain_edit_ : frame_subdomain_edit_},
        {&address_field, header_kind() ? header_address_edit_ : frame_address_edit_},
        {&code_field, status_code_box_},
        {&title_field, title_edit_},
        {&description_field, description_edit_},
        {&author_field, author_edit_},
        {&keywords_field, keywords_edit_},
        {&robots_field, robots_edit_},
        {&favicon_field, favicon_edit_}};
    // Stays null if no name matches; refuse then shows the warning and leaves the focus where it
    // is.
    QWidget* refused = nullptr;
    // The match is by text and the last hit wins, so the field names have to differ from one
    // another.
    for (const auto& [name, widget] : fields)
      if (*name == params.refused_field()) refused = widget;
    refuse(params.refused_message(), refused);
    return;
  }

  if (edit_mode_) {
    run_busy_steps(context_,
                   {.window = this,
                    .done =
                        [this](const StepOutcome& outcome) {
                          // Tested first, so that an answer in doubt reaches neither the success
                          // message nor the silent return that keeps the dialog open.
                          if (outcome.change_unconfirmed) {
                            // Closes before it signals, so receivers find the dialog already
                            // hidden. On success the order is the reverse: report_saved hands the
                            // record back and then closes.
                            reject();
                            emit change_unconfirmed();
                            return;
                          }
                          if (!outcome.completed()) return;
                          // Done only after success. A later Save takes the name from the field
                          // again, so the domain is not added to a name that was completed before.
                          record_.name = full_record_name(record_.name, domain_.domain_name);
                          report_saved(QStringLiteral("Redirect successfully updated!"),
                                       [this] { emit record_changed(record_); });
                        }},
                   {domain_service::update_redirect_record(params)});
    return;
  }

  // The overlay stays over the dialog until the new record has been read back.
  auto created = std::make_shared<bool>(false);
  // The id callback and the done callback each hold the created flag, so it lives as long as
  // either of them, even once send_record has returned.
  std::vector<ToolStep> steps = domain_service::create_redirect_record(
      params, domain_.domain_id,
      [this, created](const QString& new_id) {
        *created = true;
        // The id must be in record_ before the list arrives, because the search through the list
        // compares with it.
        record_.id = new_id;
        // Completed here already, so that the record has its full name even if the list cannot be
        // read or lacks the new entry.
        record_.name = full_record_name(record_.name, domain_.domain_name);
      },
      [this](const std::vector<RedirectRecord>& listed) {
        // Keeps the whole list for redirect_list(); if this callback does not run, the list of an
        // earlier create stays. With the new id "57", a listed entry "57" replaces record_
        // entirely, while a list without it leaves the typed values with id "57" and the full
        // name.
        redirect_list_ = listed;
        // The entry as the API keeps it; without one the record goes back as typed.
        for (const RedirectRecord& entry : redirect_list_)
          if (entry.id == record_.id) record_ = entry;
      });
  run_busy_steps(context_,
                 {.window = this,
                  .done =
                      [this, created](const StepOutcome& outcome) {
                        // As with a change, doubt comes before success: even if an id has arrived,
                        // no record is handed back and the receiver of the signal has to find out
                        // what exists.
                        if (outcome.change_unconfirmed) {
                          reject();
                          emit change_unconfirmed();
                          return;
                        }
                        // The record exists once the first step has passed; the list read after
                        // it only completes it.
                        if (!*created) return;
                        // The signal passes record_ by reference, and it is emitted only once the
                        // message box is closed, by which time the list callback has had its
                        // chance to replace the typed values.
                        report_saved(QStringLiteral("Redirect successfully created!"),
                                     [this] { emit record_created(record_); });
                      }},
                 std::move(steps));
}
