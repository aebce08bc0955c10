#include "tarnwick/dialogs/redirect_record_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>
#include <vector>

#include "common/command_table.h"
#include "tarnwick/dialogs/record_dialog_keys.h"
#include "tarnwick/tool/api_error.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/widgets/busy_guard.h"
#include "tarnwick/widgets/busy_steps.h"
#include "tarnwick/widgets/dialog_placement.h"

namespace {

const QString frame_type = QStringLiteral("Frameredirect");
const QString header_type = QStringLiteral("Headerredirect");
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
  auto* grid = new QGridLayout(box);
  int row = 0;
  for (const auto& [label, field, suffix] : rows) {
    label->setBuddy(field);
    field->setAccessibleName(label->text());
    grid->addWidget(label, row++, 0, 1, 2);
    if (suffix) {
      suffix->setTextFormat(Qt::PlainText);
      grid->addWidget(field, row, 0);
      grid->addWidget(suffix, row++, 1);
    } else {
      grid->addWidget(field, row++, 0, 1, 2);
    }
  }
  grid->setColumnStretch(0, 1);
}

}  // namespace

RedirectRecordDialog::RedirectRecordDialog(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label12(new QLabel(QStringLiteral("Redirection data settings"), this)),
      Label1(new QLabel(QStringLiteral("Redirection type:"), this)),
      cb_type(new QComboBox(this)),
      gb_frame(new QGroupBox(this)),
      Label2(new QLabel(QStringLiteral("Subdomain:"), gb_frame)),
      edit_subdomain(new QLineEdit(gb_frame)),
      lbl_subdomain(new QLabel(gb_frame)),
      Label3(new QLabel(QStringLiteral("Redirection address: (URL)"), gb_frame)),
      edit_addr(new QLineEdit(gb_frame)),
      Label4(new QLabel(QStringLiteral("Page title: (title)"), gb_frame)),
      edit_title(new QLineEdit(gb_frame)),
      Label5(new QLabel(QStringLiteral("Favicon: (extern URL for a . ico picture)"), gb_frame)),
      edit_icon(new QLineEdit(gb_frame)),
      Label6(new QLabel(QStringLiteral("Meta tags: (description)"), gb_frame)),
      edit_desc(new QLineEdit(gb_frame)),
      Label7(new QLabel(QStringLiteral("Meta tags: (author)"), gb_frame)),
      edit_author(new QLineEdit(gb_frame)),
      Label8(new QLabel(QStringLiteral("Meta tags: (keyword, separated by comma)"), gb_frame)),
      edit_keyword(new QLineEdit(gb_frame)),
      Label9(new QLabel(QStringLiteral("Meta tags: (robots)"), gb_frame)),
      edit_robots(new QLineEdit(gb_frame)),
      gb_headr(new QGroupBox(this)),
      Label10(new QLabel(QStringLiteral("Subdomain:"), gb_headr)),
      edit_headr_sub(new QLineEdit(gb_headr)),
      lbl_headr_sub(new QLabel(gb_headr)),
      Label11(new QLabel(QStringLiteral("Redirection address: (URL)"), gb_headr)),
      edit_headr_addr(new QLineEdit(gb_headr)),
      Label13(new QLabel(QStringLiteral("Status code: (HTTP)"), gb_headr)),
      cb_headr_code(new QComboBox(gb_headr)),
      Bevel1(new QFrame(this)),
      btn_save(new QPushButton(QStringLiteral("Save"), this)),
      btn_abort(new QPushButton(QStringLiteral("Abort"), this)) {
  setObjectName(QStringLiteral("RedirectRecordDialog"));
  setWindowTitle(QStringLiteral("Domain redirect change"));
  Label12->setObjectName(QStringLiteral("Label12"));
  Label1->setObjectName(QStringLiteral("Label1"));
  cb_type->setObjectName(QStringLiteral("cb_type"));
  gb_frame->setObjectName(QStringLiteral("gb_frame"));
  Label2->setObjectName(QStringLiteral("Label2"));
  edit_subdomain->setObjectName(QStringLiteral("edit_subdomain"));
  lbl_subdomain->setObjectName(QStringLiteral("lbl_subdomain"));
  Label3->setObjectName(QStringLiteral("Label3"));
  edit_addr->setObjectName(QStringLiteral("edit_addr"));
  Label4->setObjectName(QStringLiteral("Label4"));
  edit_title->setObjectName(QStringLiteral("edit_title"));
  Label5->setObjectName(QStringLiteral("Label5"));
  edit_icon->setObjectName(QStringLiteral("edit_icon"));
  Label6->setObjectName(QStringLiteral("Label6"));
  edit_desc->setObjectName(QStringLiteral("edit_desc"));
  Label7->setObjectName(QStringLiteral("Label7"));
  edit_author->setObjectName(QStringLiteral("edit_author"));
  Label8->setObjectName(QStringLiteral("Label8"));
  edit_keyword->setObjectName(QStringLiteral("edit_keyword"));
  Label9->setObjectName(QStringLiteral("Label9"));
  edit_robots->setObjectName(QStringLiteral("edit_robots"));
  gb_headr->setObjectName(QStringLiteral("gb_headr"));
  Label10->setObjectName(QStringLiteral("Label10"));
  edit_headr_sub->setObjectName(QStringLiteral("edit_headr_sub"));
  lbl_headr_sub->setObjectName(QStringLiteral("lbl_headr_sub"));
  Label11->setObjectName(QStringLiteral("Label11"));
  edit_headr_addr->setObjectName(QStringLiteral("edit_headr_addr"));
  Label13->setObjectName(QStringLiteral("Label13"));
  cb_headr_code->setObjectName(QStringLiteral("cb_headr_code"));
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  btn_save->setObjectName(QStringLiteral("btn_save"));
  btn_abort->setObjectName(QStringLiteral("btn_abort"));

  QFont heading = Label12->font();
  heading.setBold(true);
  Label12->setFont(heading);
  cb_type->setEditable(false);
  cb_type->addItems({QStringLiteral("Frame redirect"), QStringLiteral("Header redirect")});
  cb_type->setCurrentIndex(frame_index);
  Label1->setBuddy(cb_type);
  cb_type->setAccessibleName(QStringLiteral("Redirection type"));
  cb_headr_code->setEditable(true);
  cb_headr_code->setInsertPolicy(QComboBox::NoInsert);
  cb_headr_code->addItems({QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("307")});
  cb_headr_code->setCurrentIndex(0);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);

  lay_out_fields(gb_frame, {{Label2, edit_subdomain, lbl_subdomain},
                            {Label3, edit_addr, nullptr},
                            {Label4, edit_title, nullptr},
                            {Label5, edit_icon, nullptr},
                            {Label6, edit_desc, nullptr},
                            {Label7, edit_author, nullptr},
                            {Label8, edit_keyword, nullptr},
                            {Label9, edit_robots, nullptr}});
  lay_out_fields(gb_headr, {{Label10, edit_headr_sub, lbl_headr_sub},
                            {Label11, edit_headr_addr, nullptr},
                            {Label13, cb_headr_code, nullptr}});
  edit_addr->setMinimumWidth(380);
  edit_headr_addr->setMinimumWidth(380);

  auto* kind = new QHBoxLayout;
  kind->addWidget(Label1);
  kind->addWidget(cb_type, 1);
  // Both frames take the same place; one of them is shown.
  auto* frames = new QGridLayout;
  frames->addWidget(gb_frame, 0, 0, Qt::AlignTop);
  frames->addWidget(gb_headr, 0, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_save);
  buttons->addWidget(btn_abort);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label12);
  layout->addLayout(kind);
  layout->addLayout(frames, 1);
  layout->addWidget(Bevel1);
  layout->addLayout(buttons);
  // The dialog takes the size of the kind shown.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(cb_type, edit_subdomain);
  setTabOrder(edit_subdomain, edit_addr);
  setTabOrder(edit_addr, edit_title);
  setTabOrder(edit_title, edit_icon);
  setTabOrder(edit_icon, edit_desc);
  setTabOrder(edit_desc, edit_author);
  setTabOrder(edit_author, edit_keyword);
  setTabOrder(edit_keyword, edit_robots);
  setTabOrder(edit_robots, edit_headr_sub);
  setTabOrder(edit_headr_sub, edit_headr_addr);
  setTabOrder(edit_headr_addr, cb_headr_code);
  setTabOrder(cb_headr_code, btn_save);
  setTabOrder(btn_save, btn_abort);

  show_kind(frame_index);
  connect(cb_type, &QComboBox::currentIndexChanged, this, &RedirectRecordDialog::show_kind);
  connect(btn_save, &QPushButton::clicked, this, &RedirectRecordDialog::save);
  connect(btn_abort, &QPushButton::clicked, this, &RedirectRecordDialog::reject);
  watch_dialog_keys(this);
}

RedirectRecordDialog::~RedirectRecordDialog() = default;

void RedirectRecordDialog::show_kind(int index) {
  gb_headr->setVisible(index == header_index);
  gb_frame->setVisible(index != header_index);
}

bool RedirectRecordDialog::header_kind() const { return cb_type->currentIndex() != frame_index; }

void RedirectRecordDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  place_dialog(this);
  const QString suffix = u'.' + domain_.domain_name;
  lbl_subdomain->setText(suffix);
  lbl_headr_sub->setText(suffix);
  if (edit_mode_) {
    const QString subdomain = subdomain_of(record_.name, domain_.domain_name);
    if (record_.type == header_type) {
      cb_type->setCurrentIndex(header_index);
      edit_headr_sub->setText(subdomain);
      edit_headr_addr->setText(record_.location);
      cb_headr_code->setCurrentText(record_.status_code);
      edit_headr_addr->setFocus();
    } else {
      cb_type->setCurrentIndex(frame_index);
      edit_subdomain->setText(subdomain);
      edit_addr->setText(record_.location);
      edit_title->setText(record_.title);
      edit_desc->setText(record_.description);
      edit_author->setText(record_.author);
      edit_keyword->setText(record_.keywords);
      edit_robots->setText(record_.robots);
      edit_icon->setText(record_.favicon == bare_scheme ? QString() : record_.favicon);
      edit_addr->setFocus();
    }
  } else {
    for (QLineEdit* edit : {edit_subdomain, edit_headr_sub}) edit->setText(QStringLiteral("www"));
    for (QLineEdit* edit : {edit_addr, edit_headr_addr}) edit->setText(bare_scheme);
    edit_robots->setText(QStringLiteral("index, follow"));
    for (QLineEdit* edit : {edit_icon, edit_desc, edit_author, edit_keyword, edit_title})
      edit->clear();
    cb_type->setFocus();
  }
  // A change keeps the kind and the subdomain.
  cb_type->setEnabled(!edit_mode_);
  for (QLineEdit* edit : {edit_subdomain, edit_headr_sub}) {
    edit->setReadOnly(edit_mode_);
    edit->setEnabled(!edit_mode_);
  }
  show_kind(cb_type->currentIndex());
}

bool RedirectRecordDialog::eventFilter(QObject* watched, QEvent* event) {
  return handle_dialog_key(this, watched, event, btn_abort, [this] { save(); }) ||
         QDialog::eventFilter(watched, event);
}

void RedirectRecordDialog::save() {
  // None once the dialog is closed: a key or click that reaches the dialog as it closes does not
  // send the record again. While a Save runs, the dialog is busy and takes no input.
  if (!isVisible() || BusyGuard::is_busy(this)) return;
  // The record from the kind shown; the other kind's fields are sent empty.
  if (header_kind()) {
    record_.type = header_type;
    record_.name = edit_headr_sub->text();
    record_.location = edit_headr_addr->text();
    record_.status_code = cb_headr_code->currentText();
    record_.title.clear();
    record_.favicon.clear();
    record_.description.clear();
    record_.author.clear();
    record_.keywords.clear();
    record_.robots.clear();
  } else {
    record_.type = frame_type;
    record_.name = edit_subdomain->text();
    record_.location = edit_addr->text();
    record_.title = edit_title->text();
    record_.favicon = edit_icon->text();
    record_.description = edit_desc->text();
    record_.author = edit_author->text();
    record_.keywords = edit_keyword->text();
    record_.robots = edit_robots->text();
    record_.status_code.clear();
  }

  ArgumentString params;
  if (edit_mode_) {
    params.add(u"redirect_record_id", record_.id);
  } else {
    params.add(u"domain_id", domain_.domain_id)
        .add(u"redirect_record_type", record_.type)
        .add_typed(u"redirect_record_subdomain", record_.name, subdomain_field);
  }
  params.add_typed(u"redirect_record_location", record_.location, address_field)
      .add_typed(u"redirect_record_status_code", record_.status_code, code_field)
      .add_typed(u"redirect_record_title", record_.title, title_field)
      .add_typed(u"redirect_record_description", record_.description, description_field)
      .add_typed(u"redirect_record_author", record_.author, author_field)
      .add_typed(u"redirect_record_keywords", record_.keywords, keywords_field)
      .add_typed(u"redirect_record_robots", record_.robots, robots_field)
      .add_typed(u"redirect_record_favicon", record_.favicon, favicon_field);
  if (params.refused()) {
    QMessageBox::warning(this, QStringLiteral("Error"), params.refused_message());
    const std::pair<const QString*, QWidget*> fields[] = {
        {&subdomain_field, header_kind() ? edit_headr_sub : edit_subdomain},
        {&address_field, header_kind() ? edit_headr_addr : edit_addr},
        {&code_field, cb_headr_code},
        {&title_field, edit_title},
        {&description_field, edit_desc},
        {&author_field, edit_author},
        {&keywords_field, edit_keyword},
        {&robots_field, edit_robots},
        {&favicon_field, edit_icon}};
    for (const auto& [name, widget] : fields)
      if (*name == params.refused_field()) widget->setFocus();
    return;
  }

  const QString information_caption = QStringLiteral("Quellar Tarnwick");
  const QString text = params.text();
  const auto send = [text](ArgumentString& p, ArgumentString&) {
    p.add_pairs(text);
    return true;
  };
  if (edit_mode_) {
    run_busy_steps({.window = this,
                    .done =
                        [this, information_caption](const StepOutcome& outcome) {
                          if (!outcome.completed()) return;
                          record_.name = full_record_name(record_.name, domain_.domain_name);
                          QMessageBox::information(
                              this, information_caption,
                              QStringLiteral("Redirect successfully updated!"));
                          emit record_changed(record_);
                          accept();
                        }},
                   {{.command = command_number::domain_redirect_update_record,
                     .make = send,
                     .stop_on_error = true}});
    return;
  }

  // The overlay stays over the dialog until the new record has been read back.
  const QString domain_id = domain_.domain_id;
  auto created = std::make_shared<bool>(false);
  std::vector<ToolStep> steps;
  steps.push_back({.command = command_number::domain_redirect_create_record,
                   .make = send,
                   .stop_on_error = true,
                   .read = [this, created](const OutputLines& output) {
                     *created = true;
                     //   redirect record id : 600900      (the answer to a create)
                     record_.id = output.value(u"redirect record id");
                     record_.name = full_record_name(record_.name, domain_.domain_name);
                   }});
  steps.push_back({.command = command_number::domain_redirect_get_active_records,
                   .make =
                       [this, domain_id](ArgumentString& p, ArgumentString&) {
                         redirect_list_.clear();
                         p.add(u"domain_id", domain_id);
                         return true;
                       },
                   .show_error = false,
                   .read =
                       [this](const OutputLines& output) {
                         redirect_list_ = read_records(output, redirect_record_fields);
                         // The entry as the API keeps it; without one the record goes back as
                         // typed.
                         for (const RedirectRecord& entry : redirect_list_)
                           if (entry.id == record_.id) record_ = entry;
                       }});
  run_busy_steps({.window = this,
                  .done =
                      [this, information_caption, created](const StepOutcome&) {
                        // The record exists once the first step has passed; the list read after
                        // it only completes it.
                        if (!*created) return;
                        QMessageBox::information(this, information_caption,
                                                 QStringLiteral("Redirect successfully created!"));
                        emit record_created(record_);
                        accept();
                      }},
                 std::move(steps));
}
