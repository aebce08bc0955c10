/*
 * Turns the output of a tool run into the message and wiki links of an api_error by way of a fixed
 * table. read_api_error first asks the output whether it holds an error line; if so, it takes the
 * error text and the code and passes both to lookup_api_error, which walks the catalogue from the
 * top and fills the texts from the first row that fits. An error that no row knows keeps the
 * server's own text and links to the two pages without an anchor. Results go only into the
 * caller's object.
 */
#include "tarnwick/tool/api_error.h"

#include <array>

#include "common/endpoints.h"

namespace {

// One catalogue row. A null text or code matches anything; otherwise the whole text or code must
// be equal, case-sensitively. Rows are tried in order and the first match wins. A null anchor
// links to the page itself.
struct catalogue_row {
  // Compared as Latin-1, while message is decoded as UTF-8, so texts, codes and anchors have to
  // stay plain ASCII; only message may hold other characters.
  const char* text;
  // The same text can stand in several rows that differ by code: "order not ready" is listed with
  // 1010, 1004 and 1009, each leading to the section of its own request. With a code outside
  // these, that text matches no row.
  const char* code;
  const char* message;
  const char* doc_anchor;
  const char* manual_anchor;
};

// Anchors are written in the exact form the link needs, since with_anchor appends them without any
// encoding.
constexpr const char* auth_errors = "Authentication_Errors";
constexpr const char* sanity_errors = "Request_Errors_.2F_Sanity_Check_Errors";
constexpr const char* internal_error = "Internal error, please contact the support!";
constexpr const char* order_not_ready =
    "The order, which this domain belongs to, is not ready yet!";

// The messages keep the wording customers have always been shown, spelling included.
constexpr std::array<catalogue_row, 51> catalogue = {{
    // Login refused: decided on the code alone.
    {nullptr, "10031", "Authentication failed: Empty username!", auth_errors, "Login"},
    {nullptr, "10032", "Authentication failed: Empty password!", auth_errors, "Login"},
    {nullptr, "10033", "Authentication failed: Invalid user data, please check your data!",
     auth_errors, "Login"},
    {nullptr, "10034",
     "Authentication failed: IP address restriction, the remote address does not match!",
     auth_errors, "Login"},
    {nullptr, "10035",
     "Authentication failed: Error in user accounting settings, no main account specified! "
     "Please contact support.",
     auth_errors, "Login"},
    {nullptr, "10036", "Authentication failed: The responsible management account is locked!",
     auth_errors, "Login"},
    {nullptr, "10039", "Permission denied!", auth_errors, "Login"},
    // Sanity checks of request values.
    {"Wrong parameter format: redirect_record_location", "10011",
     "Wrong format for redirection address! It has to be a valid URL.", sanity_errors,
     "Edit_Domain-Redirects"},
    {"Wrong parameter format: redirect_location", "10011",
     "Wrong format for redirection address! It has to be a valid URL.", sanity_errors,
     "Edit_Domain-Redirects"},
    {"Wrong parameter format: redirect_robots", "10011",
     "Wrong format for robots tag! Items should be separated by comma.", sanity_errors,
     "Edit_Domain-Redirects"},
    {"Wrong parameter format: redirect_subdomain", "10011", "Wrong format for subdomain name!",
     sanity_errors, "Edit_Domain-Redirects"},
    {"Wrong parameter format: redirect_favicon", "10011",
     "Wrong format for favicon! It has to be a valid URL.", sanity_errors, "Edit_Domain-Redirects"},
    {"Wrong parameter format: dns_record_ttl", "10011",
     "Wrong format for TTL, only numbers are alowed!", sanity_errors, "Edit_DNS-Records"},
    {"Wrong parameter format: dns_record_prio", "10011",
     "Wrong format for record priority, only numbers are alowed!", sanity_errors,
     "Edit_DNS-Records"},
    {"Wrong parameter format: reverse_entry", "10011", "Wrong format for reverse entry!",
     sanity_errors, "Edit_DNS-Records"},
    // Creating DNS records.
    {"domain_id not given", nullptr, "Invalid domain!", "METHOD_ERRORS_6", "Create_DNS-Records"},
    {"dns_record_subdomain invalid", nullptr, "Invalid subdomain!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_type not given", nullptr, "DNS record type not set!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_type not valid", nullptr, "Invalid DNS record type!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_value not given", nullptr, "Target address is emty!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_value not valid", nullptr, "Invalid Target address!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_prio not given", nullptr, "Record priority not set!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_ttl not given or to low", nullptr, "TTL is emty or to low!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"domain not found", nullptr, "The domain was not found!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"order not ready", "1010", order_not_ready, "METHOD_ERRORS_6", "Create_DNS-Records"},
    {"domain not managed by customer", nullptr, "The domain can't be managed by you!",
     "METHOD_ERRORS_6", "Create_DNS-Records"},
    {"can not load domain data", nullptr, "Unable to load domain data!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record_type not possible in this order", nullptr,
     "The choosen record type is not possible for this domains order!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record limit reached", nullptr,
     "The record limit has been reached, you can't create new records!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    {"dns_record already exits", nullptr, "The DNS record already exits!", "METHOD_ERRORS_6",
     "Create_DNS-Records"},
    // Deleting DNS records.
    {"customer_id not given", "1001", internal_error, "METHOD_ERRORS_7", "Delete_DNS-Records"},
    {"dns_record_id not given", nullptr, "There is no DNS record given!", "METHOD_ERRORS_7",
     "Delete_DNS-Records"},
    {"dns_record not found", nullptr, "The DNS record was not found!", "METHOD_ERRORS_7",
     "Delete_DNS-Records"},
    {"order not ready", "1004", order_not_ready, "METHOD_ERRORS_7", "Delete_DNS-Records"},
    // Changing DNS records.
    {"nothing to do", "1001", "You send an empty request!", "METHOD_ERRORS_8",
     "Change_DNS-Records"},
    {"dns_record_id not valid", nullptr, "Invalid DNS record!", "METHOD_ERRORS_8",
     "Change_DNS-Records"},
    {"dns_record_type not accept dns_record_prio", nullptr,
     "The current DNS record type does not accept a priority value!", "METHOD_ERRORS_8",
     "Change_DNS-Records"},
    {"dns_record_ttl to low", nullptr, "The given TTL is to low! It should be at least 43200.",
     "METHOD_ERRORS_8", "Change_DNS-Records"},
    // Creating redirect records.
    {"redirect_record_type not given", nullptr, "The Rdirect record type is not given!",
     "METHOD_ERRORS_10", "Create_Redirect-Records"},
    {"redirect_record_location", nullptr, "The redirection address is empty!", "METHOD_ERRORS_10",
     "Create_Redirect-Records"},
    {"redirect_record_location not valid", nullptr, "Invalid redirection address!",
     "METHOD_ERRORS_10", "Create_Redirect-Records"},
    {"order not ready", "1009",
     "The domain order is not ready so you can't create redirect records yet!", "METHOD_ERRORS_10",
     "Create_Redirect-Records"},
    {"redirect is not available", nullptr, "The redirect feature is not available for this domain!",
     "METHOD_ERRORS_10", "Create_Redirect-Records"},
    {"headerredirect is not available", nullptr, "Headerredirect is not available in this order!",
     "METHOD_ERRORS_10", "Create_Redirect-Records"},
    {"frameredirect is not available", nullptr, "Frameredirect is not available in this order!",
     "METHOD_ERRORS_10", "Create_Redirect-Records"},
    {"redirect limit reached", nullptr,
     "The redirect limit has been reached, You can't create new records!", "METHOD_ERRORS_10",
     "Create_Redirect-Records"},
    {"redirect_record_wildcard is not available", nullptr,
     "Wildcard is not available for your order!", "METHOD_ERRORS_10", "Create_Redirect-Records"},
    {"redirect_record already exits", nullptr, "The redirect record already exits!",
     "METHOD_ERRORS_10", "Create_Redirect-Records"},
    // Deleting redirect records.
    {"redirect_record not found", nullptr, "The redirect record was not found!", "METHOD_ERRORS_11",
     "Delete_Redirect-Records"},
    {"redirect_record_id not given", nullptr, internal_error, "METHOD_ERRORS_11",
     "Delete_Redirect-Records"},
    // Anything the server calls an internal error.
    {"internal error", nullptr, internal_error, nullptr, nullptr},
}};
// Errors of the redirect change request ("METHOD_ERRORS_12", manual "Change_Redirect-Records")
// have no texts of their own yet; they fall to the default row.

bool matches(const char* expected, const QString& actual) {
  // Null has to be tested first, as it means no condition rather than an empty string. A row with
  // a null code therefore also fits a failure without a code line, where actual is empty, while a
  // row with "1004" does not.
  return expected == nullptr || actual == QLatin1String(expected);
}

QString with_anchor(const QString& page, const char* anchor) {
  // Without an anchor no '#' is added, so the internal error row links to the top of both pages.
  if (anchor == nullptr) return page;
  return page + u'#' + QLatin1String(anchor);
}

}  // namespace

QString api_doc_page() {
  // The path brings its own leading slash, so a wiki_base ending in one would give two in a row.
  // The address is put together anew on each call.
  return QString::fromStdString(endpoints().wiki_base) +
         QStringLiteral("/index.php/API_Documentation/en");
}

QString manual_page() {
  return QString::fromStdString(endpoints().wiki_base) +
         QStringLiteral("/index.php/Manual_Tarnwick/en");
}

void lookup_api_error(const QString& text, const QString& code, api_error& error) {
  // The array size has to equal the number of rows written. A larger size would leave rows at the
  // end with null text and code, which match any error and would give an empty message before the
  // fallback below is reached; a smaller one does not compile.
  for (const catalogue_row& row : catalogue) {
    // Both conditions have to hold. Text "order not ready" with code "1004" passes over the create
    // row, which wants "1010", and stops at the delete row with METHOD_ERRORS_7. The login rows
    // have no text, so code "10031" gives its message whatever the server wrote.
    if (!matches(row.text, text) || !matches(row.code, code)) continue;
    error.message = QString::fromUtf8(row.message);
    error.doc_link = with_anchor(api_doc_page(), row.doc_anchor);
    error.manual_link = with_anchor(manual_page(), row.manual_anchor);
    return;
  }
  // Reached when no row fits both values, for instance "order not ready" with code "1001". An
  // empty text gives an empty message here, so is_error, not message, tells whether there was a
  // failure.
  error.message = text;
  error.doc_link = api_doc_page();
  error.manual_link = manual_page();
}

void read_api_error(const OutputLines& output, api_error& error) {
  // The error line alone decides: a code line without one counts as no failure. The reason field
  // is left as it was on both paths.
  if (!output.has_error()) {
    error.message.clear();
    error.code.clear();
    error.doc_link.clear();
    error.is_error = false;
    return;
  }
  // Empty when the tool printed no code line; then only rows without a code can match.
  const QString code = output.value(labels::failure::code);
  // The value is cut at the first ": " only, so "error: Wrong parameter format: dns_record_ttl"
  // yields "Wrong parameter format: dns_record_ttl", the full text that the sanity rows compare
  // with.
  const QString text = output.value(labels::failure::error);  // the line has_error found
  lookup_api_error(text, code, error);
  // Kept even when no row matched, so the code is still at hand beside the server's raw text.
  error.code = code;
  error.is_error = true;
}
