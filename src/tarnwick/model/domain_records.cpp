/*
 * Stateless text helpers that turn order status codes into words and convert record names between
 * the full form and the part before the domain; full_record_name undoes subdomain_of for names
 * inside the domain.
 */
#include "tarnwick/model/domain_records.h"

QString domain_status_text(const QString& code) {
  bool whole = false;
  const int number = code.toInt(&whole, 10);
  if (whole) {
    switch (number) {
      case 1:
        return QStringLiteral("ready");
      case 3:
        return QStringLiteral("in process");
      case 11:
        return QStringLiteral("transfer in process");
      case 12:
        return QStringLiteral("waiting");
      default:
        break;
    }
  }
  return QStringLiteral("unknown (") + code + u')';
}

QString subdomain_of(const QString& name, const QString& domain_name) {
  if (domain_name.isEmpty() || name == domain_name) return {};
  // The leading dot ties the match to a whole label, so "myexample.com" does not count as inside
  // "example.com".
  const QString suffix = u'.' + domain_name;
  if (name.endsWith(suffix)) return name.left(name.size() - suffix.size());
  return name;
}

QString full_record_name(const QString& subdomain, const QString& domain_name) {
  if (subdomain.isEmpty()) return domain_name;
  return subdomain + u'.' + domain_name;
}

QString relative_record_name(const QString& name, const QString& domain_name) {
  if (domain_name.isEmpty()) return name;
  if (name.compare(domain_name, Qt::CaseInsensitive) == 0) return QStringLiteral("@");
  const qsizetype inside = name.size() - domain_name.size() - 1;
  if (inside > 0 && name[inside] == u'.' &&
      QStringView(name).mid(inside + 1).compare(domain_name, Qt::CaseInsensitive) == 0)
    return name.left(inside);
  return name;
}

QString domain_display_name(const QString& domain_name, const QString& domain_name_idn) {
  if (domain_name_idn.isEmpty() || domain_name_idn == domain_name) return domain_name;
  return domain_name + QStringLiteral(" (") + domain_name_idn + u')';
}

bool domain_order_ready(const QString& code) {
  bool whole = false;
  // toInt has to stay left of &&, since it sets the flag read on the right.
  return code.toInt(&whole, 10) == 1 && whole;
}
