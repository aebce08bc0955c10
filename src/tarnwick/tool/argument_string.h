#pragma once
// The parameter and options strings handed to tarncli: pairs written as
//   'key'=>'value';
// with one blank between pairs and nothing else. The tool ends a value at an apostrophe directly
// followed by a semicolon, so a value holding that pair (or a double quote, which older callers
// could not quote) cannot be sent; a lone apostrophe or semicolon is sent unchanged. The tool
// takes a key's value from the first place where the key stands in apostrophes, anywhere in the
// string, so a typed value holding a key of the same call in apostrophes ('ticket_content')
// could replace that key's value: such a value is refused too. Other apostrophes ("don't") are
// sent unchanged.
//
// A load or action builds its strings like this:
//
//   ArgumentString params;
//   params.add("domain_id", domain_id)                                // made by the program
//       .add_typed("dns_record_value", target_edit_->text(), "Target");  // typed by the user
//   if (params.refused()) {                                           // nothing is run
//     QMessageBox::warning(this, "Error", params.refused_message());
//     return;                                                         // the input stays as typed
//   }
//   ... a step of a StepQueue sends params.text() ...

#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

// Whether a typed value can be sent: no double quote and no apostrophe directly followed by a
// semicolon. Values the program produced itself (ids, paths) are not tested.
[[nodiscard]] bool value_allowed(QStringView text);

// What to tell the user when the field labelled `field` fails value_allowed.
[[nodiscard]] QString value_refused_message(const QString& field);

// What to tell the user when the field labelled `field` holds `key`, a key of the same call, in
// apostrophes.
[[nodiscard]] QString key_refused_message(const QString& field, const QString& key);

class ArgumentString {
 public:
  // Adds a pair whose value the program produced (an id, a path, a fixed word); sent as is.
  ArgumentString& add(QStringView key, QStringView value);

  // Appends pairs already written in this form (the options of every run).
  ArgumentString& add_pairs(QStringView pairs);

  // Adds a pair whose value the user typed. A value that fails value_allowed is not added; the
  // first such field is remembered under `field` (the label the user sees) and refused() holds.
  ArgumentString& add_typed(QStringView key, QStringView value, const QString& field);

  // Whether a typed value was refused; the string must then not be run. A typed value is also
  // refused when it holds, in apostrophes, a key of any pair of the string, also one added after
  // it: ask once all pairs are added.
  [[nodiscard]] bool refused() const { return !refused_field().isEmpty(); }
  // The label of the first refused field (a value that fails value_allowed first, then the first
  // typed value holding a key); empty when none was refused.
  [[nodiscard]] QString refused_field() const;
  // What to tell the user about the first refused field.
  [[nodiscard]] QString refused_message() const;

  // The pairs so far; empty when none was added (a command without parameters).
  [[nodiscard]] const QString& text() const { return text_; }

 private:
  struct TypedValue {
    QString value;
    QString field;
  };
  // The first key of the string that stands in apostrophes in a typed value, with that value's
  // field; both empty when there is none.
  [[nodiscard]] std::pair<QString, QString> key_in_typed_value() const;

  QString text_;
  QString refused_field_;  // the first value that failed value_allowed
  QStringList keys_;
  std::vector<TypedValue> typed_;
};
