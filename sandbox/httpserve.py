"""HTTP/1.1 framing for the sandbox's three servers, written by hand to control every byte.

One thread per connection. Requests are read with Content-Length; each answer
(head and body) leaves in one sendall with Nagle's algorithm off. Connections
stay open between requests (HTTP/1.1 keep-alive) until the client closes, the
client asks for "Connection: close", the answer says so, or the connection has
waited for its next request longer than its idle limit (IDLE_TIMEOUT unless the
server gives another).
"""

import email.utils
import socket
import threading
import time

IDLE_TIMEOUT = 30.0
HANDSHAKE_TIMEOUT = 10.0
MAX_HEAD = 64 * 1024
MAX_BODY = 16 * 1024 * 1024

REASONS = {200: "OK", 301: "Moved Permanently", 302: "Found", 303: "See Other",
           307: "Temporary Redirect", 308: "Permanent Redirect",
           400: "Bad Request", 404: "Not Found", 405: "Method Not Allowed",
           411: "Length Required", 413: "Payload Too Large", 500: "Internal Server Error"}


class Request:
    def __init__(self, method, target, version, headers, body):
        self.method = method
        self.target = target
        self.path, _, self.query = target.partition("?")
        self.version = version
        self.headers = headers  # lower-case name -> value (last one wins)
        self.body = body

    def wants_close(self):
        connection = self.headers.get("connection", "").lower()
        if self.version == "HTTP/1.0":
            return "keep-alive" not in connection
        return "close" in connection


class Response:
    """An answer and how to deliver it.

    chunked: body goes out with Transfer-Encoding: chunked, in several chunks.
    delay_ms: wait this long before sending.
    close_halfway: send the head and half of the body, then close the connection.
    close: close the connection after this answer (a "Connection: close" header is sent).
    head_only: answer to HEAD: the head as for GET, no body.
    """

    def __init__(self, status, body=b"", content_type="text/plain", headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = list(headers or [])
        self.chunked = False
        self.delay_ms = 0
        self.close_halfway = False
        self.close = False
        self.head_only = False


def html_page(status, title, text):
    body = ("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head>\n<title>%d %s</title>\n"
            "</head><body>\n<h1>%s</h1>\n<p>%s</p>\n<hr>\n<address>Apache Server at localhost</address>\n"
            "</body></html>\n" % (status, title, title, text)).encode("ascii")
    return Response(status, body, "text/html; charset=iso-8859-1")


def _chunks(body):
    if not body:
        return b"0\r\n\r\n"
    size = max(1, len(body) // 3)
    out = []
    for start in range(0, len(body), size):
        piece = body[start:start + size]
        out.append(b"%x\r\n" % len(piece) + piece + b"\r\n")
    out.append(b"0\r\n\r\n")
    return b"".join(out)


def encode_response(resp):
    """The bytes of the answer: head and (possibly chunked) body."""
    lines = ["HTTP/1.1 %d %s" % (resp.status, REASONS.get(resp.status, "Unknown")),
             "Date: " + email.utils.formatdate(usegmt=True),
             "Server: Apache"]
    body = resp.body
    if resp.chunked:
        lines.append("Transfer-Encoding: chunked")
        body = _chunks(body)
    else:
        lines.append("Content-Length: %d" % len(body))
    if resp.content_type:
        lines.append("Content-Type: " + resp.content_type)
    for name, value in resp.headers:
        lines.append("%s: %s" % (name, value))
    if resp.close:
        lines.append("Connection: close")
    head = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")
    return head, (b"" if resp.head_only else body)


class Connections:
    """Open client sockets, so that shutdown can wake and end every connection thread."""

    def __init__(self):
        self._lock = threading.Lock()
        self._socks = set()

    def add(self, sock):
        with self._lock:
            self._socks.add(sock)

    def discard(self, sock):
        with self._lock:
            self._socks.discard(sock)

    def close_all(self):
        with self._lock:
            socks = list(self._socks)
            self._socks.clear()
        for sock in socks:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def _read_request(sock, buf, idle_limit=IDLE_TIMEOUT):
    """Reads one request. Gives (request or None, rest of buffer); None when the client is gone.

    Before the request's first byte the connection waits at most idle_limit seconds (a timeout
    ends it); once the request has begun, IDLE_TIMEOUT holds for the rest of it.
    """
    if not buf:
        sock.settimeout(idle_limit)
        data = sock.recv(65536)
        if not data:
            return None, b""
        buf = data
        sock.settimeout(IDLE_TIMEOUT)
    while b"\r\n\r\n" not in buf:
        if len(buf) > MAX_HEAD:
            return None, b""
        data = sock.recv(65536)
        if not data:
            return None, b""
        buf += data
    head, _, buf = buf.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        return Request("", "", "HTTP/1.1", {}, b""), b""
    headers = {}
    for line in lines[1:]:
        name, sep, value = line.partition(":")
        if sep:
            headers[name.strip().lower()] = value.strip()
    length = headers.get("content-length", "0")
    length = int(length) if length.isdigit() else 0
    if length > MAX_BODY:
        return None, b""
    if length > len(buf) and headers.get("expect", "").lower() == "100-continue":
        sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    while len(buf) < length:
        data = sock.recv(65536)
        if not data:
            return None, b""
        buf += data
    return Request(parts[0], parts[1], parts[2], headers, buf[:length]), buf[length:]


def serve_connection(sock, tls_context, app, connections, idle_limit=None):
    """Runs one client connection to its end. app(request) gives a Response.

    idle_limit(), if given, is read before each wait for a request: the seconds a kept-alive
    connection may wait for it (0 for IDLE_TIMEOUT). The server then closes it the orderly way,
    as servers that end idle kept-alive connections do.
    """
    connections.add(sock)
    conn = sock
    abrupt = False
    try:
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if tls_context is not None:
            sock.settimeout(HANDSHAKE_TIMEOUT)
            conn = tls_context.wrap_socket(sock, server_side=True)
            # wrap_socket detaches sock: from now on the TLS socket owns the descriptor.
            connections.discard(sock)
            connections.add(conn)
        conn.settimeout(IDLE_TIMEOUT)
        buf = b""
        while True:
            limit = idle_limit() if idle_limit is not None else 0
            request, buf = _read_request(conn, buf, limit if limit > 0 else IDLE_TIMEOUT)
            if request is None:
                return
            if request.method == "":
                resp = html_page(400, "Bad Request", "Your browser sent a request that this server could not understand.")
                resp.close = True
            else:
                resp = app(request)
            if resp is None:
                return
            if request.method == "HEAD":
                resp.head_only = True
            if request.wants_close():
                resp.close = True
            if resp.delay_ms:
                time.sleep(resp.delay_ms / 1000.0)
            head, body = encode_response(resp)
            if resp.close_halfway:
                conn.sendall(head + body[:len(body) // 2])
                abrupt = True
                return
            conn.sendall(head + body)
            if resp.close:
                return
    except (OSError, ValueError):
        return
    finally:
        connections.discard(sock)
        connections.discard(conn)
        if conn is not sock and not abrupt:
            # TLS close alert first, so that the client sees an orderly end of the stream.
            try:
                conn.settimeout(0.5)
                conn.unwrap()
            except (OSError, ValueError):
                pass
        try:
            conn.close()
        except OSError:
            pass
