#include "common/protect.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/base64.h"
#include "common/platform.h"
#include "common/text.h"
#include "common/unique_fd.h"

// Stored form: "fk1:" + Base64(nonce[12] + ciphertext + tag[16]), AES-256-GCM under a 32-byte key
// kept in the user's data folder (never beside the settings file, so a copied settings file
// carries no key). The associated data binds the value to the login password field.

namespace {

namespace fs = std::filesystem;

constexpr std::string_view marker = "fk1:";
constexpr std::string_view associated_data = "tarnwick|v1|login/pass";
constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

using key_bytes = std::array<unsigned char, key_size>;

// Wipes a buffer that held key material or a password when it goes out of scope.
template <typename Buffer>
struct wiped {
  Buffer data{};
  wiped() = default;
  explicit wiped(Buffer b) : data(std::move(b)) {}
  wiped(const wiped&) = delete;
  wiped& operator=(const wiped&) = delete;
  ~wiped() { wipe_bytes(data.data(), data.size()); }
};

struct cipher_ctx_free {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free>;

// $XDG_DATA_HOME (only an absolute one counts), else .local/share below the profile folder.
fs::path key_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg == '/')
    base = xdg;
  else
    base = fs::path(profile_folder()) / ".local" / "share";
  return base / "Quellar" / "Tarnwick";
}

// Creates the folder chain; the two folders of our own get mode 0700.
bool make_key_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path().parent_path(), ec);
  for (const fs::path& own : {folder.parent_path(), folder}) {
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

bool read_exact(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Loads the key; refused unless it is a regular file of the user, closed to group and others,
// of exactly the key's size. Opened without blocking, so that a FIFO in its place is refused too.
std::optional<key_bytes> load_key(const fs::path& file) {
  const unique_fd f(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!f.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0 || st.st_size != static_cast<off_t>(key_size))
    return std::nullopt;
  key_bytes key{};
  if (!read_exact(f.get(), key.data(), key.size())) {
    wipe_bytes(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

// Creates the key once. The new key is written completely to a private file first and then linked
// to its name, which fails when another process was quicker; then that one's key is used.
std::optional<key_bytes> create_key(const fs::path& folder, const fs::path& file) {
  if (!make_key_folder(folder)) return std::nullopt;
  wiped<key_bytes> key;
  if (RAND_priv_bytes(key.data.data(), static_cast<int>(key.data.size())) != 1) return std::nullopt;

  std::array<unsigned char, 8> tag{};
  if (RAND_bytes(tag.data(), static_cast<int>(tag.size())) != 1) return std::nullopt;
  std::string suffix;
  for (unsigned char b : tag) suffix += "0123456789abcdef"[b & 15];
  const fs::path temp = folder / ("settings.key." + suffix);

  const unique_fd f(
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!f.valid()) return std::nullopt;
  bool ok =
      ::write(f.get(), key.data.data(), key.data.size()) == static_cast<ssize_t>(key.data.size()) &&
      ::fsync(f.get()) == 0;
  ok = ok && ::link(temp.c_str(), file.c_str()) == 0;
  const bool lost_race = !ok && errno == EEXIST;
  ::unlink(temp.c_str());
  if (ok) return key.data;
  if (lost_race) return load_key(file);
  return std::nullopt;
}

std::optional<key_bytes> user_key(bool create) {
  const fs::path folder = key_folder();
  const fs::path file = folder / "settings.key";
  if (std::optional<key_bytes> key = load_key(file)) return key;
  std::error_code ec;
  if (!create || fs::exists(fs::symlink_status(file, ec))) return std::nullopt;
  return create_key(folder, file);
}

}  // namespace

std::string protect_password(std::string_view plain) {
  std::optional<key_bytes> loaded = user_key(true);
  if (!loaded) return {};
  wiped<key_bytes> key(*loaded);
  wipe_bytes(loaded->data(), loaded->size());

  std::vector<unsigned char> sealed(nonce_size + plain.size() + tag_size);
  if (RAND_bytes(sealed.data(), static_cast<int>(nonce_size)) != 1) return {};

  cipher_ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int final_len = 0;
  const auto* aad = reinterpret_cast<const unsigned char*>(associated_data.data());
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  unsigned char* out = sealed.data() + nonce_size;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data.data(), sealed.data()) !=
          1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad, static_cast<int>(associated_data.size())) !=
          1 ||
      EVP_EncryptUpdate(ctx.get(), out, &len, in, static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out + len, &final_len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size),
                          sealed.data() + nonce_size + plain.size()) != 1)
    return {};
  return std::string(marker) + encode_base64(std::string_view(
                                   reinterpret_cast<const char*>(sealed.data()), sealed.size()));
}

void unprotect_password_into(std::string_view stored, std::string& plain) {
  wipe(plain);
  if (!stored.starts_with(marker)) {
    plain.assign(stored);
    return;
  }
  std::optional<std::string> sealed_text = decode_base64_strict(stored.substr(marker.size()));
  if (!sealed_text) return;
  std::vector<unsigned char> sealed(sealed_text->begin(), sealed_text->end());
  if (sealed.size() < nonce_size + tag_size) return;
  const std::size_t cipher_size = sealed.size() - nonce_size - tag_size;

  std::optional<key_bytes> loaded = user_key(false);
  if (!loaded) return;
  wiped<key_bytes> key(*loaded);
  wipe_bytes(loaded->data(), loaded->size());

  plain.resize(cipher_size);
  cipher_ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  int final_len = 0;
  const auto* aad = reinterpret_cast<const unsigned char*>(associated_data.data());
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  unsigned char* tag = sealed.data() + nonce_size + cipher_size;
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data.data(), sealed.data()) !=
          1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad, static_cast<int>(associated_data.size())) !=
          1 ||
      EVP_DecryptUpdate(ctx.get(), out, &len, sealed.data() + nonce_size,
                        static_cast<int>(cipher_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + len, &final_len) != 1)
    wipe(plain);
}

std::string unprotect_password(std::string_view stored) {
  std::string plain;
  unprotect_password_into(stored, plain);
  return plain;
}
