#!/usr/bin/env python3
"""Local stand-in for the provider: XML-RPC API servers, download server and a control endpoint.

    python3 sandbox/provider.py --state-dir DIR [--api-port N] [--download-port N]
                                [--control-port N] [--<switch>[=value] ...]

Prints one line when ready:
    sandbox ready api=<port> download=<port> control=<port> endpoints=<DIR/endpoints.ini>
and serves until SIGTERM or SIGINT. See README.md beside this file.
"""

import sys

# Keep the source folder free of compiled files; the sandbox starts often and briefly.
sys.dont_write_bytecode = True

import argparse  # noqa: E402
import os  # noqa: E402
import selectors  # noqa: E402
import signal  # noqa: E402
import socket  # noqa: E402
import ssl  # noqa: E402
import threading  # noqa: E402

import api  # noqa: E402
import download  # noqa: E402
import httpserve  # noqa: E402
import keys  # noqa: E402
import switches as switches_mod  # noqa: E402
import wire  # noqa: E402

API_PATHS = ("/index.pl", "/_dev/index.pl")


def _escape_log(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


class CallLog:
    """Lines of the XML-RPC calls received, in arrival order (served on GET /calls)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._lines = []

    def add(self, method, members):
        fields = [_escape_log(method)]
        for name, value in members:
            if not isinstance(value, str):
                value = repr(value)
            fields.append(_escape_log(name) + "=" + _escape_log(value))
        with self._lock:
            self._lines.append("\t".join(fields) + "\n")

    def text(self):
        with self._lock:
            return "".join(self._lines)

    def clear(self):
        with self._lock:
            self._lines = []


class ConnectionCount:
    """TCP connections accepted by the API and the download server (served on GET /connections)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._counts = {"api": 0, "download": 0}

    def add(self, kind):
        with self._lock:
            self._counts[kind] += 1

    def text(self):
        with self._lock:
            return "".join("%s=%d\n" % item for item in sorted(self._counts.items()))

    def clear(self):
        with self._lock:
            self._counts = dict.fromkeys(self._counts, 0)


class Provider:
    def __init__(self, state_dir, switches):
        self.state_dir = state_dir
        self.switches = switches
        self.api = api.Api()
        self.calls = CallLog()
        self.connection_count = ConnectionCount()
        self.download = download.Download(state_dir, switches)
        self.connections = httpserve.Connections()

    # ---- API server --------------------------------------------------------------

    def api_app(self, request):
        sw = self.switches.snapshot()
        if sw["http500"]:
            resp = httpserve.html_page(500, "Internal Server Error",
                                       "The server encountered an internal error or misconfiguration "
                                       "and was unable to complete your request.")
        elif request.path not in API_PATHS:
            resp = httpserve.html_page(404, "Not Found", "The requested URL was not found on this server.")
        elif request.method != "POST":
            resp = httpserve.html_page(405, "Method Not Allowed", "The requested method is not allowed.")
            resp.headers.append(("Allow", "POST"))
        else:
            try:
                method, members = wire.parse_call(request.body)
            except wire.RequestError as err:
                body = wire.fault(10000, str(err))
            else:
                self.calls.add(method, members)
                body = self.api.call(method, members)
                if sw["lose_answer"] and method == sw["lose_answer"]:
                    # Carried out, but the connection ends before the answer goes out.
                    return None
            resp = httpserve.Response(200, body, "text/xml")
            resp.chunked = sw["chunked"]
            resp.close_halfway = sw["close_halfway"]
        resp.delay_ms = sw["slow_ms"]
        resp.close = not sw["keep_alive"]
        return resp

    # ---- control endpoint --------------------------------------------------------

    def control_app(self, request):
        path, query = request.path, request.query
        ok = httpserve.Response(200, b"ok\n")
        try:
            if request.method == "GET" and path == "/calls":
                return httpserve.Response(200, self.calls.text().encode("utf-8"), "text/plain; charset=utf-8")
            if request.method == "GET" and path == "/connections":
                return httpserve.Response(200, self.connection_count.text().encode("ascii"))
            if request.method == "GET" and path == "/switches":
                text = "".join("%s=%s\n" % (k, int(v) if isinstance(v, bool) else v)
                               for k, v in self.switches.snapshot().items())
                return httpserve.Response(200, text.encode("utf-8"))
            if request.method != "POST":
                return httpserve.Response(405, b"POST expected\n")
            if path == "/switch":
                name, sep, value = request.body.decode("utf-8").strip("\r\n").partition("=")
                if not sep:
                    return httpserve.Response(400, b"body must be name=value\n")
                self.switches.set(name.strip(), value)
                return ok
            if path == "/reset":
                self.api.reset()
                self.switches.reset()
                self.calls.clear()
                self.connection_count.clear()
                return ok
            if path == "/connections/clear":
                self.connection_count.clear()
                return ok
            if path == "/calls/clear":
                self.calls.clear()
                return ok
            if path == "/canned":
                method = ""
                for pair in query.split("&"):
                    key, _, value = pair.partition("=")
                    if key == "method":
                        method = _unquote(value)
                if not method:
                    return httpserve.Response(400, b"method missing\n")
                self.api.set_canned(method, request.body)
                return ok
            return httpserve.Response(404, b"unknown control path\n")
        except (ValueError, UnicodeDecodeError) as err:
            return httpserve.Response(400, (str(err) + "\n").encode("utf-8"))


def _unquote(text):
    from urllib.parse import unquote
    return unquote(text)


def _listen(port):
    """Listening sockets on 127.0.0.1 (and on ::1 with the same port, when the host has it)."""
    v4 = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    v4.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    v4.bind(("127.0.0.1", port))
    v4.listen(128)
    socks = [v4]
    if socket.has_ipv6:
        try:
            v6 = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
            v6.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            v6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            v6.bind(("::1", v4.getsockname()[1]))
            v6.listen(128)
            socks.append(v6)
        except OSError:
            v6.close()
    for s in socks:
        s.setblocking(False)
    return socks


def _tls_context(state_dir, cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(state_dir, cert), os.path.join(state_dir, key))
    return ctx


def _write_endpoints(state_dir, api_port, download_port):
    path = os.path.join(state_dir, "endpoints.ini")
    text = ("[endpoints]\n"
            "live_host = localhost:%(api)d\n"
            "sandbox_host = localhost:%(api)d\n"
            "devel_host = 127.0.0.1:%(api)d\n"
            "download_base = https://localhost:%(dl)d/ressources/tarnwick/\n"
            "wiki_base = https://localhost:%(dl)d/wiki\n"
            "website = https://localhost:%(dl)d/\n"
            "ca_file = %(ca)s\n"
            "update_signer_key = %(signer)s\n"
            % {"api": api_port, "dl": download_port, "ca": keys.CA_CERT, "signer": keys.SIGNER_PUB})
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)
    return path


def _parse_args(argv):
    parser = argparse.ArgumentParser(description="Local provider sandbox", allow_abbrev=False)
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--api-port", type=int, default=0)
    parser.add_argument("--download-port", type=int, default=0)
    parser.add_argument("--control-port", type=int, default=0)
    # A test that starts the sandbox passes a pipe as standard input: when the test process ends
    # in any way (also killed or aborted), the pipe closes and the sandbox stops with it.
    parser.add_argument("--exit-with-stdin", action="store_true")
    args, rest = parser.parse_known_args(argv)
    flags = []
    for item in rest:
        if not item.startswith("--"):
            parser.error("unexpected argument %r" % item)
        name, sep, value = item[2:].partition("=")
        flags.append((name.replace("-", "_"), value if sep else "1"))
    return args, flags


def main(argv):
    args, flags = _parse_args(argv)
    sw = switches_mod.Switches()
    for name, value in flags:
        try:
            sw.set_initial(name, value)
        except ValueError as err:
            print("provider: --%s: %s" % (name, err), file=sys.stderr)
            return 2

    state_dir = os.path.abspath(args.state_dir)
    os.makedirs(state_dir, exist_ok=True)
    keys.ensure_keys(state_dir)
    provider = Provider(state_dir, sw)
    api_ctx = _tls_context(state_dir, keys.SERVER_CERT, keys.SERVER_KEY)
    wrong_ctx = _tls_context(state_dir, keys.WRONG_CERT, keys.WRONG_KEY)
    download_ctx = _tls_context(state_dir, keys.SERVER_CERT, keys.SERVER_KEY)

    api_socks = _listen(args.api_port)
    download_socks = _listen(args.download_port)
    control_socks = _listen(args.control_port)
    ports = [s[0].getsockname()[1] for s in (api_socks, download_socks, control_socks)]
    endpoints = _write_endpoints(state_dir, ports[0], ports[1])
    # Sign the published setup now, so the first download does not wait for openssl.
    provider.download.setup_files(sw.get("version"))

    stop_r, stop_w = os.pipe()
    os.set_blocking(stop_w, False)
    stopping = []

    def on_signal(signum, frame):
        stopping.append(signum)
        try:
            os.write(stop_w, b"x")
        except OSError:
            pass

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    selector = selectors.DefaultSelector()
    for s in api_socks:
        selector.register(s, selectors.EVENT_READ, "api")
    for s in download_socks:
        selector.register(s, selectors.EVENT_READ, "download")
    for s in control_socks:
        selector.register(s, selectors.EVENT_READ, "control")
    selector.register(stop_r, selectors.EVENT_READ, "stop")
    if args.exit_with_stdin:
        selector.register(sys.stdin.fileno(), selectors.EVENT_READ, "stop")

    print("sandbox ready api=%d download=%d control=%d endpoints=%s" % (ports[0], ports[1], ports[2], endpoints),
          flush=True)

    while not stopping:
        for key, _ in selector.select():
            kind = key.data
            if kind == "stop":
                # A signal, or the end of standard input (the test process is gone): without
                # this mark the loop would find standard input readable forever.
                stopping.append("stop")
                break
            try:
                conn, _ = key.fileobj.accept()
            except (BlockingIOError, InterruptedError, ConnectionAbortedError):
                continue
            conn.setblocking(True)
            if kind != "control":
                provider.connection_count.add(kind)
            if kind == "api":
                ctx = wrong_ctx if sw.get("wrong_host_cert") else api_ctx
                target = (conn, ctx, provider.api_app, provider.connections,
                          lambda: sw.get("idle_close_ms") / 1000.0)
            elif kind == "download":
                if sw.get("download_down"):
                    conn.close()
                    continue
                target = (conn, download_ctx, provider.download.app, provider.connections)
            else:
                target = (conn, None, provider.control_app, provider.connections)
            threading.Thread(target=httpserve.serve_connection, args=target, daemon=True).start()

    for key in list(selector.get_map().values()):
        if key.data != "stop":
            key.fileobj.close()
    provider.connections.close_all()
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    code = main(sys.argv[1:])
    # Connection threads are daemons blocked in socket calls; end without waiting for them.
    os._exit(code)
