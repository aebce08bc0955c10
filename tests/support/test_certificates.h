#pragma once
// Server certificates for tests of the client's verification (tests only, OpenSSL).

#include <string>

enum class test_certificate {
  valid,             // the sandbox's certificate for localhost and 127.0.0.1
  other_name,        // the sandbox's certificate for another host name
  unknown_ca,        // a certificate for localhost, signed by a CA nobody trusts
  expired,           // a certificate for localhost by the sandbox's CA, expired yesterday
  common_name_only,  // by the sandbox's CA, naming localhost in its common name only (no
                     // subjectAltName)
};

struct certificate_files {
  std::string cert;  // PEM of the certificate
  std::string key;   // PEM of its private key
};

// The files of a certificate of `kind`. `sandbox_folder` holds the sandbox's CA and certificates
// (its state folder); certificates made on the spot are written into `folder`.
[[nodiscard]] certificate_files certificate_for(test_certificate kind,
                                                const std::string& sandbox_folder,
                                                const std::string& folder);
