/*
 * Writes pairs into one growing string and records beside it what is needed to refuse input the
 * tool would misread. add_typed turns away a forbidden character sequence at once, while a clash
 * between a typed value and a key is worked out only when a refusal is asked for, from the keys
 * and typed values kept so far.
 */
#include "tarnwick/tool/argument_string.h"

bool value_allowed(QStringView text) { return !text.contains(u'"') && !text.contains(u"';"); }

QString value_refused_message(const QString& field) {
  return QStringLiteral(
             "The field \"%1\" contains a character that cannot be sent: a double quote (\") or "
             "an apostrophe directly followed by a semicolon (';). Please change the entry.")
      .arg(field);
}

QString key_refused_message(const QString& field, const QString& key) {
  // Both values go into one arg call, so a "%2" inside the field label is not taken for the place
  // of the key.
  return QStringLiteral(
             "The field \"%1\" contains the name of another value in apostrophes ('%2'), which "
             "cannot be sent. Please change the entry.")
      .arg(field, key);
}

ArgumentString& ArgumentString::add(QStringView key, QStringView value) {
  keys_.append(key.toString());
  if (!text_.isEmpty()) text_.append(u' ');
  text_.append(u'\'');
  text_.append(key);
  text_.append(u"'=>'");
  text_.append(value);
  text_.append(u"';");
  return *this;
}

ArgumentString& ArgumentString::add_pairs(QStringView pairs) {
  if (pairs.isEmpty()) return *this;
  if (!text_.isEmpty()) text_.append(u' ');
  text_.append(pairs);
  return *this;
}

ArgumentString& ArgumentString::add_typed(QStringView key, QStringView value,
                                          const QString& field) {
  // An empty field name means no refusal to refused(), so an unlabelled value is reported under
  // its key.
  const QString label = field.isEmpty() ? key.toString() : field;
  if (value_allowed(value)) {
    typed_.push_back({value.toString(), label});
    return add(key, value);
  }
  if (refused_field_.isEmpty()) refused_field_ = label;
  return *this;
}

std::pair<QString, QString> ArgumentString::key_in_typed_value() const {
  // With the key ticket_content, the typed value "see 'ticket_content'" is a hit and "see
  // ticket_content" is not.
  for (const TypedValue& typed : typed_)
    for (const QString& key : keys_)
      if (typed.value.contains(u'\'' + key + u'\'')) return {key, typed.field};
  return {};
}

QString ArgumentString::refused_field() const {
  return refused_field_.isEmpty() ? key_in_typed_value().second : refused_field_;
}

QString ArgumentString::refused_message() const {
  if (!refused_field_.isEmpty()) return value_refused_message(refused_field_);
  const auto [key, field] = key_in_typed_value();
  return field.isEmpty() ? QString() : key_refused_message(field, key);
}
