/*
 * Checks the signature test on a setup program and the private folder and file that hold it. Each
 * test makes its keys, signatures and files anew in a temporary folder, which its fixture removes
 * afterwards. Signatures are made here with OpenSSL directly and travel as Base64 text, while the
 * checking side gets only the path of a public PEM file. The folder tests look at the real mode
 * bits and links in the file system.
 */
#include "tarncli/update/setup_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/run_tool.h"

namespace {

struct pkey_deleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

// Serves key types that need no further parameter, such as ED25519. EC also needs a curve name,
// hence the separate function below.
pkey_ptr generate_key(const char* type) {
  return pkey_ptr(EVP_PKEY_Q_keygen(nullptr, nullptr, type));
}

pkey_ptr generate_ec_key() { return pkey_ptr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

// The ASSERT macros return only from this helper; a caller goes on after a failed write and sees
// it in its own checks.
void write_public_pem(EVP_PKEY* key, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(PEM_write_PUBKEY(f, key), 1);
  std::fclose(f);
}

// Signs the whole text in one call. The digest stays null because Ed25519 takes the message
// itself, and the 64-byte buffer is exactly one Ed25519 signature, so keys with longer signatures
// do not fit.
std::string sign_base64(EVP_PKEY* key, const std::string& data) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char sig[64];
  size_t sig_len = sizeof sig;
  EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key), 1);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), sig, &sig_len,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()),
            1);
  // Base64 gives 4 characters for every 3 bytes begun, plus one for the NUL that EVP_EncodeBlock
  // writes: 64 bytes need 4 * 22 + 1 = 89.
  std::string out(4 * ((sig_len + 2) / 3) + 1, '\0');
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), sig, static_cast<int>(sig_len));
  // The returned count leaves out the NUL, so the text shrinks from 89 to 88 characters.
  out.resize(static_cast<size_t>(n));
  return out;
}

// A signer key pair, its public PEM file, a second key and a folder, fresh for each test.
class signature_fixture : public ::testing::Test {
 protected:
  // The folder must exist before the PEM files are written, and both keys before their public
  // halves are taken.
  void SetUp() override {
    dir = make_temp_folder("tarn-sig");
    signer = generate_key("ED25519");
    other = generate_key("ED25519");
    ASSERT_TRUE(signer && other);
    key_path = dir + "/signer-pub.pem";
    other_key_path = dir + "/other-pub.pem";
    write_public_pem(signer.get(), key_path);
    write_public_pem(other.get(), other_key_path);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string dir;
  pkey_ptr signer;
  pkey_ptr other;
  std::string key_path;
  std::string other_key_path;
  const std::string setup = "#!/bin/sh\necho setup\n";
};

TEST_F(signature_fixture, accepts_only_a_matching_signature_by_the_configured_key) {
  const std::string good = sign_base64(signer.get(), setup);
  const std::string by_other = sign_base64(other.get(), setup);
  std::string flipped = good;
  // Picks a letter that surely differs from the present one and is still Base64, so the text
  // decodes and the refusal has to come from the signature check itself.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  struct sig_case {
    const char* what;
    std::string data;
    std::string signature;
    std::string key;
    bool valid;
  };
  // The bad signatures differ in kind: 40 of the 88 characters decode to only 30 bytes, the
  // doubled one has padding in its middle, and 88 asterisks have the right length but no Base64
  // character. The last case passes the folder as key path, which exists but holds no PEM text.
  const sig_case cases[] = {
      {"valid", setup, good, key_path, true},
      {"valid with line end and blanks", setup, "  " + good + "\r\n", key_path, true},
      {"setup tampered", setup + " ", good, key_path, false},
      {"empty setup", "", good, key_path, false},
      {"signed by another key", setup, by_other, key_path, false},
      {"checked against another key", setup, good, other_key_path, false},
      {"signature altered", setup, flipped, key_path, false},
      {"signature empty", setup, "", key_path, false},
      {"signature truncated", setup, good.substr(0, 40), key_path, false},
      {"signature doubled", setup, good + good, key_path, false},
      {"signature not Base64", setup, std::string(88, '*'), key_path, false},
      {"no key configured", setup, good, "", false},
      {"key file missing", setup, good, dir + "/missing.pem", false},
      {"key file not a key", setup, good, dir, false},
  };
  for (const sig_case& c : cases)
    EXPECT_EQ(verify_signature(c.data, c.signature, c.key), c.valid) << c.what;
}

TEST_F(signature_fixture, refuses_a_key_of_another_type) {
  // The PEM file is well formed and readable, so it is the kind of key that must lead to the
  // refusal, not a failed read.
  pkey_ptr ec = generate_ec_key();
  ASSERT_TRUE(ec);
  const std::string ec_path = dir + "/ec-pub.pem";
  write_public_pem(ec.get(), ec_path);
  EXPECT_FALSE(verify_signature(setup, sign_base64(signer.get(), setup), ec_path));
}

TEST_F(signature_fixture, file_signature_covers_the_whole_file_from_its_start) {
  unique_fd fd = create_private_file(dir, "setup.exe");
  ASSERT_TRUE(fd.valid());
  ASSERT_EQ(::write(fd.get(), setup.data(), setup.size()), static_cast<ssize_t>(setup.size()));
  // The descriptor stands at the end after the download; the check must still see everything.
  EXPECT_TRUE(verify_file_signature(fd.get(), sign_base64(signer.get(), setup), key_path));
  // This signature leaves out the first byte, so it would match only if the reading began one byte
  // late.
  EXPECT_FALSE(
      verify_file_signature(fd.get(), sign_base64(signer.get(), setup.substr(1)), key_path));
}

class private_folder_fixture : public ::testing::Test {
 protected:
  void SetUp() override { base = make_temp_folder("tarn-private"); }
  void TearDown() override { std::filesystem::remove_all(base); }
  std::string base;
};

TEST_F(private_folder_fixture, creates_fresh_folders_only_the_owner_can_enter) {
  const std::string a = make_private_folder(base);
  const std::string b = make_private_folder(base);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(a).parent_path(), std::filesystem::path(base));
  // The mask 07777 drops the file type but keeps the set-id and sticky bits, so the comparison
  // with 0700 covers those too.
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(make_private_folder(base + "/missing").empty());
}

TEST_F(private_folder_fixture, file_is_created_new_and_executable_by_its_owner_only) {
  const std::string folder = make_private_folder(base);
  ASSERT_FALSE(folder.empty());
  // A fixed umask makes the result independent of the environment. With 022 a file asked for as
  // 0777 would come out as 0755 and fail the check. The umask belongs to the whole process, so the
  // old one is put back at once.
  const mode_t old_mask = ::umask(022);
  unique_fd fd = create_private_file(folder, "setup.exe");
  ::umask(old_mask);
  ASSERT_TRUE(fd.valid());
  struct stat st {};
  ASSERT_EQ(::fstat(fd.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // A second creation of the same name is refused rather than reusing the file.
  EXPECT_FALSE(create_private_file(folder, "setup.exe").valid());
  // Closes the descriptor before the removal, which must take away the folder together with the
  // file.
  fd.reset();
  remove_private_file(folder, "setup.exe");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(private_folder_fixture, never_follows_links) {
  const std::string target = base + "/target";
  { std::ofstream(target) << "keep"; }
  const std::string folder = make_private_folder(base);
  ASSERT_FALSE(folder.empty());
  // The link bears the very name about to be created. Following it would open the target, whose
  // content is compared at the end to show it was left alone.
  std::filesystem::create_symlink(target, folder + "/setup.exe");
  EXPECT_FALSE(create_private_file(folder, "setup.exe").valid());
  // A folder that is itself a link is refused too.
  const std::string linked = base + "/linked";
  std::filesystem::create_directory_symlink(folder, linked);
  // Another file name is used because setup.exe already exists in the folder; only the linked
  // folder can cause this refusal.
  EXPECT_FALSE(create_private_file(linked, "other.exe").valid());
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

}  // namespace
