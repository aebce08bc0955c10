/*
 * Writes the rules and labelled lines that the command handlers share, reading values straight
 * from the answer tree.
 */
#include "tarncli/commands/output_layout.h"

#include "tarncli/tool_output.h"
#include "tarncli/xmlrpc/xml_parse.h"

const std::string& long_rule() {
  static const std::string rule(160, '#');
  return rule;
}

const std::string& short_rule() {
  static const std::string rule(80, '#');
  return rule;
}

void write_status_line(const member& root) { write_field(labels::answer::status, root, CRLF); }

void write_field(const output_label& row, const member& node, std::string_view end) {
  write_line(row.start, node.value_of(row.member), end);
}

// The result refers into the tree, so `node` must outlive any loop over it.
const std::vector<member>& keyed_list(const member& node, std::string_view list_name) {
  return node.child_of(list_name).children();
}
