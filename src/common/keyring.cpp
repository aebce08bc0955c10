#include "common/keyring.h"

#include <dlfcn.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/text.h"

namespace {

// The functions of libsecret (and GLib's error type) this module calls, looked up once.
struct secret_library {
  decltype(&secret_password_store_sync) store = nullptr;
  decltype(&secret_password_lookup_nonpageable_sync) lookup = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_password_search_sync) search = nullptr;
  decltype(&secret_password_free) free_password = nullptr;
  decltype(&g_error_free) free_error = nullptr;
  decltype(&g_list_free_full) free_list = nullptr;
  decltype(&g_object_unref) unref = nullptr;
  std::string failure;  // why the library could not be loaded
};

template <typename Function>
bool find_symbol(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const secret_library& library() {
  static secret_library lib;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    // Never closed: GLib cannot be unloaded safely.
    void* handle = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      lib.failure = "libsecret is not installed";
      return;
    }
    if (!find_symbol(handle, "secret_password_store_sync", lib.store) ||
        !find_symbol(handle, "secret_password_lookup_nonpageable_sync", lib.lookup) ||
        !find_symbol(handle, "secret_password_clear_sync", lib.clear) ||
        !find_symbol(handle, "secret_password_search_sync", lib.search) ||
        !find_symbol(handle, "secret_password_free", lib.free_password) ||
        !find_symbol(handle, "g_error_free", lib.free_error) ||
        !find_symbol(handle, "g_list_free_full", lib.free_list) ||
        !find_symbol(handle, "g_object_unref", lib.unref)) {
      lib = secret_library{};
      lib.failure = "libsecret lacks a function it should have";
    }
  });
  return lib;
}

const SecretSchema* schema() {
  static const SecretSchema s = {"org.quellar.Tarnwick.Login",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

constexpr const char* application = "tarnwick";

// The library, or the reason why the keyring cannot be used (in `answer`).
const secret_library* usable_library(keyring_answer& answer) {
  answer.status = keyring_status::unreachable;
  if (!session_bus_known()) {
    answer.message = "no session bus";
    return nullptr;
  }
  const secret_library& lib = library();
  if (!lib.store) {
    answer.message = lib.failure;
    return nullptr;
  }
  return &lib;
}

// Takes the message of `error` into `answer`, frees it, and gives `answer` back for the caller
// to return. One line: a message can never forge another.
keyring_answer take_error(const secret_library& lib, GError* error, keyring_answer& answer) {
  answer.status = keyring_status::unreachable;
  answer.message = error && error->message ? error->message : "the keyring gave no reason";
  for (char& c : answer.message)
    if (c == '\r' || c == '\n') c = ' ';
  if (error) lib.free_error(error);
  return answer;
}

}  // namespace

// Without an address of the session bus, and without the bus socket in the runtime folder, no
// Secret Service can be reached: said at once, without loading libsecret (and without GLib
// starting a bus of its own).
bool session_bus_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return false;
  struct stat st {};
  const std::string socket = std::string(runtime) + "/bus";
  return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

keyring_answer keyring_store(std::string_view server, std::string_view name,
                             std::string_view password) {
  keyring_answer answer;
  const secret_library* lib = usable_library(answer);
  if (!lib) return answer;
  const std::string server_text(server);
  const std::string name_text(name);
  const std::string label = "Tarnwick: " + name_text + " on " + server_text;
  // libsecret takes a C string; the copy is wiped as soon as the call is over.
  std::string secret(password);
  GError* error = nullptr;
  const gboolean stored =
      lib->store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                 &error, "application", application, "server", server_text.c_str(), "name",
                 name_text.c_str(), nullptr);
  wipe(secret);
  if (!stored || error) return take_error(*lib, error, answer);
  answer.status = keyring_status::done;
  return answer;
}

keyring_answer keyring_lookup(std::string_view server, std::string_view name,
                              std::string& password) {
  wipe(password);
  keyring_answer answer;
  const secret_library* lib = usable_library(answer);
  if (!lib) return answer;
  const std::string server_text(server);
  const std::string name_text(name);
  GError* error = nullptr;
  gchar* found = lib->lookup(schema(), nullptr, &error, "application", application, "server",
                             server_text.c_str(), "name", name_text.c_str(), nullptr);
  if (error) {
    if (found) lib->free_password(found);
    return take_error(*lib, error, answer);
  }
  if (!found) {
    // No password, no error: the item is gone, or it stands in a locked keyring whose unlock
    // prompt was refused or could not be shown. A search that does not unlock tells the two apart.
    GList* items =
        lib->search(schema(), SECRET_SEARCH_ALL, nullptr, &error, "application", application,
                    "server", server_text.c_str(), "name", name_text.c_str(), nullptr);
    if (error) return take_error(*lib, error, answer);
    answer.status = items ? keyring_status::unreachable : keyring_status::missing;
    if (items) answer.message = "the keyring is locked";
    lib->free_list(items, lib->unref);
    return answer;
  }
  password.assign(found, std::strlen(found));
  lib->free_password(found);  // wipes the keyring's copy before freeing it
  answer.status = keyring_status::done;
  return answer;
}

keyring_answer keyring_clear(std::string_view server, std::string_view name) {
  keyring_answer answer;
  const secret_library* lib = usable_library(answer);
  if (!lib) return answer;
  const std::string server_text(server);
  const std::string name_text(name);
  GError* error = nullptr;
  const gboolean removed =
      lib->clear(schema(), nullptr, &error, "application", application, "server",
                 server_text.c_str(), "name", name_text.c_str(), nullptr);
  if (error) return take_error(*lib, error, answer);
  answer.status = removed ? keyring_status::done : keyring_status::missing;
  return answer;
}
