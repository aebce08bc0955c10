#pragma once
// The domain area's front door to the tool: which commands the order list, the load of one
// order and the changes to its DNS and redirect records use, under which parameter keys, and how
// their answers are read. The domain page and the record dialogs keep and bind the records they
// get and say what the customer asked for. Each operation is a step (or a table of steps) for a
// StepQueue; its typed result goes to the callback given.

#include <QString>
#include <functional>
#include <vector>

#include "tarnwick/model/domain_records.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/step_queue.h"

namespace domain_service {

// Reads the domain orders, quietly (a failure leaves the list empty). `shown` gets the list as
// it stands: empty as the step starts, then the orders read.
[[nodiscard]] ToolStep order_list(
    const std::function<void(const std::vector<DomainEntry>&)>& shown);

// What the load of one order hands back, each as it is read.
struct OrderReaders {
  std::function<void(const DomainDetails&)> details;
  std::function<void(const std::vector<RedirectRecord>&)> redirects;
  std::function<void(const std::vector<DnsRecord>&)> dns_records;
};
// The steps that read order `order_id` (its details) and the redirect and DNS records of domain
// `domain_id` (quietly), each reporting its progress for the loading dialog.
[[nodiscard]] std::vector<ToolStep> order_load(const QString& order_id, const QString& domain_id,
                                               OrderReaders readers);

// The names a refused field of a DNS record is called by.
struct DnsFieldNames {
  QString subdomain, target, priority, ttl;
};
// The parameters that create `record` (its name being the subdomain as typed) for `domain`, or
// with `change` change its target, priority and TTL.
[[nodiscard]] ArgumentString dns_record_params(bool change, const DomainDetails& domain,
                                               const DnsRecord& record, const DnsFieldNames& names);
// Sends `params` made by dns_record_params; an error stops the queue. `saved` gets the id the
// provider gave a new record (empty for a change).
[[nodiscard]] ToolStep save_dns_record(bool change, const ArgumentString& params,
                                       std::function<void(const QString& new_id)> saved);

// The names a refused field of a redirect is called by.
struct RedirectFieldNames {
  QString subdomain, location, status_code, title, description, author, keywords, robots, favicon;
};
// The parameters that create `record` (its name being the subdomain as typed) for `domain`, or
// with `change` change it; every field is sent, also empty ones.
[[nodiscard]] ArgumentString redirect_record_params(bool change, const DomainDetails& domain,
                                                    const RedirectRecord& record,
                                                    const RedirectFieldNames& names);
// Sends a change made by redirect_record_params; an error stops the queue.
[[nodiscard]] ToolStep update_redirect_record(const ArgumentString& params);
// Sends a new redirect made by redirect_record_params, then reads the redirects of domain
// `domain_id` again (quietly). `created` gets the new record's id; `listed` the list read after
// it (empty as that step starts).
[[nodiscard]] std::vector<ToolStep> create_redirect_record(
    const ArgumentString& params, const QString& domain_id,
    std::function<void(const QString& new_id)> created,
    const std::function<void(const std::vector<RedirectRecord>&)>& listed);

// Deletes the DNS record or the redirect with id `id`; an error stops the queue.
[[nodiscard]] ToolStep delete_dns_record(const QString& id);
[[nodiscard]] ToolStep delete_redirect_record(const QString& id);

}  // namespace domain_service
