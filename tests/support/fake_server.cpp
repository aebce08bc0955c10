/*
 * Runs a scripted HTTPS server on a loopback port, where the order of connections, not the
 * request, decides the reply. The constructor prepares the certificate and starts one thread in
 * serve, which accepts connections and gives each a thread running answer: handshake, request,
 * bytes, then the ending the script asks for. To stop, a flag ends the loops that send or hold,
 * and a pipe wakes the accepting thread. Connection threads use the replies and the TLS context,
 * so the destructor joins them before those members go.
 */
#include "support/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "common/unique_fd.h"

namespace {

struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ctx_free {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct ssl_free {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct file_close {
  void operator()(FILE* f) const { std::fclose(f); }
};
using x509_ptr = std::unique_ptr<X509, x509_free>;
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
using file_ptr = std::unique_ptr<FILE, file_close>;

// A missing file throws, while a file without a readable certificate gives a null pointer. Only
// the first certificate in the file is read.
x509_ptr read_certificate(const std::string& path) {
  file_ptr f(std::fopen(path.c_str(), "rb"));
  if (!f) throw std::runtime_error("fake server: cannot read " + path);
  return x509_ptr(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
}

pkey_ptr read_key(const std::string& path) {
  file_ptr f(std::fopen(path.c_str(), "rb"));
  if (!f) throw std::runtime_error("fake server: cannot read " + path);
  return pkey_ptr(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}

// A certificate for localhost and 127.0.0.1, valid from `from_days` to `to_days` (relative to
// now), signed by `issuer`/`issuer_key`, or by itself when no issuer is given.
x509_ptr make_certificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long from_days,
                          long to_days) {
  x509_ptr cert(X509_new());
  // Versions count from 0, so 2 means X.509 v3, which the extension below needs.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr)));
  // The offset is in seconds and may be negative: -30 days is -2592000, a time in the past.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_days * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), to_days * 86400);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert.get(), key);
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  X509_EXTENSION* san =
      X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  X509_add_ext(cert.get(), san, -1);
  // X509_add_ext stores a copy, so the original is freed here.
  X509_EXTENSION_free(san);
  // Signing comes last because the signature covers the fields set above.
  X509_sign(cert.get(), issuer ? issuer_key : key, EVP_sha256());
  return cert;
}

bool write_all(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    const int n = SSL_write(ssl, data.data(), static_cast<int>(data.size()));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads the request head and a body of its Content-Length; false when the client left first.
bool read_request(SSL* ssl) {
  std::string in;
  char buffer[4096];
  std::size_t head_end = std::string::npos;
  std::size_t length = 0;
  while (true) {
    if (head_end == std::string::npos) {
      head_end = in.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        // The name is matched in this exact spelling; without it the body counts as empty. With
        // the name at 20 and its line end at 38, the number is the 38 - 20 - 16 = 2 characters in
        // between.
        const std::size_t at = in.find("Content-Length: ");
        if (at != std::string::npos && at < head_end)
          length = std::stoul(in.substr(at + 16, in.find("\r\n", at) - at - 16));
      }
    }
    // Tested before each read, so a request that has arrived whole does not wait for more bytes.
    if (head_end != std::string::npos && in.size() >= head_end + 4 + length) return true;
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return false;
    in.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// Defined here so that the header needs no OpenSSL. serve adds to connections under the mutex; the
// destructor goes through them without it, once serve has ended.
struct fake_server::tls {
  std::unique_ptr<SSL_CTX, ctx_free> context;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::vector<std::thread> connections;
};

// Each line in extra_headers must bring its own line break, since only the blank line and the body
// follow.
std::string http_reply(const std::string& status, const std::string& body,
                       const std::string& extra_headers) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extra_headers + "\r\n" + body;
}

fake_server::fake_server(const std::string& key_folder, fake_certificate certificate,
                         std::vector<fake_reply> replies)
    : tls_(std::make_unique<tls>()), replies_(std::move(replies)) {
  std::signal(SIGPIPE, SIG_IGN);
  tls_->context.reset(SSL_CTX_new(TLS_server_method()));
  SSL_CTX* ctx = tls_->context.get();
  const std::string folder = key_folder + "/";
  x509_ptr cert;
  pkey_ptr key;
  switch (certificate) {
    case fake_certificate::valid:
      cert = read_certificate(folder + "server.pem");
      key = read_key(folder + "server-key.pem");
      break;
    case fake_certificate::other_name:
      cert = read_certificate(folder + "wrong-host.pem");
      key = read_key(folder + "wrong-host-key.pem");
      break;
    case fake_certificate::unknown_ca:
      key.reset(EVP_EC_gen("P-256"));
      // Dated from yesterday to 30 days ahead, so the dates hold and the signer is what a client
      // has to object to.
      cert = make_certificate(key.get(), nullptr, nullptr, -1, 30);
      break;
    case fake_certificate::expired: {
      key.reset(EVP_EC_gen("P-256"));
      x509_ptr ca = read_certificate(folder + "ca.pem");
      pkey_ptr ca_key = read_key(folder + "ca-key.pem");
      // Signed with the sandbox's CA but valid only from 30 days ago to yesterday, so the date is
      // what fails.
      cert = make_certificate(key.get(), ca.get(), ca_key.get(), -30, -1);
      break;
    }
  }
  // The context takes its own references, so cert and key may go when the constructor ends.
  if (!cert || !key || SSL_CTX_use_certificate(ctx, cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key.get()) != 1)
    throw std::runtime_error("fake server: no certificate");

  listen_fd_ = unique_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int stop_pipe[2] = {-1, -1};
  if (!listen_fd_.valid() ||
      ::bind(listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_.get(), 16) != 0 ||
      ::getsockname(listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(stop_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("fake server: cannot listen");
  stop_read_ = unique_fd(stop_pipe[0]);
  stop_write_ = unique_fd(stop_pipe[1]);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

fake_server::~fake_server() {
  // Set before the byte is written, so that serve sees it once woken. serve is joined first
  // because it alone adds connections; one blocked in a read can hold up its join until its 10 s
  // limit.
  tls_->stopping = true;
  (void)!::write(stop_write_.get(), "x", 1);
  thread_.join();
  for (std::thread& t : tls_->connections) t.join();
}

void fake_server::serve() {
  std::size_t index = 0;
  while (!tls_->stopping) {
    pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
    // The stop byte is never read, so the pipe stays readable and the loop condition ends the
    // loop.
    if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN)) continue;
    const int fd = ::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // With two replies, connections 0, 1 and 2 get replies 0, 1 and 1; a connection whose
    // handshake fails uses one up too. The list needs at least one entry.
    const fake_reply& reply = replies_[std::min(index++, replies_.size() - 1)];
    const std::lock_guard<std::mutex> lock(tls_->mutex);
    tls_->connections.emplace_back([this, fd, &reply] { answer(fd, reply); });
  }
}

void fake_server::answer(int raw_fd, const fake_reply& reply) {
  // Declared before ssl and so destroyed after it: the SSL object never outlives its descriptor.
  unique_fd fd(raw_fd);
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Neither side waits for ever: a client that stops reading ends the connection.
  timeval tv{10, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::unique_ptr<SSL, ssl_free> ssl(SSL_new(tls_->context.get()));
  SSL_set_fd(ssl.get(), fd.get());
  if (SSL_accept(ssl.get()) != 1) {
    ERR_clear_error();
    return;
  }
  // With answer_at_once the request is neither awaited nor counted.
  if (!reply.answer_at_once) {
    if (!read_request(ssl.get())) return;
    ++requests_;
  }
  bool alive = true;
  if (reply.drip_ms > 0) {
    for (std::size_t i = 0; alive && i < reply.bytes.size() && !tls_->stopping; ++i) {
      alive = write_all(ssl.get(), reply.bytes.substr(i, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(reply.drip_ms));
    }
  } else {
    alive = write_all(ssl.get(), reply.bytes);
  }
  // Apart from stopping, a failed write ends this: the client has left, or has stopped reading for
  // 10 s.
  while (alive && !reply.endless.empty() && !tls_->stopping)
    alive = write_all(ssl.get(), reply.endless);
  if (!reply.close_after) {
    // Held open until the client leaves or the test ends.
    char buffer[256];
    // What arrives is dropped and not counted. Through the receive limit above, 10 s of silence
    // ends the hold as well.
    while (!tls_->stopping && SSL_read(ssl.get(), buffer, sizeof buffer) > 0) {
    }
  }
  SSL_shutdown(ssl.get());
  ERR_clear_error();
}
