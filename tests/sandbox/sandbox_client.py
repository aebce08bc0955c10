"""Helpers for the sandbox smoke tests: start the provider, talk to it through its CA."""

import http.client
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import unittest
import xmlrpc.client

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROVIDER = os.path.join(ROOT, "sandbox", "provider.py")
READY_RE = re.compile(r"^sandbox ready api=(\d+) download=(\d+) control=(\d+) endpoints=(.+)$")

# One state folder for the whole test run: keys are made once and reused by every start.
_SHARED_STATE = None


def shared_state_dir():
    global _SHARED_STATE
    if _SHARED_STATE is None:
        _SHARED_STATE = tempfile.TemporaryDirectory(prefix="sandbox-test-")
    return _SHARED_STATE.name


class Cp1252Transport(xmlrpc.client.SafeTransport):
    """The provider writes Windows-1252 under a declaration that names no encoding.

    A conforming XML parser would read it as UTF-8, so the declaration is made
    explicit before parsing (the client under development converts instead).
    """

    def parse_response(self, response):
        body = response.read()
        self.last_body = body
        body = body.replace(b'<?xml version="1.0"?>', b'<?xml version="1.0" encoding="windows-1252"?>', 1)
        parser, unmarshaller = self.getparser()
        parser.feed(body)
        parser.close()
        return unmarshaller.close()


class Sandbox:
    """A running provider process in a state folder, stopped with SIGTERM."""

    def __init__(self, *flags, state_dir=None):
        self.state_dir = state_dir or shared_state_dir()
        self.proc = subprocess.Popen([sys.executable, PROVIDER, "--state-dir", self.state_dir, *flags],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().rstrip("\n")
        match = READY_RE.match(line)
        if not match:
            self.proc.kill()
            raise RuntimeError("no ready line: %r %s" % (line, self.proc.stderr.read()))
        self.ready_line = line
        self.api_port, self.download_port, self.control_port = (int(match.group(i)) for i in (1, 2, 3))
        self.endpoints = match.group(4)
        self.ca_file = os.path.join(self.state_dir, "ca.pem")
        self.ssl_context = ssl.create_default_context(cafile=self.ca_file)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout=5)
        finally:
            self.proc.stdout.close()
            self.proc.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # ---- API --------------------------------------------------------------------

    def proxy(self, path="/index.pl", host="localhost"):
        transport = Cp1252Transport(context=self.ssl_context)
        return xmlrpc.client.ServerProxy("https://%s:%d%s" % (host, self.api_port, path),
                                         transport=transport)

    def call(self, method, login="demo", password="demo", path="/index.pl", **params):
        """One call with login and password first; gives the answer struct or raises Fault."""
        struct = {"login": login, "password": password}
        struct.update(params)
        with self.proxy(path) as proxy:
            return getattr(proxy, method)(struct)

    def tls_socket(self, port=None, server_hostname="localhost"):
        """A verified TLS connection to the API server (or another of the sandbox's ports)."""
        raw = socket.create_connection(("127.0.0.1", port or self.api_port), timeout=10)
        return self.ssl_context.wrap_socket(raw, server_hostname=server_hostname)

    def raw_post(self, body, path="/index.pl", headers=None):
        """Posts bytes to the API; gives (status, headers, body)."""
        conn = http.client.HTTPSConnection("localhost", self.api_port, context=self.ssl_context, timeout=10)
        try:
            conn.request("POST", path, body=body, headers=headers or {"Content-Type": "text/xml"})
            resp = conn.getresponse()
            return resp.status, dict(resp.getheaders()), resp.read()
        finally:
            conn.close()

    # ---- download server ---------------------------------------------------------

    def get(self, path):
        conn = http.client.HTTPSConnection("localhost", self.download_port, context=self.ssl_context, timeout=10)
        try:
            conn.request("GET", path)
            resp = conn.getresponse()
            return resp.status, resp.read()
        finally:
            conn.close()

    # ---- control -----------------------------------------------------------------

    def control(self, method, path, body=b""):
        conn = http.client.HTTPConnection("127.0.0.1", self.control_port, timeout=10)
        try:
            conn.request(method, path, body=body)
            resp = conn.getresponse()
            return resp.status, resp.read().decode("utf-8")
        finally:
            conn.close()

    def switch(self, name, value):
        status, text = self.control("POST", "/switch", ("%s=%s" % (name, value)).encode())
        if status != 200:
            raise RuntimeError("switch %s=%s: %s %s" % (name, value, status, text))

    def calls(self):
        _, text = self.control("GET", "/calls")
        return text


def tarncli_request(method, members, port, path="/index.pl"):
    """A request written the way tarncli writes it: CR LF lines, all values as strings, "HOST"."""
    def esc(text):
        return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    lines = ['<?xml version="1.0"?>', "<methodCall>", "<methodName>%s</methodName>" % method,
             "<params>", "<param>", "<value><struct>"]
    for name, value in members:
        lines += ["<member><name>%s</name>" % name, "<value><string>%s</string></value>" % esc(value), "</member>"]
    lines += ["</struct></value>", "</param>", "</params>", "</methodCall>"]
    body = ("\r\n".join(lines) + "\r\n").encode("utf-8")
    head = ("POST %s HTTP/1.1\r\nHOST: localhost:%d\r\nUser-Agent: laz_unt_vantel_api/r1\r\n"
            "Content-Length: %d\r\nContent-Type: text/xml\r\n\r\n" % (path, port, len(body))).encode("ascii")
    return head + body


def read_http_answer(sock):
    """Reads one answer framed by Content-Length. Gives (status line, headers dict, body)."""
    buf = b""
    while b"\r\n\r\n" not in buf:
        data = sock.recv(65536)
        if not data:
            raise ConnectionError("closed before the head ended: %r" % buf)
        buf += data
    head, _, body = buf.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    while len(body) < length:
        data = sock.recv(65536)
        if not data:
            raise ConnectionError("closed after %d of %d body bytes" % (len(body), length))
        body += data
    return lines[0], headers, body


def read_to_close(sock, timeout=5.0):
    """Everything the server sends until it closes the connection (or timeout passes)."""
    sock.settimeout(timeout)
    data = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return data, True
            data += chunk
    except (TimeoutError, socket.timeout):
        return data, False
    except (ssl.SSLError, ConnectionResetError):
        return data, True


class SandboxCase(unittest.TestCase):
    """One sandbox per test class, reset to its initial data before every test."""

    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()

    def setUp(self):
        self.sb.control("POST", "/reset")
