// Writes the files of an installation that must agree with the programs, from the programs' own
// tables rather than from second lists kept by hand:
//   generate endpoints OUTPUT                  endpoints.ini with the built-in defaults
//   generate completion TEMPLATE OUTPUT        bash completion: command names and their keys
//   generate manual TEMPLATE OUTPUT            tarncli's manual page source with its command list
// A template line that consists of a placeholder alone (@COMMAND_NAMES@, @COMMAND_KEYS@,
// @COMMANDS@) is replaced by the generated text; every other line is copied as it stands.

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "common/command_table.h"
#include "common/endpoints.h"
#include "tarncli/account_commands.h"
#include "tarncli/usage.h"

namespace {

std::string endpoints_ini() {
  const endpoint_settings defaults;
  std::ostringstream out;
  out << "; The provider's addresses for tarnwick and tarncli: the built-in defaults.\n"
         "; The programs read this file (beside them) unless the environment variable\n"
         "; TARNWICK_ENDPOINTS names another one. The package replaces it on every upgrade:\n"
         "; to point the programs at another provider, copy it, change the copy and set\n"
         "; TARNWICK_ENDPOINTS to the copy's path. Relative paths are taken from the folder\n"
         "; of the file that holds them. Comments stand on lines of their own.\n"
         "[endpoints]\n"
      << "; host of \"Livesystem\", \"Sandbox\" and \"Devel\"; host:port when not 443\n"
      << "live_host = " << defaults.live_host << "\n"
      << "sandbox_host = " << defaults.sandbox_host << "\n"
      << "devel_host = " << defaults.devel_host << "\n"
      << "; base address of the version file and the setup programs, ending with /\n"
      << "download_base = " << defaults.download_base << "\n"
      << "wiki_base = " << defaults.wiki_base << "\n"
      << "website = " << defaults.website << "\n"
      << "; PEM file with the Ed25519 public key that signs setup programs; without it every\n"
         "; update is refused\n"
      << ";update_signer_key = signer-pub.pem\n"
      << "; PEM bundle of roots trusted besides the system's store\n"
      << ";ca_file = extra-roots.pem\n";
  return out.str();
}

// bash: the command names as one word list.
std::string completion_names() {
  std::string names;
  for (const command_entry& entry : command_table())
    names.append(names.empty() ? "" : " ").append(entry.name);
  for (const account_command& command : account_command_list())
    names.append(" ").append(command.name);
  return std::string("  local commands=\"").append(names).append("\"\n");
}

// bash: one case branch per command that has keys. The password key is left out: completion should
// not lead anyone to put a password on the command line, where other users' tools can read it
// (check_login and check_auth read it from standard input instead).
std::string completion_keys() {
  std::string out;
  for (const command_entry& entry : command_table()) {
    std::string keys;
    for (std::string_view key : entry.keys)
      if (key != "pass") keys.append(keys.empty() ? "" : " ").append(key);
    if (keys.empty()) continue;
    out.append("    ").append(entry.name).append(") keys=\"").append(keys).append("\" ;;\n");
  }
  for (const account_command& command : account_command_list())
    if (!command.keys.empty())
      out.append("    ")
          .append(command.name)
          .append(") keys=\"")
          .append(command.keys)
          .append("\" ;;\n");
  return out;
}

// scdoc: the commands by area, each with its parameter keys.
std::string manual_commands() {
  std::string out;
  for (const command_group& group : command_groups()) {
    out.append("## ").append(group.area).append("\n\n");
    for (const command_entry* entry : group.commands) {
      out.append("*").append(entry->name).append("*\n");
      if (entry->keys.empty()) {
        out.append("\tno parameter keys\n\n");
        continue;
      }
      std::string keys;
      for (std::string_view key : entry->keys) keys.append(keys.empty() ? "" : ", ").append(key);
      out.append("\t").append(keys).append("\n\n");
    }
  }
  return out;
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::cerr << "generate: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

bool fill_template(const std::string& template_path, const std::string& output_path,
                   const std::map<std::string, std::function<std::string()>>& placeholders) {
  std::ifstream in(template_path, std::ios::binary);
  if (!in) {
    std::cerr << "generate: cannot read " << template_path << "\n";
    return false;
  }
  std::string text;
  for (std::string line; std::getline(in, line);) {
    const auto found = placeholders.find(line);
    text.append(found != placeholders.end() ? found->second() : line + "\n");
  }
  return write_file(output_path, text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  bool ok = false;
  if (mode == "endpoints" && argc == 3)
    ok = write_file(argv[2], endpoints_ini());
  else if (mode == "completion" && argc == 4)
    ok =
        fill_template(argv[2], argv[3],
                      {{"@COMMAND_NAMES@", completion_names}, {"@COMMAND_KEYS@", completion_keys}});
  else if (mode == "manual" && argc == 4)
    ok = fill_template(argv[2], argv[3], {{"@COMMANDS@", manual_commands}});
  else
    std::cerr << "usage: generate endpoints OUTPUT | completion TEMPLATE OUTPUT | manual TEMPLATE "
                 "OUTPUT\n";
  return ok ? 0 : 1;
}
