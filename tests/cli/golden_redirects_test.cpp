// The redirect record commands, byte for byte.

#include <gtest/gtest.h>

#include "cli/golden_run.h"

namespace {

using namespace answer;

// What a redirect creation sends: all eleven parameters, in this order (robots before favicon),
// each also when empty.
param_list create_sent(const std::vector<std::string>& values) {
  // Position is the only link between a name here and a value in the caller's list, so the two
  // orders must change together. The comparison in run_golden_cases is between ordered lists, so
  // swapping two names here fails the create cases even when the same pairs are sent. For example,
  // a list starting "9001", "headerredirect", "old" becomes domain_id=9001,
  // redirect_record_type=headerredirect, redirect_record_subdomain=old, and an empty string
  // further on still yields a pair with an empty value.
  static const char* const keys[] = {"domain_id",
                                     "redirect_record_type",
                                     "redirect_record_subdomain",
                                     "redirect_record_location",
                                     "redirect_record_status_code",
                                     "redirect_record_title",
                                     "redirect_record_description",
                                     "redirect_record_author",
                                     "redirect_record_keywords",
                                     "redirect_record_robots",
                                     "redirect_record_favicon"};
  param_list sent;
  // The loop runs over the names, not the values. A list that is too short makes at() throw
  // std::out_of_range, and because the calls are made while the table below is being initialised,
  // that ends the program before a test runs. A list that is too long is cut silently: a twelfth
  // value would be dropped, so count the values when adding a row.
  for (std::size_t i = 0; i < std::size(keys); ++i) sent.push_back({keys[i], values.at(i)});
  return sent;
}

// Each row pairs an input with the exact output and the exact parameter list. rows() adds CR LF to
// every text, so "status: 100\r\n" stands for the status line plus an empty line. In the first row
// CR and LF in the description each become one blank, hence the two blanks in "Line one  line
// two". The repeated id 80001 must give a block of its own, and absent members keep their label
// with nothing after it. Numbers may arrive as i4 or as string: 80003 and "80004" print in the
// same form.
const std::vector<golden_case> redirect_cases = {
    {.what = "redirect records: no LF around id line and rule, duplicate key, missing members",
     .command = "domain.redirect_get_active_records",
     .params = "'domain_id'=>'9001';",
     .answer = document(
         {str("status", "100"),
          structure(
              "redirect_records",
              {structure("80001", {str("redirect_record_type", "frameredirect"),
                                   str("redirect_record_status_code", ""),
                                   str("redirect_record_name", "shop"),
                                   str("redirect_record_location", "https://shop.example/?a=1&b=2"),
                                   str("redirect_record_title", "Our <shop>"),
                                   str("redirect_record_description", "Line one\r\nline two"),
                                   str("redirect_record_author", "Team"),
                                   str("redirect_record_keywords", "shop, sale"),
                                   str("redirect_record_robots", "index, follow"),
                                   str("redirect_record_favicon", "https://shop.example/f.ico")}),
               structure("80002", {str("redirect_record_type", "headerredirect"),
                                   i4("redirect_record_status_code", 301),
                                   str("redirect_record_name", "old"),
                                   str("redirect_record_location", "https://new.example/")}),
               structure("80001", {})})}),
     .expected = rows({"status: 100\r\n",
                       "active redirect records",
                       rule160,
                       "redirect record id: 80001",
                       "  type       : frameredirect",
                       "  status code: ",
                       "  name       : shop",
                       "  location   : https://shop.example/?a=1&b=2",
                       "  title      : Our <shop>",
                       "  description: Line one  line two",
                       "  author     : Team",
                       "  keywords   : shop, sale",
                       "  robots     : index, follow",
                       "  favicon    : https://shop.example/f.ico",
                       rule80,
                       "redirect record id: 80002",
                       "  type       : headerredirect",
                       "  status code: 301",
                       "  name       : old",
                       "  location   : https://new.example/",
                       "  title      : ",
                       "  description: ",
                       "  author     : ",
                       "  keywords   : ",
                       "  robots     : ",
                       "  favicon    : ",
                       rule80,
                       "redirect record id: 80001",
                       "  type       : ",
                       "  status code: ",
                       "  name       : ",
                       "  location   : ",
                       "  title      : ",
                       "  description: ",
                       "  author     : ",
                       "  keywords   : ",
                       "  robots     : ",
                       "  favicon    : ",
                       rule80}),
     .sent = {{"domain_id", "9001"}}},
    {.what = "redirect records: none",
     .command = "domain.redirect_get_active_records",
     .params = "'domain_id'=>'9002';",
     .answer = document({str("status", "100")}),
     .expected = rows({"status: 100\r\n", "active redirect records", rule160}),
     .sent = {{"domain_id", "9002"}}},
    {.what = "redirect create: robots before favicon, id line with nothing after it",
     .command = "domain.redirect_create_record",
     .params = "'redirect_record_favicon'=>'https://shop.example/f.ico';"
               "'redirect_record_robots'=>'noindex';'domain_id'=>'9001';"
               "'redirect_record_type'=>'frameredirect';'redirect_record_subdomain'=>'shop';"
               "'redirect_record_location'=>'https://shop.example/';"
               "'redirect_record_status_code'=>'';'redirect_record_title'=>'Shop & more';"
               "'redirect_record_description'=>'Our shop';'redirect_record_author'=>'Team';"
               "'redirect_record_keywords'=>'shop';",
     .answer = document({str("status", "100"), i4("redirect_record_id", 80003)}),
     .expected = rows({"status: 100\r\n", "redirect record id: 80003"}),
     .sent =
         create_sent({"9001", "frameredirect", "shop", "https://shop.example/", "", "Shop & more",
                      "Our shop", "Team", "shop", "noindex", "https://shop.example/f.ico"})},
    {.what = "redirect create: a header redirect still sends all eleven parameters",
     .command = "domain.redirect_create_record",
     .params =
         "'domain_id'=>'9001';'redirect_record_type'=>'headerredirect';"
         "'redirect_record_subdomain'=>'old';'redirect_record_location'=>'https://new.example/';"
         "'redirect_record_status_code'=>'301';",
     .answer = document({str("status", "100"), str("redirect_record_id", "80004")}),
     .expected = rows({"status: 100\r\n", "redirect record id: 80004"}),
     .sent = create_sent(
         {"9001", "headerredirect", "old", "https://new.example/", "301", "", "", "", "", "", ""})},
    {.what = "redirect create: a fault writes the fault lines only",
     .command = "domain.redirect_create_record",
     .params = "'domain_id'=>'9001';",
     .answer = fault(1009, "Domain order not ready"),
     .expected = fault_lines("1009", "Domain order not ready"),
     .sent = create_sent({"9001", "", "", "", "", "", "", "", "", "", ""})},
    {.what = "redirect update: favicon before robots; type and subdomain are not sent",
     .command = "domain.redirect_update_record",
     .params =
         "'redirect_record_id'=>'80001';'redirect_record_type'=>'headerredirect';"
         "'redirect_record_subdomain'=>'new';'redirect_record_location'=>'https://shop.example/2';"
         "'redirect_record_status_code'=>'';'redirect_record_title'=>'T';"
         "'redirect_record_description'=>'D';'redirect_record_author'=>'A';"
         "'redirect_record_keywords'=>'K';'redirect_record_robots'=>'none';"
         "'redirect_record_favicon'=>'https://shop.example/g.ico';",
     .answer = document({str("status", "100")}),
     .expected = rows({"status: 100\r\n"}),
     .sent = {{"redirect_record_id", "80001"},
              {"redirect_record_location", "https://shop.example/2"},
              {"redirect_record_status_code", ""},
              {"redirect_record_title", "T"},
              {"redirect_record_description", "D"},
              {"redirect_record_author", "A"},
              {"redirect_record_keywords", "K"},
              {"redirect_record_favicon", "https://shop.example/g.ico"},
              {"redirect_record_robots", "none"}}},
    {.what = "redirect delete: status line only",
     .command = "domain.redirect_delete_record",
     .params = "'redirect_record_id'=>'80001';",
     .answer = document({str("status", "100")}),
     .expected = rows({"status: 100\r\n"}),
     .sent = {{"redirect_record_id", "80001"}}},
};

// The table is built during static initialisation, before this body runs. It can use rule160 and
// rule80 because the header defines them ahead of it in this source file. A new redirect case
// needs only a new row, with its fields in the order golden_case declares them, since designated
// initialisers must follow that order.
TEST(golden_redirects, redirect_commands) {
  // One tool serves the whole table, so the sandbox and the settings file are set up once. Rows
  // stay independent all the same, because run_golden_cases resets the sandbox before each of
  // them: the second row's answer without records can't be mixed up with the first row's three
  // blocks, though both use the same command.
  golden_tool tool;
  // The checks inside are non-fatal, so a failing row doesn't hide the ones after it, and the
  // row's what text is attached to each failure. Keep these texts distinct, or a failure can't be
  // traced to its row.
  run_golden_cases(tool, redirect_cases);
}

}  // namespace
