"""Misbehaviour switches, the control endpoint (call log, canned answers) and the process itself."""

import os
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import xmlrpc.client

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sandbox_client import (PROVIDER, Sandbox, SandboxCase, read_http_answer,  # noqa: E402
                            read_to_close, tarncli_request)

DEMO = [("login", "demo"), ("password", "demo")]


class ApiSwitches(SandboxCase):
    def send_and_read_to_close(self, sock, timeout=5.0):
        sock.sendall(tarncli_request("server.list_servers", DEMO, self.sb.api_port))
        return read_to_close(sock, timeout)

    def test_chunked_answer(self):
        self.sb.switch("chunked", "1")
        with self.sb.tls_socket() as sock:
            sock.sendall(tarncli_request("server.list_servers", DEMO, self.sb.api_port))
            data, _ = read_to_close(sock, timeout=0.5)
        head, _, body = data.partition(b"\r\n\r\n")
        self.assertIn(b"Transfer-Encoding: chunked", head)
        self.assertNotIn(b"Content-Length", head)
        self.assertGreater(body.count(b"\r\n"), 4, "several chunks")
        self.assertTrue(body.endswith(b"\r\n0\r\n\r\n"))
        # A client that understands chunks gets the whole document.
        self.assertEqual(self.sb.call("server.list_servers")["status"], "100")

    def test_slow_answer(self):
        self.sb.switch("slow_ms", "400")
        start = time.monotonic()
        self.sb.call("debug.get_api_version")
        self.assertGreaterEqual(time.monotonic() - start, 0.4)

    def test_idle_close_ends_only_a_waiting_connection(self):
        # Limit 0.3 s, answers 0.5 s late: the wait for an answer is no idle time.
        self.sb.switch("idle_close_ms", "300")
        self.sb.switch("slow_ms", "500")
        with self.sb.tls_socket() as sock:
            for _ in range(2):
                sock.sendall(tarncli_request("debug.get_api_version", DEMO, self.sb.api_port))
                self.assertEqual(read_http_answer(sock)[0], "HTTP/1.1 200 OK")
            start = time.monotonic()
            data, closed = read_to_close(sock, timeout=5.0)
            waited = time.monotonic() - start
        # Closed with a TLS close alert (an orderly end of the stream), after the limit.
        self.assertEqual((data, closed), (b"", True))
        self.assertGreaterEqual(waited, 0.25)
        self.assertLess(waited, 5.0)
        _, text = self.sb.control("GET", "/switches")
        self.assertIn("idle_close_ms=300\n", text)

    def test_tls_sessions_resume(self):
        # A reconnect after the server closed an idle connection costs one TLS round trip only
        # if the session can be resumed (TLS 1.2 and 1.3 alike).
        for version in (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_3):
            with self.subTest(version=version):
                context = ssl.create_default_context(cafile=self.sb.ca_file)
                context.minimum_version = context.maximum_version = version
                session = None
                for resumed in (False, True):
                    raw = socket.create_connection(("127.0.0.1", self.sb.api_port), timeout=10)
                    with context.wrap_socket(raw, server_hostname="localhost", session=session) as sock:
                        sock.sendall(tarncli_request("debug.get_api_version", DEMO, self.sb.api_port))
                        self.assertEqual(read_http_answer(sock)[0], "HTTP/1.1 200 OK")
                        self.assertEqual(sock.session_reused, resumed)
                        session = sock.session

    def test_close_halfway(self):
        self.sb.switch("close_halfway", "1")
        with self.sb.tls_socket() as sock:
            data, closed = self.send_and_read_to_close(sock)
        self.assertTrue(closed)
        head, _, body = data.partition(b"\r\n\r\n")
        length = int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0])
        self.assertEqual(len(body), length // 2)

    def test_wrong_host_certificate(self):
        self.sb.switch("wrong_host_cert", "1")
        with self.assertRaises(ssl.SSLCertVerificationError):
            self.sb.tls_socket().close()
        # Same CA, other name.
        with self.sb.tls_socket(server_hostname="wrong-host.example") as sock:
            sock.sendall(tarncli_request("debug.get_api_version", DEMO, self.sb.api_port))
            self.assertEqual(read_http_answer(sock)[0], "HTTP/1.1 200 OK")
        self.sb.switch("wrong_host_cert", "0")
        self.sb.tls_socket().close()

    def test_http_500_page(self):
        self.sb.switch("http500", "1")
        status, headers, body = self.sb.raw_post(tarncli_request("debug.get_api_version", DEMO, 0).split(b"\r\n\r\n", 1)[1])
        self.assertEqual(status, 500)
        self.assertTrue(headers["Content-Type"].startswith("text/html"))
        self.assertIn(b"Internal Server Error", body)

    def test_keep_alive_off_closes_after_each_answer(self):
        self.sb.switch("keep_alive", "0")
        for port in (self.sb.api_port, self.sb.download_port):
            with self.subTest(port=port), self.sb.tls_socket(port=port) as sock:
                if port == self.sb.api_port:
                    data, closed = self.send_and_read_to_close(sock)
                else:
                    sock.sendall(b"GET /ressources/tarnwick/version.txt HTTP/1.1\r\nHost: localhost\r\n\r\n")
                    data, closed = read_to_close(sock)
                self.assertTrue(closed)
                self.assertIn(b"Connection: close\r\n", data)

    def test_connections_are_counted_per_server(self):
        def counts():
            return self.sb.control("GET", "/connections")[1]
        self.assertEqual(counts(), "api=0\ndownload=0\n")
        # Two calls on one kept-alive connection count once; the control port is not counted.
        with self.sb.tls_socket() as sock:
            for _ in range(2):
                sock.sendall(tarncli_request("debug.get_api_version", DEMO, self.sb.api_port))
                self.assertEqual(read_http_answer(sock)[0], "HTTP/1.1 200 OK")
        self.sb.call("debug.get_api_version")
        self.assertEqual(self.sb.get("/ressources/tarnwick/version.txt")[0], 200)
        self.assertEqual(counts(), "api=2\ndownload=1\n")
        self.sb.control("POST", "/connections/clear")
        self.assertEqual(counts(), "api=0\ndownload=0\n")
        self.sb.call("debug.get_api_version")
        self.sb.control("POST", "/reset")
        self.assertEqual(counts(), "api=0\ndownload=0\n")

    def test_bad_switches_are_refused(self):
        for body in (b"no_such=1", b"keep_alive=maybe", b"slow_ms=-1", b"idle_close_ms=x", b"novalue"):
            with self.subTest(body=body):
                self.assertEqual(self.sb.control("POST", "/switch", body)[0], 400)
        _, text = self.sb.control("GET", "/switches")
        self.assertIn("keep_alive=1\n", text)


class ControlEndpoint(SandboxCase):
    def test_call_log_in_arrival_order_with_escapes(self):
        self.sb.call("debug.get_api_version")
        with self.sb.tls_socket() as sock:
            sock.sendall(tarncli_request("support.create_ticket",
                                         DEMO + [("ticket_queue", "1"), ("ticket_subject", "a\tb\\c &amp; <ü>"),
                                                 ("ticket_content", "line 1\r\nline 2")], self.sb.api_port))
            read_http_answer(sock)
        with self.assertRaises(xmlrpc.client.Fault):
            self.sb.call("server.list_servers", login="", password="")
        self.assertEqual(self.sb.calls(),
                         "debug.get_api_version\tlogin=demo\tpassword=demo\n"
                         "support.create_ticket\tlogin=demo\tpassword=demo\tticket_queue=1\t"
                         "ticket_subject=a\\tb\\\\c &amp; <ü>\tticket_content=line 1\\r\\nline 2\n"
                         "server.list_servers\tlogin=\tpassword=\n")
        self.sb.control("POST", "/calls/clear")
        self.assertEqual(self.sb.calls(), "")

    def test_canned_answer_after_the_login_check(self):
        document = (b'<?xml version="1.0"?><methodResponse><params><param><value><struct>'
                    b'<member><name>status</name><value><string>100</string></value></member>'
                    b'<member><name>server_list_data</name><value><struct><member><name>1</name><value><struct>'
                    b'<member><name>srv_name</name><value><string>a\nb</string></value></member>'
                    b'</struct></value></member></struct></value></member></struct></value></param></params>'
                    b'</methodResponse>')
        self.assertEqual(self.sb.control("POST", "/canned?method=server.list_servers", document)[0], 200)
        status, _, body = self.sb.raw_post(tarncli_request("server.list_servers", DEMO, 0).split(b"\r\n\r\n", 1)[1])
        self.assertEqual(body, document)
        # Other methods and bad logins are answered as usual.
        self.assertEqual(self.sb.call("debug.get_api_version")["status"], "100")
        _, _, refused = self.sb.raw_post(tarncli_request("server.list_servers", [("login", "demo"), ("password", "x")],
                                                         0).split(b"\r\n\r\n", 1)[1])
        self.assertIn(b"<int>10033</int>", refused)
        self.sb.control("POST", "/canned?method=server.list_servers", b"")
        self.assertEqual(len(self.sb.call("server.list_servers")["server_list_data"]), 3)

    def test_reset_forgets_canned_answers(self):
        self.sb.control("POST", "/canned?method=debug.get_api_version", b"<x/>")
        self.sb.control("POST", "/reset")
        self.assertEqual(self.sb.call("debug.get_api_version")["status"], "100")


class Process(unittest.TestCase):
    def test_ready_line_and_endpoint_settings(self):
        with Sandbox() as sb:
            self.assertEqual(sb.ready_line, "sandbox ready api=%d download=%d control=%d endpoints=%s" % (
                sb.api_port, sb.download_port, sb.control_port, os.path.join(sb.state_dir, "endpoints.ini")))
            with open(sb.endpoints) as f:
                text = f.read()
            self.assertEqual(text, (
                "[endpoints]\nlive_host = localhost:{a}\nsandbox_host = localhost:{a}\ndevel_host = 127.0.0.1:{a}\n"
                "download_base = https://localhost:{d}/ressources/tarnwick/\nwiki_base = https://localhost:{d}/wiki\n"
                "website = https://localhost:{d}/\nca_file = ca.pem\nupdate_signer_key = signer-pub.pem\n"
            ).format(a=sb.api_port, d=sb.download_port))

    def test_stops_promptly_with_open_connections(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                sb = Sandbox()
                idle = [sb.tls_socket(), sb.tls_socket(port=sb.download_port),
                        socket.create_connection(("127.0.0.1", sb.control_port))]
                sb.call("debug.get_api_version")
                start = time.monotonic()
                sb.proc.send_signal(sig)
                self.assertEqual(sb.proc.wait(timeout=5), 0)
                self.assertLess(time.monotonic() - start, 1.0)
                sb.stop()
                for sock in idle:
                    sock.close()

    def test_restart_reuses_keys_and_takes_fixed_ports(self):
        with tempfile.TemporaryDirectory() as state:
            with Sandbox(state_dir=state) as first:
                with open(os.path.join(state, "ca.pem"), "rb") as f:
                    ca = f.read()
                ports = (first.api_port, first.download_port, first.control_port)
            flags = ["--api-port=%d" % ports[0], "--download-port=%d" % ports[1], "--control-port=%d" % ports[2]]
            with Sandbox(*flags, state_dir=state) as second:
                self.assertEqual((second.api_port, second.download_port, second.control_port), ports)
                with open(os.path.join(state, "ca.pem"), "rb") as f:
                    self.assertEqual(f.read(), ca)
                self.assertEqual(second.call("debug.get_api_version")["status"], "100")

    def test_flags_are_starting_switches(self):
        with Sandbox("--version=1.0.0_20130101", "--keep_alive=0") as sb:
            sb.control("POST", "/reset")
            self.assertEqual(sb.get("/ressources/tarnwick/version.txt"), (200, b"1.0.0_20130101\r\n"))
            self.assertIn("keep_alive=0\n", sb.control("GET", "/switches")[1])
        bad = subprocess.run([sys.executable, PROVIDER, "--state-dir", tempfile.gettempdir(), "--no_such_switch"],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(bad.returncode, 2)
        self.assertEqual(bad.stdout, "")


if __name__ == "__main__":
    unittest.main()
