#include "tarnwick/tool/argument_string.h"

bool value_allowed(QStringView text) { return !text.contains(u'"') && !text.contains(u"';"); }

QString value_refused_message(const QString& field) {
  return QStringLiteral(
             "The field \"%1\" contains a character that cannot be sent: a double quote (\") or "
             "an apostrophe directly followed by a semicolon (';). Please change the entry.")
      .arg(field);
}

ArgumentString& ArgumentString::add(QStringView key, QStringView value) {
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
  if (value_allowed(value)) return add(key, value);
  if (refused_field_.isEmpty()) refused_field_ = field.isEmpty() ? key.toString() : field;
  return *this;
}

QString ArgumentString::refused_message() const {
  return refused() ? value_refused_message(refused_field_) : QString();
}
