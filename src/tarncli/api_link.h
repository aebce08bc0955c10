#pragma once
// What the commands of one run, or of one session, share on their way to the API: the kept-alive
// connection and the client of the passed login check (a session's further connections for
// reads that run side by side are its own and share only the login). A single run makes one for its
// command; a session keeps it from request to request, so that the version gate and the login check
// run once and every later call costs one round trip.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "tarncli/net/api_connection.h"
#include "tarncli/xmlrpc/api_client.h"

class api_link {
 public:
  api_connection connection;

  api_link() = default;
  ~api_link();
  api_link(const api_link&) = delete;
  api_link& operator=(const api_link&) = delete;

  // A copy of the client as the login check left it when it passed for exactly these login data
  // (server name, login name, password): ready for a command's call, without parameters,
  // answer or connection. Nothing before a login check passed, or for other login data.
  [[nodiscard]] std::optional<api_client> logged_in(const std::string& server_name,
                                                    const std::string& login_name,
                                                    const std::string& password) const;
  // Whether a login check has passed (for whatever login data).
  [[nodiscard]] bool has_login() const;
  // Keeps the client of a login check that passed for these login data.
  void remember_login(const std::string& server_name, const std::string& login_name,
                      const std::string& password, const api_client& client);
  // A password read from the desktop keyring for these login data, so that a session asks the
  // keyring once: `password` gets it (true), or stays as it is (false).
  bool stored_password(const std::string& server_name, const std::string& login_name,
                       std::string& password) const;
  void keep_stored_password(const std::string& server_name, const std::string& login_name,
                            const std::string& password);
  // Forgets the password kept from the keyring (wiping it): the next command asks the keyring.
  void forget_stored_password();
  // The version gate of a session: it passed (or not) and runs again at the first request to
  // the API after `due`. A login check while it is fresh does not fetch the version file.
  void note_version_gate(bool passed, std::chrono::steady_clock::time_point due);
  // Whether the gate passed and is not due yet. Never in a single run.
  [[nodiscard]] bool version_gate_fresh() const;
  [[nodiscard]] std::chrono::steady_clock::time_point version_gate_due() const;
  // Forgets the passed login check and ends the connection: the next command runs the version
  // gate and the login check again.
  void forget_login();

 private:
  // Forgets the login data, wiping the password.
  void clear_login_data();

  // A session's reads run side by side; each may look up (or, for new login data, set) the login.
  mutable std::mutex mutex_;
  std::optional<api_client> client_;  // wipes its password when it goes
  std::string server_name_;
  std::string login_name_;
  std::string password_;
  std::string stored_server_name_;
  std::string stored_login_name_;
  std::string stored_password_;  // wiped when it goes
  bool gate_passed_ = false;
  std::chrono::steady_clock::time_point gate_due_{};
};
