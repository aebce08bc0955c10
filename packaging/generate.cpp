// Writes the files of an installation that must agree with the programs, from the programs' own
// tables rather than from second lists kept by hand:
//   generate endpoints OUTPUT                  endpoints.ini with the built-in defaults
//   generate completion TEMPLATE OUTPUT        bash, zsh or fish completion: command names, their
//                                              keys and the keys' fixed values
//   generate manual TEMPLATE OUTPUT            tarncli's manual page source with its command list
// A template line that consists of a placeholder alone (@COMMAND_NAMES@, @COMMAND_KEYS@,
// @COMMANDS@) is replaced by the generated text; every other line is copied as it stands.

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The keys a command's completion offers: the password key is left out, as in bash.
std::vector<std::string_view> offered_keys(const command_entry& entry) {
  std::vector<std::string_view> keys;
  for (std::string_view key : entry.keys)
    if (key != "pass") keys.push_back(key);
  return keys;
}

// The fixed values of every key that has them, the options' own included.
std::vector<std::pair<std::string_view, std::vector<std::string_view>>> fixed_values() {
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> out;
  for (const key_help& help : key_table())
    if (!help.choices.empty())
      out.emplace_back(help.key,
                       std::vector<std::string_view>(help.choices.begin(), help.choices.end()));
  out.emplace_back("output", std::vector<std::string_view>{"json", "text"});
  out.emplace_back("debug", std::vector<std::string_view>{"1"});
  return out;
}

// `text` in single quotes for a shell; an apostrophe in it is closed, escaped and reopened.
std::string single_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// fish: `text` in single quotes, an apostrophe or backslash escaped.
std::string fish_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string joined_words(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::string_view w : words) out.append(out.empty() ? "" : " ").append(w);
  return out;
}

// zsh: "name:what it does" per command.
std::string zsh_commands() {
  std::string out;
  for (const command_entry& entry : command_table()) {
    std::string item(entry.name);
    // A colon separates the name from its description; the names hold none.
    item.append(":").append(entry.summary);
    out.append("    ").append(single_quoted(item)).append("\n");
  }
  return out;
}

std::string zsh_command_keys() {
  std::string out;
  for (const command_entry& entry : command_table()) {
    const std::vector<std::string_view> keys = offered_keys(entry);
    if (keys.empty()) continue;
    out.append("    ")
        .append(entry.name)
        .append(") reply=(")
        .append(joined_words(keys))
        .append(") ;;\n");
  }
  return out;
}

std::string zsh_key_values() {
  std::string out;
  for (const auto& [key, values] : fixed_values())
    out.append("    ")
        .append(key)
        .append(") reply=(")
        .append(joined_words(values))
        .append(") ;;\n");
  return out;
}

// fish: a function that lists "name<TAB>what it does" per command.
std::string fish_commands() {
  std::string out = "function __tarncli_commands\n";
  for (const command_entry& entry : command_table())
    out.append("    printf '%s\\t%s\\n' ")
        .append(fish_quoted(entry.name))
        .append(" ")
        .append(fish_quoted(entry.summary))
        .append("\n");
  return out + "end\n";
}

std::string fish_command_keys() {
  std::string out;
  for (const command_entry& entry : command_table()) {
    const std::vector<std::string_view> keys = offered_keys(entry);
    if (keys.empty()) continue;
    out.append("        case ").append(entry.name).append("\n            printf '%s\\n' ");
    out.append(joined_words(keys)).append("\n");
  }
  return out;
}

std::string fish_key_values() {
  std::string out;
  for (const auto& [key, values] : fixed_values())
    out.append("        case ")
        .append(key)
        .append("\n            printf '%s\\n' ")
        .append(joined_words(values))
        .append("\n");
  return out;
}

// bash: one case branch per key with fixed values.
std::string completion_values() {
  std::string out;
  for (const auto& [key, values] : fixed_values())
    out.append("    ")
        .append(key)
        .append(") values=\"")
        .append(joined_words(values))
        .append("\" ;;\n");
  return out;
}

// scdoc: the commands by area, each with what it does and its parameter keys with their meaning.
std::string manual_commands() {
  std::string out;
  for (const command_group& group : command_groups()) {
    out.append("## ").append(group.area).append("\n\n");
    for (const command_entry* entry : group.commands) {
      out.append("*").append(entry->name).append("*\n");
      out.append("\t").append(entry->summary).append("\n\n");
      if (entry->keys.empty()) {
        out.append("\tno parameter keys\n\n");
        continue;
      }
      std::string keys;
      for (std::string_view key : entry->keys) keys.append(keys.empty() ? "" : ", ").append(key);
      out.append("\t").append(keys).append("\n\n");
      for (std::string_view key : entry->keys) {
        const key_help* help = find_key_help(key);
        if (!help) continue;
        out.append("\t- _").append(key).append("_ (").append(help->required ? "required"
                                                                            : "optional");
        out.append("): ").append(help->meaning);
        if (!help->values.empty()) out.append("; ").append(help->values);
        out.append("\n");
      }
      out.append("\n");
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
    ok = fill_template(argv[2], argv[3],
                       {{"@COMMAND_NAMES@", completion_names},
                        {"@COMMAND_KEYS@", completion_keys},
                        {"@KEY_VALUES@", completion_values},
                        {"@ZSH_COMMANDS@", zsh_commands},
                        {"@ZSH_COMMAND_KEYS@", zsh_command_keys},
                        {"@ZSH_KEY_VALUES@", zsh_key_values},
                        {"@FISH_COMMANDS@", fish_commands},
                        {"@FISH_COMMAND_KEYS@", fish_command_keys},
                        {"@FISH_KEY_VALUES@", fish_key_values}});
  else if (mode == "manual" && argc == 4)
    ok = fill_template(argv[2], argv[3], {{"@COMMANDS@", manual_commands}});
  else
    std::cerr << "usage: generate endpoints OUTPUT | completion TEMPLATE OUTPUT | manual TEMPLATE "
                 "OUTPUT\n";
  return ok ? 0 : 1;
}
