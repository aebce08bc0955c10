// Handlers of the server commands that change a server or fetch material for a change: main IPv6
// address and its reverse entry, traffic graph image, hard reset, rescue system, OS images and
// automatic re-installation.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/base64.h"
#include "common/unique_fd.h"
#include "tarncli/commands/api_call.h"
#include "tarncli/commands/command_handlers.h"
#include "tarncli/commands/output_layout.h"
#include "tarncli/tool_failure.h"
#include "tarncli/tool_output.h"

namespace {

// Replaces the content of `path` with `bytes`: a new file, or an existing one emptied first; either
// gets mode 0600 (the image is the customer's). A symbolic link is refused, not followed, so the
// image cannot be sent to a file that the link's owner chose; so is anything but a regular file (a
// FIFO would block the run, a device would swallow the image), checked before opening, so that
// no device is opened for writing, and again on what was opened.
void write_graph_file(const std::string& path, const std::string& bytes) {
  const auto refuse = [&path](const char* reason) {
    throw tool_failure("file error", "cannot create \"" + path + "\": " + reason);
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    refuse("not a regular file");
  unique_fd file(::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!file.valid()) refuse(std::strerror(errno));
  if (::fstat(file.get(), &st) != 0) refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) refuse("not a regular file");
  if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) refuse(std::strerror(errno));
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(file.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // A short write (disk full, quota) must not pass for a complete image.
    if (n <= 0)
      throw tool_failure("file error", "cannot write \"" + path + "\": " + std::strerror(errno));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(file.release()) != 0)
    throw tool_failure("file error", "cannot write \"" + path + "\": " + std::strerror(errno));
}

}  // namespace

bool server_ipv6addr_set_main(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_fields(labels::ipv6_main::fields, *root);
  write_line(LF);
  return true;
}

bool server_ipv6addr_set_reverse(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_fields(labels::ipv6_reverse::fields, *root);
  write_line(LF);
  return true;
}

// The status line is the whole text output; the image goes into `output_file` only after an
// answer without fault, so a fault leaves an earlier image as it was.
bool server_get_traffic_graph(const command_call& call) {
  const std::string& output_file = call.output_path;
  // The image is written in the JSON form as well, before the answer's document.
  const auto write_image = [&output_file](const member& answer) {
    write_graph_file(output_file, decode_base64(answer.value_of("traffic_graph")));
  };
  std::optional<member> root = call_api(call, write_image);
  if (!root) return false;
  write_status_line(*root);
  write_image(*root);
  return true;
}

bool server_reset(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line(LF);
  return true;
}

bool server_rescue_activate(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  return true;
}

bool server_get_possible_os_images(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  write_line("possible os images");
  write_line(long_rule());
  for (const member& entry : keyed_list(*root, "os_images_asoc_array")) {
    write_line(labels::os_images::os_id.start, entry.name(), LF);
    write_fields(labels::os_images::fields, entry);
    write_line(LF + short_rule());
  }
  return true;
}

bool server_autoreinstall(const command_call& call) {
  std::optional<member> root = call_api(call);
  if (!root) return false;
  write_status_line(*root);
  return true;
}
