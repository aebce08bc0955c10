/*
 * Supplies certificate and key files for the kinds of server certificate a client should accept or
 * refuse. Two kinds are files already in the sandbox's folder; the others are made with a new
 * P-256 key, signed, and written as PEM. make_certificate builds and signs in memory, write_files
 * stores the result, and certificate_for chooses the signer, dates and names. OpenSSL objects and
 * open files are held in unique_ptr types, so an exception releases them too.
 */
#include "support/test_certificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct file_close {
  void operator()(FILE* f) const { std::fclose(f); }
};
using x509_ptr = std::unique_ptr<X509, x509_free>;
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
using file_ptr = std::unique_ptr<FILE, file_close>;

// Throws on failure, so callers can hand the pointer straight to OpenSSL without a check.
file_ptr open_file(const std::string& path, const char* mode) {
  file_ptr f(std::fopen(path.c_str(), mode));
  if (!f) throw std::runtime_error("test certificate: cannot open " + path);
  return f;
}

// A certificate for localhost and 127.0.0.1, valid from `from_days` to `to_days` (relative to
// now), signed by `issuer`/`issuer_key`, or by itself when no issuer is given. Without
// `alt_names` it names localhost in its subject's common name only.
x509_ptr make_certificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long from_days,
                          long to_days, bool alt_names = true) {
  x509_ptr cert(X509_new());
  // The version field counts from zero: 2 stands for X.509 version 3, the one that allows
  // extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr)));
  // Offsets are in seconds, 86400 to a day: -30 and -1 give a certificate that began 30 days ago
  // and ended yesterday.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_days * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), to_days * 86400);
  // This points into the certificate itself, so adding the entry changes the subject directly and
  // nothing has to be freed.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert.get(), key);
  if (alt_names) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert.get(), san, -1);
    X509_EXTENSION_free(san);
  }
  // Signing comes last because the signature covers all the fields set above; a later change would
  // make it invalid.
  X509_sign(cert.get(), issuer ? issuer_key : key, EVP_sha256());
  return cert;
}

certificate_files write_files(const X509* cert, EVP_PKEY* key, const std::string& folder,
                              const std::string& name) {
  certificate_files files{folder + "/" + name + ".pem", folder + "/" + name + "-key.pem"};
  // The temporary file pointers live to the end of the condition, so both files are flushed and
  // closed before the paths are returned. The key is written without a cipher, so no passphrase is
  // needed to load it.
  if (PEM_write_X509(open_file(files.cert, "wb").get(), cert) != 1 ||
      PEM_write_PrivateKey(open_file(files.key, "wb").get(), key, nullptr, nullptr, 0, nullptr,
                           nullptr) != 1)
    throw std::runtime_error("test certificate: cannot write " + files.cert);
  return files;
}

}  // namespace

certificate_files certificate_for(test_certificate kind, const std::string& sandbox_folder,
                                  const std::string& folder) {
  const std::string from = sandbox_folder + "/";
  switch (kind) {
    case test_certificate::valid:
      return {from + "server.pem", from + "server-key.pem"};
    case test_certificate::other_name:
      return {from + "wrong-host.pem", from + "wrong-host-key.pem"};
    case test_certificate::unknown_ca: {
      pkey_ptr key(EVP_EC_gen("P-256"));
      // No issuer is given, so the certificate signs itself. Starting a day back leaves room for
      // clock differences.
      const x509_ptr cert = make_certificate(key.get(), nullptr, nullptr, -1, 30);
      return write_files(cert.get(), key.get(), folder, "unknown-ca");
    }
    case test_certificate::expired:
    case test_certificate::common_name_only: {
      const bool expired = kind == test_certificate::expired;
      pkey_ptr key(EVP_EC_gen("P-256"));
      const x509_ptr ca(
          PEM_read_X509(open_file(from + "ca.pem", "rb").get(), nullptr, nullptr, nullptr));
      const pkey_ptr ca_key(PEM_read_PrivateKey(open_file(from + "ca-key.pem", "rb").get(), nullptr,
                                                nullptr, nullptr));
      // Each kind has one defect only: `expired` runs from day -30 to -1 and keeps its alternative
      // names, while the other runs from -1 to 30 and has none.
      const x509_ptr cert = make_certificate(key.get(), ca.get(), ca_key.get(), expired ? -30 : -1,
                                             expired ? -1 : 30, expired);
      return write_files(cert.get(), key.get(), folder, expired ? "expired" : "common-name-only");
    }
  }
  throw std::runtime_error("test certificate: unknown kind");
}
