#include "common/output_labels.h"

#include <algorithm>

namespace {

// The lines that show no member: failure lines and the key lines that open a list entry.
constexpr std::array key_rows{
    labels::failure::error,       labels::failure::code,         labels::server_list::order_id,
    labels::os_images::os_id,     labels::domain_list::order_id, labels::dns_records::id,
    labels::redirect_records::id, labels::tickets::number,       labels::queues::id};

template <std::size_t N>
constexpr bool all_well_formed(const std::array<output_label, N>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const output_label& row) {
    return well_formed(row) && !row.member.empty();
  });
}

// Every row a writer prints as a list of fields shows a member; the key and failure lines are
// checked on their own.
static_assert(all_well_formed(labels::server_list::fields));
static_assert(all_well_formed(labels::server_details::fields));
static_assert(all_well_formed(labels::ip_reverse::fields));
static_assert(all_well_formed(labels::ipv6_reverse::fields));
static_assert(all_well_formed(labels::ipv6_main::fields));
static_assert(all_well_formed(labels::os_images::fields));
static_assert(all_well_formed(labels::domain_list::fields));
static_assert(all_well_formed(labels::domain_details::fields));
static_assert(all_well_formed(labels::dns_records::fields));
static_assert(all_well_formed(labels::redirect_records::fields));
static_assert(all_well_formed(labels::tickets::fields));
static_assert(all_well_formed(std::array{
    labels::answer::status, labels::server_status::message, labels::server_status::code,
    labels::domain_details::redirect_types, labels::domain_details::frameredirect,
    labels::domain_details::headerredirect, labels::domain_details::dns_types,
    labels::domain_details::dns_record_max, labels::domain_details::dns_record_used,
    labels::domain_details::dns_record_free, labels::dns_created::id, labels::redirect_created::id,
    labels::queues::caption, labels::ticket_created::number}));
static_assert(std::all_of(std::begin(key_rows), std::end(key_rows), [](const output_label& row) {
  return well_formed(row) && row.member.empty();
}));

}  // namespace
