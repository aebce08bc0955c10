#include "tarncli/update/setup_program.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "common/base64.h"
#include "common/text.h"

extern char** environ;

std::string make_private_folder(const std::string& base) {
  std::string path = base + "/tarnwick-update-XXXXXX";
  // mkdtemp creates the folder with mode 0700 under a random name and never reuses one.
  if (!mkdtemp(path.data())) return {};
  return path;
}

unique_fd create_private_file(const std::string& folder, const std::string& name) {
  unique_fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) return {};
  unique_fd file(::openat(dir.get(), name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRWXU));
  // The creation mode is filtered by the umask; the owner must be able to run the file.
  if (file.valid() && ::fchmod(file.get(), S_IRWXU) != 0) return {};
  return file;
}

void remove_private_file(const std::string& folder, const std::string& name) {
  unique_fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) return;
  ::unlinkat(dir.get(), name.c_str(), 0);
  dir.reset();
  ::rmdir(folder.c_str());
}

namespace {

struct pkey_deleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct md_ctx_deleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct file_deleter {
  void operator()(FILE* f) const { std::fclose(f); }
};

constexpr std::size_t ed25519_signature_size = 64;

std::unique_ptr<EVP_PKEY, pkey_deleter> load_public_key(const std::string& key_path) {
  if (key_path.empty()) return nullptr;
  std::unique_ptr<FILE, file_deleter> f(std::fopen(key_path.c_str(), "rbe"));
  if (!f) return nullptr;
  std::unique_ptr<EVP_PKEY, pkey_deleter> key(PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

// Base64 of exactly one Ed25519 signature; blanks and line ends around it are allowed.
bool decode_signature(std::string_view text, std::vector<unsigned char>& out) {
  text = trim_space(text);
  if (text.empty() || text.size() > 4 * ed25519_signature_size) return false;
  const std::optional<std::string> bytes = decode_base64_strict(text);
  if (!bytes || bytes->size() != ed25519_signature_size) return false;
  out.assign(bytes->begin(), bytes->end());
  return true;
}

}  // namespace

bool verify_signature(std::string_view data, std::string_view signature_text,
                      const std::string& key_path) {
  std::vector<unsigned char> signature;
  if (!decode_signature(signature_text, signature)) return false;
  auto key = load_public_key(key_path);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, md_ctx_deleter> ctx(EVP_MD_CTX_new());
  // Ed25519 signs the message itself, so it is verified in one piece and without a digest.
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

bool verify_file_signature(int fd, std::string_view signature_text, const std::string& key_path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return verify_signature({}, signature_text, key_path);
  // Ed25519 verifies the message in one piece; the file is mapped rather than read into memory,
  // so a large setup costs pages of the file cache, not a copy of it.
  const auto size = static_cast<std::size_t>(st.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  const bool valid = verify_signature(std::string_view(static_cast<const char*>(mapped), size),
                                      signature_text, key_path);
  ::munmap(mapped, size);
  return valid;
}

bool start_program(const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Whoever reads the tool's output waits for the end of the stream; the setup must not keep it
  // open. Its own session keeps it alive when the caller's process group is ended.
  sigset_t no_signals;
  sigset_t default_signals;
  sigemptyset(&no_signals);
  sigemptyset(&default_signals);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
    sigaddset(&default_signals, sig);
  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawnattr_setflags(
                &attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
            posix_spawnattr_setsigmask(&attr, &no_signals) == 0 &&
            posix_spawnattr_setsigdefault(&attr, &default_signals) == 0;
  if (ok) {
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ok = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ) == 0;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}
