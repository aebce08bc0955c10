#pragma once
// What the domain tab and the record dialogs hold about domain orders, their DNS records and
// their web redirects. Every field is text exactly as tarncli printed it (nothing trimmed or
// converted); an empty text means the tool printed nothing there.

#include <QString>
#include <array>

#include "tarnwick/tool/output_lines.h"

// One domain order of the list (domain.get_domain_orders).
struct DomainEntry {
  QString order_id;
  QString domain_id;
  QString domain_name;
  QString domain_name_idn;
  QString status;  // the order's status code, a whole number (see domain_status_text)
  QString feature_redirect;
  QString feature_dns;
};

// The selected domain order's details (domain.get_domain_order_details).
struct DomainDetails {
  QString order_status;
  QString domain_name;
  QString domain_name_idn;
  QString domain_id;
};

// One DNS record of a domain (domain.dns_get_active_records). `name` is the full name, the
// subdomain (if any), a dot and the domain name.
struct DnsRecord {
  QString id;
  QString type;
  QString name;
  QString priority;
  QString ttl;
  QString content;  // the target
};

// One web redirect of a domain (domain.redirect_get_active_records). `type` is
// "Frameredirect" or "Headerredirect"; `name` is the full name as for DNS records.
struct RedirectRecord {
  QString id;
  QString type;
  QString status_code;
  QString name;
  QString location;
  QString title;
  QString description;
  QString author;
  QString keywords;
  QString robots;
  QString favicon;
};

// The labels of the list layouts, first the key that opens each record:
//   order id: 3101
//     domain id       : 8801
//     domain name     : example.com
//     domain name idn : example.com
//     status          : 1
//     feature redirect: 1
//     feature dns     : 1
inline const std::array<RecordField<DomainEntry>, 7> domain_entry_fields{{
    record_field(labels::domain_list::order_id, &DomainEntry::order_id),
    record_field(labels::domain_list::domain_id, &DomainEntry::domain_id),
    record_field(labels::domain_list::domain_name, &DomainEntry::domain_name),
    record_field(labels::domain_list::domain_name_idn, &DomainEntry::domain_name_idn),
    record_field(labels::domain_list::status, &DomainEntry::status),
    record_field(labels::domain_list::feature_redirect, &DomainEntry::feature_redirect),
    record_field(labels::domain_list::feature_dns, &DomainEntry::feature_dns),
}};

//   dns record id: 500101
//     dns record type   : A
//     dns record name   : example.com
//     dns record prio   :
//     dns record ttl    : 86400
//     dns record content: 198.51.100.23
inline const std::array<RecordField<DnsRecord>, 6> dns_record_fields{{
    record_field(labels::dns_records::id, &DnsRecord::id),
    record_field(labels::dns_records::type, &DnsRecord::type),
    record_field(labels::dns_records::name, &DnsRecord::name),
    record_field(labels::dns_records::priority, &DnsRecord::priority),
    record_field(labels::dns_records::ttl, &DnsRecord::ttl),
    record_field(labels::dns_records::content, &DnsRecord::content),
}};

//   redirect record id: 600201
//     type       : Headerredirect
//     status code: 301
//     name       : shop.example.com
//     location   : https://shop.example.net/
//     title      :            (and description, author, keywords, robots, favicon alike)
inline const std::array<RecordField<RedirectRecord>, 11> redirect_record_fields{{
    record_field(labels::redirect_records::id, &RedirectRecord::id),
    record_field(labels::redirect_records::type, &RedirectRecord::type),
    record_field(labels::redirect_records::status_code, &RedirectRecord::status_code),
    record_field(labels::redirect_records::name, &RedirectRecord::name),
    record_field(labels::redirect_records::location, &RedirectRecord::location),
    record_field(labels::redirect_records::title, &RedirectRecord::title),
    record_field(labels::redirect_records::description, &RedirectRecord::description),
    record_field(labels::redirect_records::author, &RedirectRecord::author),
    record_field(labels::redirect_records::keywords, &RedirectRecord::keywords),
    record_field(labels::redirect_records::robots, &RedirectRecord::robots),
    record_field(labels::redirect_records::favicon, &RedirectRecord::favicon),
}};

// The text shown for a domain order's status code: "ready", "in process", "transfer in
// process", "waiting"; any other code (or a status that is not a whole number) shows as
// "unknown (" + the code + ")".
[[nodiscard]] QString domain_status_text(const QString& code);

// The subdomain part of a record's full name: the name without the domain name at its end and
// the dot before it. A name equal to the domain name gives an empty text; a name that does not
// end with the domain comes back whole.
[[nodiscard]] QString subdomain_of(const QString& name, const QString& domain_name);

// The full name of a record: the subdomain, a dot and the domain name; the domain name alone
// when the subdomain is empty.
[[nodiscard]] QString full_record_name(const QString& subdomain, const QString& domain_name);

// A record's name as the grids show it, relative to the domain: "@" for the domain itself, the
// part before ".<domain>" for a name inside it ("www"), the full name for one outside it.
// Names compare without regard to case, as DNS names do.
[[nodiscard]] QString relative_record_name(const QString& name, const QString& domain_name);

// A domain as lists and drop-downs show it: the name, and where the name with special
// characters differs from it, that one in brackets ("xn--... (müller-bäckerei.example)").
[[nodiscard]] QString domain_display_name(const QString& domain_name,
                                          const QString& domain_name_idn);

// Whether a domain order's status code is the ready one (records can be changed).
[[nodiscard]] bool domain_order_ready(const QString& code);
