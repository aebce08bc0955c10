#pragma once
// The server area's front door to the tool: which commands the contract list, the load of one
// server and the actions on it use, under which parameter keys, and how their answers are read.
// It keeps what was read about the contracts and the selected server; the servers page binds
// those records and says what the customer asked for. Each operation is a step (or a table of
// steps) for a StepQueue; the steps of one load read what the earlier ones stored here.

#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "tarnwick/model/server_records.h"
#include "tarnwick/tool/argument_string.h"
#include "tarnwick/tool/step_queue.h"

class ServerService {
 public:
  // The server contracts (entry i is row i of the list) and, about the selected server, what its
  // load and the actions since have read; empty before a server is loaded.
  [[nodiscard]] const std::vector<ServerContract>& contracts() const { return contracts_; }
  [[nodiscard]] const ServerDetails& details() const { return state_.details; }
  [[nodiscard]] const Ipv6Data& ipv6() const { return state_.ipv6; }
  [[nodiscard]] const ResetData& reset() const { return state_.reset; }
  [[nodiscard]] const RescueData& rescue() const { return state_.rescue; }
  [[nodiscard]] const ServerStatus& status() const { return state_.status; }
  // The installable images by their status; an image of another status is offered nowhere.
  [[nodiscard]] const std::vector<OsImage>& stable_images() const { return state_.stable_images; }
  [[nodiscard]] const std::vector<OsImage>& testing_images() const { return state_.testing_images; }
  [[nodiscard]] const std::vector<OsImage>& unstable_images() const {
    return state_.unstable_images;
  }
  // Whether the details of the selected server have been read by its load.
  [[nodiscard]] bool details_loaded() const { return state_.details_loaded; }

  void forget_contracts() { contracts_.clear(); }
  // Sorts the contracts by `before`, keeping the order of those it holds equal.
  void sort_contracts(
      const std::function<bool(const ServerContract&, const ServerContract&)>& before);

  // Everything read about the selected server, as a whole: kept when a load begins, put back
  // when it is cancelled.
  struct ServerState {
    ServerDetails details;
    Ipv6Data ipv6;
    ResetData reset;
    RescueData rescue;
    ServerStatus status;
    std::vector<OsImage> stable_images;
    std::vector<OsImage> testing_images;
    std::vector<OsImage> unstable_images;
    bool details_loaded = false;
  };
  [[nodiscard]] ServerState server_state() const;
  void put_back(ServerState state);
  // Forgets everything read about the selected server.
  void forget_server();
  // The rescue system is asked to reset the server ("true") or not ("false").
  void set_rescue_reset(bool reset);

  // Reads the server contracts, quietly (a failure leaves the list empty). `changed` is called
  // when the step empties the list as it starts and once the list has been read.
  [[nodiscard]] ToolStep contract_list(const std::function<void()>& changed);

  // The steps that read everything about server `server_id`, in order: details, the IPv6
  // address's reverse entry (when the server has one), the traffic graphs into `graph_paths`
  // (day, week, month, year; the tool writes each only when its call succeeds), the main
  // address's reverse entry, the live status and the installable images. Each reports its
  // progress for the loading dialog.
  [[nodiscard]] std::vector<ToolStep> server_load(const QString& server_id,
                                                  const std::array<QString, 4>& graph_paths);

  // Creates the server's main IPv6 address, then reads the address and gateway the provider
  // chose and the address's reverse entry; stops at the first error.
  [[nodiscard]] std::vector<ToolStep> create_ipv6_address(const QString& server_id);

  // The parameters that change the reverse entry of the IPv6 address to `entry`; a refused
  // entry is named `entry_name`.
  [[nodiscard]] ArgumentString reverse_entry_change(const QString& server_id, const QString& entry,
                                                    const QString& entry_name) const;
  // Sends `change`; on success `entry` is the reverse entry from now on and `changed` is
  // called, on an error `refused` (the stored entry stays).
  [[nodiscard]] ToolStep change_reverse_entry(const ArgumentString& change, const QString& entry,
                                              std::function<void()> changed,
                                              std::function<void()> refused);

  // The actions that change a server and give nothing back; an error stops the queue.
  [[nodiscard]] static ToolStep hard_reset(const QString& server_id);
  [[nodiscard]] ToolStep activate_rescue_system(const QString& server_id) const;
  [[nodiscard]] static ToolStep reinstall(const QString& server_id, const QString& os_id);

 private:
  std::vector<ServerContract> contracts_;
  ServerState state_;  // of the server loaded last
};
