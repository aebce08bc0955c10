/*
 * Loads and changes the data of a server and keeps the results: contracts_ holds the list of
 * contracts, state_ what was read for one server. Most methods return steps for a queue, and the
 * functions in those steps write through this, so the service has to outlive them. In server_load
 * the details come first, because later steps take addresses and names from them. The actions
 * share that state: a new IPv6 address is written back to it, and reverse entry and rescue
 * requests read from it.
 */
#include "tarnwick/services/server_service.h"

#include <algorithm>
#include <utility>

#include "common/command_table.h"

namespace {

// The step's parameters: the server alone.
void add_server(ArgumentString& params, const QString& server_id) {
  params.add(u"srv_id", server_id);
}

std::function<void(ArgumentString&, ArgumentString&)> server_only(const QString& server_id) {
  return [server_id](ArgumentString& params, ArgumentString&) { add_server(params, server_id); };
}

// One action with the server and further pairs; an error stops the queue.
ToolStep server_action(int command, const ArgumentString& params) {
  return {.command = command, .make = send_pairs(params.text()), .stop_on_error = true};
}

}  // namespace

// The contracts stay. Steps that are still queued will write into the emptied state.
void ServerService::forget_server() { state_ = {}; }

void ServerService::sort_contracts(
    const std::function<bool(const ServerContract&, const ServerContract&)>& before) {
  // Contracts that compare equal keep their order, so sorting by name and then by status leaves
  // each status group sorted by name. The list is rearranged in place, so an index taken earlier
  // may point to another contract.
  std::stable_sort(contracts_.begin(), contracts_.end(), before);
}

ServerService::ServerState ServerService::server_state() const { return state_; }

// Replaces the whole state, including anything that steps have read since the copy from
// server_state was taken.
void ServerService::put_back(ServerState state) { state_ = std::move(state); }

void ServerService::set_rescue_reset(bool reset) {
  // Kept as text because activate_rescue_system sends it as it stands.
  state_.rescue.perform_reset = reset ? QStringLiteral("true") : QStringLiteral("false");
}

// server.list_servers prints one block per contract (see ServerContract).
ToolStep ServerService::contract_list(const std::function<void()>& changed) {
  // A successful run calls changed twice, first with the contracts emptied and then with the new
  // ones; after a failure only the first call has happened.
  return {.command = command_number::server_list_servers,
          .begin =
              [this, changed] {
                contracts_.clear();
                if (changed) changed();
              },
          .show_error = false,
          .read =
              [this, changed](const OutputLines& output) {
                contracts_ = read_records(output, server_contract_fields);
                if (changed) changed();
              }};
}

std::vector<ToolStep> ServerService::server_load(const QString& server_id,
                                                 const std::array<QString, 4>& graph_paths) {
  std::vector<ToolStep> steps;
  // What follows needs only the details: it is sent at once and runs side by side.
  steps.push_back({.command = command_number::server_get_details,
                   .make = server_only(server_id),
                   .percent = 0,
                   .progress = QStringLiteral("Loading server data"),
                   .read = [this](const OutputLines& output) {
                     for (const RecordField<ServerDetails>& f : server_details_fields)
                       state_.details.*(f.field) = output.value(f.label);
                     state_.details_loaded = true;
                   }});

  // The reverse entry of the IPv6 address, when the server has one; quietly empty otherwise.
  steps.push_back({.command = command_number::server_ipv6addr_get_reverse,
                   .begin =
                       [this] {
                         // Copied when the step begins, because the details are not loaded yet
                         // while the steps are being built. The runs condition tests this copy, so
                         // a server without an IPv6 address gets no request and its reverse entry
                         // stays empty.
                         state_.ipv6 = {state_.details.main_ipv6, state_.details.ipv6_gateway, {}};
                       },
                   .runs = [this] { return !state_.ipv6.address.isEmpty(); },
                   .make =
                       [this, server_id](ArgumentString& params, ArgumentString&) {
                         // These pairs are also made at run time: send_pairs would fix the address
                         // as it was when the step was built.
                         add_server(params, server_id);
                         params.add(u"ipv6_address", state_.ipv6.address);
                       },
                   .percent = 15,
                   .progress = QStringLiteral("Loading IPv6 data"),
                   .together = true,
                   .show_error = false,
                   .read =
                       [this](const OutputLines& output) {
                         state_.ipv6.reverse_entry =
                             output.value(labels::ipv6_reverse::reverse_entry);
                       }});

  // The four traffic graphs; the tool writes each graph file only when its call succeeds.
  for (std::size_t mode = 0; mode < graph_paths.size(); ++mode) {
    const QString& file = graph_paths[mode];
    // Index and mode are the same number: graph_paths[2] receives the graph requested with
    // graph_mode 2. The function copies the path, so the array may be gone when the step runs.
    // Only mode 0 carries a percentage, modes 1 to 3 have -1. There is no reader, because the
    // result is the file.
    steps.push_back({.command = command_number::server_get_traffic_graph,
                     .make =
                         [server_id, mode, file](ArgumentString& params, ArgumentString& options) {
                           add_server(params, server_id);
                           params.add(u"graph_mode", QString::number(mode));
                           options.add(u"output_file", file);
                         },
                     .percent = mode == 0 ? 30 : -1,
                     .progress = QStringLiteral("Loading traffic graphs"),
                     .together = true});
  }

  steps.push_back({.command = command_number::server_ipaddr_get_reverse,
                   .begin =
                       [this] {
                         state_.reset = {state_.details.server_name, {}, state_.details.main_ip};
                       },
                   .make =
                       [this, server_id](ArgumentString& params, ArgumentString&) {
                         add_server(params, server_id);
                         params.add(u"ip_address", state_.details.main_ip);
                       },
                   .percent = 45,
                   .progress = QStringLiteral("Loading erverse entry data"),
                   .together = true,
                   .read =
                       [this](const OutputLines& output) {
                         state_.reset.reverse_entry =
                             output.value(labels::ip_reverse::reverse_entry);
                       }});

  // server.get_server_status prints three blocks, each with "  message" and "  code", in the
  // order server load, server connected, server on.
  steps.push_back(
      {.command = command_number::server_get_server_status,
       .begin =
           [this] {
             // Replaces the whole structure, so a choice made earlier with set_rescue_reset is
             // lost and has to be made after this.
             state_.rescue = {state_.details.server_name,
                              state_.reset.reverse_entry,
                              state_.details.main_ip,
                              state_.details.status,
                              {}};
           },
       .make = server_only(server_id),
       .percent = 60,
       .progress = QStringLiteral("Loading server status"),
       .together = true,
       .read =
           [this](const OutputLines& output) {
             // The labels repeat, so only their order tells the blocks apart: the first message
             // and code belong to the load, the second pair to connected, the third to on.
             // Reordering the entries would file a text under the wrong member.
             static const std::array<RecordField<ServerStatus>, 6> status_fields{{
                 record_field(labels::server_status::message, &ServerStatus::load_message),
                 record_field(labels::server_status::code, &ServerStatus::load_code),
                 record_field(labels::server_status::message, &ServerStatus::connected_message),
                 record_field(labels::server_status::code, &ServerStatus::connected_code),
                 record_field(labels::server_status::message, &ServerStatus::on_message),
                 record_field(labels::server_status::code, &ServerStatus::on_code),
             }};
             const std::vector<ServerStatus> blocks = read_records(output, status_fields);
             // The six entries together describe one record, so only the first is used; output
             // without a record leaves the earlier status.
             if (!blocks.empty()) state_.status = blocks.front();
           }});

  // server.get_possible_os_images prints one block per image (see OsImage); an image goes into
  // the group its status names exactly, any other status is offered nowhere.
  steps.push_back({.command = command_number::server_get_possible_os_images,
                   .make = server_only(server_id),
                   .percent = 75,
                   .progress = QStringLiteral("Loading possible os image list"),
                   .together = true,
                   .read = [this](const OutputLines& output) {
                     // Images are appended to their groups, so loading the same server again
                     // without forget_server or another reset of the state in between would list
                     // its images twice.
                     for (const OsImage& image : read_records(output, os_image_fields)) {
                       if (image.status == u"stable")
                         state_.stable_images.push_back(image);
                       else if (image.status == u"testing")
                         state_.testing_images.push_back(image);
                       else if (image.status == u"unstable")
                         state_.unstable_images.push_back(image);
                     }
                   }});
  return steps;
}

// Each step needs the one before it: the first has the address set, the second learns which it is,
// the third asks for its reverse entry. That is why none is marked together and an error in one
// ends the queue.
std::vector<ToolStep> ServerService::create_ipv6_address(const QString& server_id) {
  std::vector<ToolStep> steps;
  steps.push_back({.command = command_number::server_ipv6addr_set_main,
                   .make = server_only(server_id),
                   .stop_on_error = true});
  // The address the provider chose comes with the server's details.
  steps.push_back({.command = command_number::server_get_details,
                   .make = server_only(server_id),
                   .stop_on_error = true,
                   .read = [this](const OutputLines& output) {
                     // Only the two IPv6 fields are taken over; the other details stay as loaded.
                     // They are written to state_.ipv6 as well, because the copy made by
                     // server_load does not follow the details.
                     state_.details.ipv6_gateway =
                         output.value(labels::server_details::ipv6_gateway);
                     state_.details.main_ipv6 = output.value(labels::server_details::main_ipv6);
                     state_.ipv6.address = state_.details.main_ipv6;
                     state_.ipv6.gateway = state_.details.ipv6_gateway;
                   }});
  // An error here is not shown but still stops the queue; the address read before it stays in the
  // state.
  steps.push_back({.command = command_number::server_ipv6addr_get_reverse,
                   .make =
                       [this, server_id](ArgumentString& params, ArgumentString&) {
                         add_server(params, server_id);
                         params.add(u"ipv6_address", state_.ipv6.address);
                       },
                   .show_error = false,
                   .stop_on_error = true,
                   .read =
                       [this](const OutputLines& output) {
                         state_.ipv6.reverse_entry =
                             output.value(labels::ipv6_reverse::reverse_entry);
                       }});
  return steps;
}

// The address comes from the state at the time of the call, so it must have been loaded or created
// first. change_reverse_entry uses only the text of the result, so refused() has to be asked
// before.
ArgumentString ServerService::reverse_entry_change(const QString& server_id, const QString& entry,
                                                   const QString& entry_name) const {
  ArgumentString params;
  params.add(u"srv_id", server_id)
      .add_typed(u"reverse_entry", entry, entry_name)
      .add(u"ipv6_address", state_.ipv6.address);
  return params;
}

// The entry has to be the same text that was given to reverse_entry_change: nothing is read back
// from the answer, and this text is stored as the new entry on success.
ToolStep ServerService::change_reverse_entry(const ArgumentString& change, const QString& entry,
                                             std::function<void()> changed,
                                             std::function<void()> refused) {
  return {.command = command_number::server_ipv6addr_set_reverse,
          .make = send_pairs(change.text()),
          .stop_on_error = true,
          // A change that went through is what the provider stores from now on.
          .read =
              [this, entry, changed = std::move(changed)](const OutputLines&) {
                // Stored before the callback, so that changed already sees the new entry. On an
                // error the old one stays in the state, where the refused callback can still find
                // it.
                state_.ipv6.reverse_entry = entry;
                if (changed) changed();
              },
          .read_error =
              [refused = std::move(refused)](const OutputLines&) {
                if (refused) refused();
              }};
}

ToolStep ServerService::hard_reset(const QString& server_id) {
  ArgumentString params;
  params.add(u"srv_id", server_id);
  return server_action(command_number::server_reset, params);
}

// The reset choice is read while the step is built, so calling set_rescue_reset afterwards does
// not affect this step.
ToolStep ServerService::activate_rescue_system(const QString& server_id) const {
  ArgumentString params;
  params.add(u"srv_id", server_id).add(u"srv_perform_reset", state_.rescue.perform_reset);
  return server_action(command_number::server_rescue_activate, params);
}

// The reset is sent as true whatever set_rescue_reset chose; that choice goes only into the rescue
// request.
ToolStep ServerService::reinstall(const QString& server_id, const QString& os_id) {
  ArgumentString params;
  params.add(u"srv_id", server_id).add(u"srv_os_id", os_id).add(u"srv_perform_reset", u"true");
  return server_action(command_number::server_autoreinstall, params);
}
