/*
 * Builds the tool steps for the domain area: reading orders, their details, redirects and DNS
 * records, and creating, changing or deleting records. Calling these functions sends nothing; a
 * StepQueue runs the returned steps later, so ids, parameter text and callbacks are copied or
 * moved into them. For a save, the caller first builds the pairs with a params function and then
 * hands them to the matching step function. Nothing is kept between calls: results reach the
 * caller only through its callbacks, which may be empty.
 */
#include "tarnwick/services/domain_service.h"

#include "common/command_table.h"

namespace domain_service {

namespace {

// The value is copied into the returned function, but the key is kept as a bare pointer, so it has
// to be a string literal or other text that outlives the step. The second argument string is left
// untouched.
std::function<void(ArgumentString&, ArgumentString&)> one_pair(const char16_t* key,
                                                               const QString& value) {
  return [key, value](ArgumentString& params, ArgumentString&) { params.add(key, value); };
}

}  // namespace

// The callback is copied into both functions of the step, so whatever it holds by value exists
// twice; state that both calls should share has to be held by pointer or reference.
ToolStep order_list(const std::function<void(const std::vector<DomainEntry>&)>& shown) {
  return {.command = command_number::domain_get_domain_orders,
          .begin =
              [shown] {
                if (shown) shown({});
              },
          .show_error = false,
          .read =
              [shown](const OutputLines& output) {
                if (shown) shown(read_records(output, domain_entry_fields));
              }};
}

// Both ids must be known beforehand: the record steps use the domain_id given here, not the one
// the details step reads. The readers come by value so that each callback can be moved into the
// one step that uses it.
std::vector<ToolStep> order_load(const QString& order_id, const QString& domain_id,
                                 OrderReaders readers) {
  std::vector<ToolStep> steps;
  // order status            : 1
  // domain name             : example.com
  // domain name idn         : example.com
  // domain id               : 8801
  // (then the quotas, not used here)
  steps.push_back({.command = command_number::domain_get_domain_order_details,
                   .make = one_pair(u"order_id", order_id),
                   .percent = 0,
                   .progress = QStringLiteral("Loading domain data"),
                   .read = [details = std::move(readers.details)](const OutputLines& output) {
                     DomainDetails read;
                     read.domain_id = output.value(labels::domain_details::domain_id);
                     read.domain_name = output.value(labels::domain_details::domain_name);
                     read.domain_name_idn = output.value(labels::domain_details::domain_name_idn);
                     read.order_status = output.value(labels::domain_details::order_status);
                     if (details) details(read);
                   }});
  steps.push_back({.command = command_number::domain_redirect_get_active_records,
                   .make = one_pair(u"domain_id", domain_id),
                   .percent = 33,
                   .progress = QStringLiteral("Loading domain redirect records"),
                   .show_error = false,
                   .read = [redirects = std::move(readers.redirects)](const OutputLines& output) {
                     if (redirects) redirects(read_records(output, redirect_record_fields));
                   }});
  steps.push_back({.command = command_number::domain_dns_get_active_records,
                   .make = one_pair(u"domain_id", domain_id),
                   .percent = 66,
                   .progress = QStringLiteral("Loading domain DNS records"),
                   .show_error = false,
                   .read = [dns = std::move(readers.dns_records)](const OutputLines& output) {
                     if (dns) dns(read_records(output, dns_record_fields));
                   }});
  return steps;
}

// A change names the record by its id alone, so an edited subdomain or type is not sent: four
// pairs go out, against six for a create. save_dns_record takes only the finished text, so the
// caller has to ask refused() before handing the result on.
ArgumentString dns_record_params(bool change, const DomainDetails& domain, const DnsRecord& record,
                                 const DnsFieldNames& names) {
  ArgumentString params;
  if (change) {
    params.add(u"dns_record_id", record.id);
  } else {
    params.add(u"domain_id", domain.domain_id)
        .add_typed(u"dns_record_subdomain", record.name, names.subdomain)
        .add(u"dns_record_type", record.type);
  }
  params.add_typed(u"dns_record_value", record.content, names.target)
      .add_typed(u"dns_record_prio", record.priority, names.priority)
      .add_typed(u"dns_record_ttl", record.ttl, names.ttl);
  return params;
}

// The change flag must be the one given to dns_record_params, because it picks the command while
// the pairs already hold either a record id or a domain id. The text is taken now, so later
// additions to params have no effect.
ToolStep save_dns_record(bool change, const ArgumentString& params,
                         std::function<void(const QString& new_id)> saved) {
  return {.command = change ? command_number::domain_dns_update_record
                            : command_number::domain_dns_create_record,
          .make = send_pairs(params.text()),
          .stop_on_error = true,
          .read = [change, saved = std::move(saved)](const OutputLines& output) {
            //   dns record id : 500900      (the answer to a create)
            if (saved) saved(change ? QString() : output.value(labels::dns_created::id));
          }};
}

// As with DNS records, a change leaves out type and subdomain: it sends the record id and the
// eight common fields, nine pairs in all, while a create sends eleven.
ArgumentString redirect_record_params(bool change, const DomainDetails& domain,
                                      const RedirectRecord& record,
                                      const RedirectFieldNames& names) {
  ArgumentString params;
  if (change) {
    params.add(u"redirect_record_id", record.id);
  } else {
    params.add(u"domain_id", domain.domain_id)
        .add(u"redirect_record_type", record.type)
        .add_typed(u"redirect_record_subdomain", record.name, names.subdomain);
  }
  params.add_typed(u"redirect_record_location", record.location, names.location)
      .add_typed(u"redirect_record_status_code", record.status_code, names.status_code)
      .add_typed(u"redirect_record_title", record.title, names.title)
      .add_typed(u"redirect_record_description", record.description, names.description)
      .add_typed(u"redirect_record_author", record.author, names.author)
      .add_typed(u"redirect_record_keywords", record.keywords, names.keywords)
      .add_typed(u"redirect_record_robots", record.robots, names.robots)
      .add_typed(u"redirect_record_favicon", record.favicon, names.favicon);
  return params;
}

ToolStep update_redirect_record(const ArgumentString& params) {
  return {.command = command_number::domain_redirect_update_record,
          .make = send_pairs(params.text()),
          .stop_on_error = true};
}

// The create stops the queue on an error, so the list is read again only after a redirect was
// created. For new id 600900 the calls are created with 600900, listed with an empty list, then
// listed with the records read. If that second read fails, the list stays empty although the
// redirect exists.
std::vector<ToolStep> create_redirect_record(
    const ArgumentString& params, const QString& domain_id,
    std::function<void(const QString& new_id)> created,
    const std::function<void(const std::vector<RedirectRecord>&)>& listed) {
  std::vector<ToolStep> steps;
  steps.push_back({.command = command_number::domain_redirect_create_record,
                   .make = send_pairs(params.text()),
                   .stop_on_error = true,
                   .read = [created = std::move(created)](const OutputLines& output) {
                     //   redirect record id : 600900      (the answer to a create)
                     if (created) created(output.value(labels::redirect_created::id));
                   }});
  steps.push_back({.command = command_number::domain_redirect_get_active_records,
                   .begin =
                       [listed] {
                         if (listed) listed({});
                       },
                   .make = one_pair(u"domain_id", domain_id),
                   .show_error = false,
                   .read =
                       [listed](const OutputLines& output) {
                         if (listed) listed(read_records(output, redirect_record_fields));
                       }});
  return steps;
}

// The step reports nothing back through a callback of its own: dropping the record from a shown
// list is left to the caller.
ToolStep delete_dns_record(const QString& id) {
  return {.command = command_number::domain_dns_delete_record,
          .make = one_pair(u"dns_record_id", id),
          .stop_on_error = true};
}

ToolStep delete_redirect_record(const QString& id) {
  return {.command = command_number::domain_redirect_delete_record,
          .make = one_pair(u"redirect_record_id", id),
          .stop_on_error = true};
}

}  // namespace domain_service
