/*
 * Builds the command table at compile time from the command list and answers lookups by name or
 * number, next to a second table that explains the parameter keys. The list is expanded twice:
 * first into one key array per command number, then into the rows that refer to those arrays.
 * Lookups are linear searches that return pointers into constant static data, or null when nothing
 * matches. Whether a command reads or changes comes from the mark of its row. Mistyped names are
 * compared with the same table by edit distance.
 */
#include "common/command_table.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "common/command_kind.h"
#include "common/command_list.h"

namespace {

// The keys of each row, each list an array of its own so that the table can view it.
template <int number>
struct row_keys;

// The temporary initializer_list serves only to count the keys at compile time, so the array
// length follows the list: three for check_login, zero for a row without keys. Being static, the
// arrays live as long as the program, as the table's views of them need. Two rows with the same
// number would define one specialization twice and fail to compile.
#define TARN_ROW_KEYS(number, name, handler, mark, summary, layout, answer, ...)             \
  template <>                                                                                \
  struct row_keys<number> {                                                                  \
    static constexpr std::array<std::string_view,                                            \
                                std::initializer_list<std::string_view>{__VA_ARGS__}.size()> \
        keys{__VA_ARGS__};                                                                   \
  };
// Has to come before the table, whose rows name row_keys<number>::keys; the primary template has
// no definition to fall back on.
TARN_COMMANDS(TARN_ROW_KEYS)
#undef TARN_ROW_KEYS

#define TARN_ROW(number, name, handler, mark, summary, layout, answer, ...) \
  command_entry{number, name, row_keys<number>::keys, command_mark::mark, summary, layout, answer},
constexpr command_entry table[] = {TARN_COMMANDS(TARN_ROW)};
#undef TARN_ROW

// Fixed values of single keys, as lists that the rows of the key table refer to. The same values
// also stand as text in those rows, so a change belongs in both places.
constexpr std::string_view graph_modes[] = {"0", "1", "2", "3"};
constexpr std::string_view graph_languages[] = {"de", "en"};
constexpr std::string_view true_false[] = {"true", "false"};
constexpr std::string_view ticket_states[] = {"1", "2", "3"};
constexpr std::string_view server_names[] = {"Livesystem", "Sandbox", "Devel"};
constexpr std::string_view dns_types[] = {
    "A",  "AAAA",  "AFSDB", "CERT", "CNAME", "DNSKEY", "DS",  "HINFO", "KEY", "LOC",
    "MX", "NAPTR", "NSEC",  "RP",   "RRSIG", "SPF",    "SRV", "SSHFP", "TXT"};
constexpr std::string_view redirect_types[] = {"Frameredirect", "Headerredirect"};
constexpr std::string_view status_codes[] = {"301", "302", "303", "307", "308"};

// What each key means, once for every command that takes it.
// clang-format off
constexpr key_help keys[] = {
    {"serv", "the API server entry to log in to", "Livesystem, Sandbox or Devel", "Sandbox", true, true, server_names},
    {"name", "the customer's API login name", "", "demo", true, true, {}},
    {"pass", "the API password; leave the key out and pass it on standard input instead", "", "", true, true, {}},
    {"ticket_limit", "how many of the newest tickets to list", "a number; empty lists all", "20", false, true, {}},
    {"ticket_status", "list only tickets in this state", "1 (new), 2 (closed), 3 (in process); empty lists all", "1", false, true, ticket_states},
    {"ticket_queue", "the queue id, as support.get_possible_queues lists it", "", "1", true, true, {}},
    {"ticket_subject", "the ticket's subject line", "", "Disk check", true, true, {}},
    {"ticket_content", "the ticket's text", "", "Please check the disks.", true, true, {}},
    {"srv_id", "the server id, as server.list_servers lists it", "", "4711", true, true, {}},
    {"ipv6_address", "one of the server's IPv6 addresses", "", "2001:db8::1", true, true, {}},
    {"reverse_entry", "the host name the address resolves back to", "", "host.example.com", true, true, {}},
    {"graph_mode", "the period of the traffic graph", "0 (day), 1 (week), 2 (month), 3 (year); empty is the day", "1", false, false, graph_modes},
    {"graph_language", "the language of the graph's labels", "de or en; empty is the API's own", "en", false, false, graph_languages},
    {"ip_address", "one of the server's IPv4 addresses", "", "192.0.2.10", true, true, {}},
    {"srv_perform_reset", "whether the server is reset at once to start it", "true or false", "false", true, true, true_false},
    {"srv_os_id", "the image id, as server.get_possible_os_images lists it (OS ID)", "", "12", true, true, {}},
    {"order_id", "the domain order id, as domain.get_domain_orders lists it", "", "5001", true, true, {}},
    {"domain_id", "the domain id, as domain.get_domain_orders lists it", "", "7001", true, true, {}},
    {"dns_record_subdomain", "the name below the domain; empty for the domain itself", "", "www", false, true, {}},
    {"dns_record_type", "the record type", "A, AAAA, AFSDB, CERT, CNAME, DNSKEY, DS, HINFO, KEY, LOC, MX, NAPTR, NSEC, RP, RRSIG, SPF, SRV, SSHFP, TXT", "A", true, true, dns_types},
    {"dns_record_value", "the record's content (an address, a host name, a text)", "", "192.0.2.10", true, true, {}},
    {"dns_record_prio", "the priority; MX and SRV records only", "a number; empty for other types", "", false, true, {}},
    {"dns_record_ttl", "the time to live in seconds", "a number of at least 43200", "86400", true, true, {}},
    {"dns_record_id", "the record id, as domain.dns_get_active_records lists it", "", "9001", true, true, {}},
    {"redirect_record_type", "the kind of redirect", "Frameredirect or Headerredirect", "Headerredirect", true, true, redirect_types},
    {"redirect_record_subdomain", "the name below the domain that redirects", "", "www", true, true, {}},
    {"redirect_record_location", "the address visitors are sent to", "", "https://example.com/", true, true, {}},
    {"redirect_record_status_code", "the HTTP status code; header redirects only", "301, 302, 303, 307 or 308; empty for frame redirects", "301", false, true, status_codes},
    {"redirect_record_title", "the page title; frame redirects only", "", "", false, true, {}},
    {"redirect_record_description", "the meta description; frame redirects only", "", "", false, true, {}},
    {"redirect_record_author", "the meta author; frame redirects only", "", "", false, true, {}},
    {"redirect_record_keywords", "the meta keywords; frame redirects only", "", "", false, true, {}},
    {"redirect_record_robots", "the robots meta tag; frame redirects only", "words separated by commas (index, noindex, follow, nofollow, ...)", "", false, true, {}},
    {"redirect_record_favicon", "the address of the page's icon; frame redirects only", "a URL", "", false, true, {}},
    {"redirect_record_id", "the redirect id, as domain.redirect_get_active_records lists it", "", "8001", true, true, {}},
};
// clang-format on

// Edit distance with swaps of neighbours (optimal string alignment).
std::size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. The whole
  // table is kept, not just the previous row, because a swap looks two rows back.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty prefix the distance is the length of the other one: deletions only here,
  // insertions only in the next loop.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours in reversed order cost one edit instead of two replacements, so
      // "check_lgoin" is 1 away from "check_login". The tests on i and j keep the indexes i - 2
      // and j - 2 from wrapping below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::span<const command_entry> command_table() { return table; }

// The comparison is exact, case included. The pointer stays valid for the whole run.
const command_entry* find_command(std::string_view name) {
  for (const command_entry& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

// Searches the number field instead of using it as an index, so the result does not depend on the
// order of the rows or on gaps between numbers.
const command_entry* command_by_number(int number) {
  for (const command_entry& entry : table)
    if (entry.number == number) return &entry;
  return nullptr;
}

bool command_is_read(const command_entry& entry) { return entry.mark == command_mark::read; }

// An unknown number gives false and so counts as a change.
bool command_is_read(int number) {
  const command_entry* entry = command_by_number(number);
  return entry != nullptr && command_is_read(*entry);
}

// A read may be sent again and a change may not, so an unknown name has to end up false.
bool command_is_read(std::string_view command_name) {
  if (const command_entry* entry = find_command(command_name)) return command_is_read(*entry);
  // The calls of the login check, which are no commands of the table, read only.
  return command_name == "debug.get_api_version" || command_name == "debug.check_auth";
}

// The dot decides: API methods are written like server.reset, while update_client,
// check_client_version, check_login and check_auth have none.
bool is_api_command(const command_entry& entry) {
  return entry.name.find('.') != std::string_view::npos;
}

const key_help* find_key_help(std::string_view key) {
  for (const key_help& help : keys)
    if (help.key == key) return &help;
  return nullptr;
}

std::span<const key_help> key_table() { return keys; }

// Suggests up to three names, nearest first. The returned views point at the text of the table or
// of more_names, so the latter's text must outlive the result. A name that stands in both can
// appear twice.
std::vector<std::string_view> closest_command_names(std::string_view typed,
                                                    std::span<const std::string_view> more_names) {
  // Longer than any name by far: nothing is close, and the distance table stays small.
  constexpr std::size_t longest_compared = 128;
  if (typed.empty() || typed.size() > longest_compared) return {};
  struct near_name {
    std::size_t distance;
    std::string_view name;
  };
  std::vector<near_name> near;
  // The second condition matters for short names: one of 4 letters allows one edit (3 < 4) but not
  // two (6 < 4 fails), and one of up to 3 letters must match exactly. From 10 letters on, the
  // limit of three edits alone decides (9 < 10).
  const auto compare = [&near, typed](std::string_view name) {
    const std::size_t distance = edit_distance(typed, name);
    // A likely typing error: a few edits, and fewer than a third of the name's letters.
    if (distance <= 3 && distance * 3 < name.size()) near.push_back({distance, name});
  };
  for (const command_entry& entry : table) compare(entry.name);
  for (const std::string_view name : more_names) compare(name);
  // The stable sort keeps names at equal distance in table order, with those of more_names behind
  // them.
  std::stable_sort(near.begin(), near.end(),
                   [](const near_name& a, const near_name& b) { return a.distance < b.distance; });
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < near.size() && i < 3; ++i) names.push_back(near[i].name);
  return names;
}
