// The floor of one tarncli run: a client that links only OpenSSL and makes the same exchanges
// with the same bytes over verified TLS connections, one per server (requests to the same server
// share it, as tarncli's login check and command share the API connection), and reads the
// answers by their Content-Length without keeping them. Whatever tarncli costs beyond this is
// its own.
//
//   floor_client CA_FILE HOST:PORT REQUEST_FILE [HOST:PORT REQUEST_FILE ...]
//
// Trust as in tarncli: the hashed system folder plus CA_FILE, TLS 1.2 at least, the host name
// checked; a new connection to a host and port of an earlier one resumes its session.
// Prints the number of body bytes read; exit status 1 on any failure.

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "floor_client: %s\n", what);
  std::exit(1);
}

int connect_to(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) fail("resolve");
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) fail("connect");
  return fd;
}

// Reads one answer: the head up to its empty line, then Content-Length bytes of body.
unsigned long long read_answer(SSL* ssl) {
  static char buffer[65536];
  std::string head;
  std::size_t head_end = std::string::npos;
  std::size_t extra = 0;
  while (head_end == std::string::npos) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) fail("answer head");
    head.append(buffer, static_cast<std::size_t>(n));
    head_end = head.find("\r\n\r\n");
    if (head_end != std::string::npos) extra = head.size() - head_end - 4;
  }
  const char* length = strcasestr(head.c_str(), "\r\ncontent-length:");
  if (!length) fail("no content-length");
  const unsigned long long size = std::strtoull(length + 17, nullptr, 10);
  unsigned long long got = extra;
  while (got < size) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) fail("answer body");
    got += static_cast<unsigned long long>(n);
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) fail("usage: CA_FILE HOST:PORT REQUEST_FILE ...");
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_load_verify_dir(context, "/etc/ssl/certs");
  if (SSL_CTX_load_verify_file(context, argv[1]) != 1) fail("CA file");

  // One connection per server, kept open from one request to the next as tarncli keeps its API
  // connection; a connection to the server of an earlier one resumes its session.
  std::string open_target;
  SSL* ssl = nullptr;
  int fd = -1;
  const auto end_connection = [&] {
    if (!ssl) return;
    SSL_shutdown(ssl);
    SSL_free(ssl);
    close(fd);
    ssl = nullptr;
  };
  std::map<std::string, SSL_SESSION*> sessions;
  unsigned long long total = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string target = argv[i];
    const std::size_t colon = target.rfind(':');
    const std::string host = target.substr(0, colon);
    std::ifstream file(argv[i + 1], std::ios::binary);
    const std::string request((std::istreambuf_iterator<char>(file)), {});
    if (request.empty()) fail("empty request file");

    if (!ssl || target != open_target) {
      end_connection();
      fd = connect_to(host, target.substr(colon + 1));
      ssl = SSL_new(context);
      SSL_set_fd(ssl, fd);
      SSL_set_tlsext_host_name(ssl, host.c_str());
      X509_VERIFY_PARAM_set1_host(SSL_get0_param(ssl), host.c_str(), 0);
      if (sessions.contains(target)) SSL_set_session(ssl, sessions[target]);
      if (SSL_connect(ssl) != 1 || SSL_get_verify_result(ssl) != X509_V_OK) fail("handshake");
      open_target = target;
    }
    if (SSL_write(ssl, request.data(), static_cast<int>(request.size())) !=
        static_cast<int>(request.size()))
      fail("write");
    total += read_answer(ssl);
    if (sessions.contains(target)) SSL_SESSION_free(sessions[target]);
    sessions[target] = SSL_get1_session(ssl);
    // A request that asks for the end of its connection gets a new one next time.
    if (strcasestr(request.c_str(), "\r\nconnection: close\r\n")) end_connection();
  }
  end_connection();
  std::printf("%llu\n", total);
  return 0;
}
