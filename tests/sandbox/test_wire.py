"""Answers as bytes: HTTP framing, the compact document form and Windows-1252 text."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sandbox_client import SandboxCase, read_http_answer, read_to_close, tarncli_request  # noqa: E402

DEMO = [("login", "demo"), ("password", "demo")]
TYPES = rb"(string|int|i4|boolean|double|base64|struct|array)"


class WireForm(SandboxCase):
    def exchange(self, method, members, path="/index.pl"):
        with self.sb.tls_socket() as sock:
            sock.sendall(tarncli_request(method, members, self.sb.api_port, path))
            return read_http_answer(sock)

    def test_answers_are_compact_typed_and_framed(self):
        calls = [("server.get_details", DEMO + [("srv_id", "4711")]),
                 ("server.list_servers", DEMO),
                 ("domain.get_domain_order_details", DEMO + [("order_id", "3102")]),
                 ("domain.redirect_get_active_records", DEMO + [("domain_id", "8801")]),
                 ("server.get_traffic_graph", DEMO + [("srv_id", "4711"), ("graph_mode", "3")]),
                 ("support.get_customer_ticket_data", DEMO + [("ticket_limit", "20"), ("ticket_status", "")])]
        for method, members in calls:
            with self.subTest(method=method):
                status, headers, body = self.exchange(method, members)
                self.assertEqual(status, "HTTP/1.1 200 OK")
                self.assertEqual(int(headers["content-length"]), len(body))
                self.assertTrue(body.startswith(b'<?xml version="1.0"?><methodResponse><params><param><value><struct>'))
                self.assertTrue(body.endswith(b"</struct></value></param></params></methodResponse>"))
                self.assertIsNone(re.search(rb">\s+<", body), "characters between tags")
                self.assertIsNone(re.search(rb"<value>(?!<%s>)" % TYPES, body), "value without type element")
                self.assertNotIn(b"\r\n", body)
                self.assertIn(b"<member><name>status</name><value><string>100</string></value></member>", body)

    def test_text_is_windows_1252_with_references_for_the_rest(self):
        _, _, body = self.exchange("server.get_details", DEMO + [("srv_id", "4711")])
        self.assertIn(b"Root Server EX 40 \x96 N\xfcrnberg", body)
        self.assertIn(b"<string>Xk7#pLq2&amp;w&lt;9</string>", body)
        self.exchange("support.create_ticket", DEMO + [("ticket_queue", "1"), ("ticket_subject", "5 € \u2713 ok"),
                                                       ("ticket_content", "a\r\nb")])
        _, _, body = self.exchange("support.get_customer_ticket_data", DEMO + [("ticket_limit", "20"),
                                                                               ("ticket_status", "1")])
        self.assertIn(b"<string>5 \x80 &#10003; ok</string>", body)

    def test_fault_document(self):
        _, _, body = self.exchange("server.list_servers", [("login", "demo"), ("password", "")])
        self.assertEqual(body, b'<?xml version="1.0"?><methodResponse><fault><value><struct>'
                               b'<member><name>faultCode</name><value><int>10032</int></value></member>'
                               b'<member><name>faultString</name><value><string>Authentication failed: Empty password!'
                               b'</string></value></member></struct></value></fault></methodResponse>')

    def test_keyed_list_entries_are_structs_named_by_their_ids(self):
        _, _, body = self.exchange("domain.dns_get_active_records", DEMO + [("domain_id", "8801")])
        self.assertIn(b"<member><name>dns_records</name><value><struct><member><name>500101</name><value><struct>"
                      b"<member><name>dns_record_type</name><value><string>A</string></value></member>", body)

    def test_both_paths_and_http_errors(self):
        for path in ("/index.pl", "/_dev/index.pl"):
            status, _, body = self.exchange("debug.get_api_version", DEMO, path)
            self.assertEqual(status, "HTTP/1.1 200 OK", path)
        status, _, _ = self.exchange("debug.get_api_version", DEMO, "/other.pl")
        self.assertEqual(status, "HTTP/1.1 404 Not Found")
        with self.sb.tls_socket() as sock:
            sock.sendall(b"GET /index.pl HTTP/1.1\r\nHost: localhost\r\n\r\n")
            self.assertEqual(read_http_answer(sock)[0], "HTTP/1.1 405 Method Not Allowed")
        status, _, body = self.sb.raw_post(b"<methodCall><methodName>x</methodName")
        self.assertEqual(status, 200)
        self.assertIn(b"<name>faultCode</name><value><int>10000</int>", body)

    def test_connection_stays_open_for_further_requests(self):
        with self.sb.tls_socket() as sock:
            for _ in range(3):
                sock.sendall(tarncli_request("debug.get_api_version", DEMO, self.sb.api_port))
                status, headers, _ = read_http_answer(sock)
                self.assertEqual(status, "HTTP/1.1 200 OK")
                self.assertNotIn("connection", headers)
            # The server keeps quiet until the client closes (or 30 s pass).
            data, closed = read_to_close(sock, timeout=0.3)
            self.assertEqual((data, closed), (b"", False))

    def test_http_1_0_and_connection_close_end_the_connection(self):
        for version, extra in (("HTTP/1.0", ""), ("HTTP/1.1", "Connection: close\r\n")):
            with self.subTest(version=version, extra=extra), self.sb.tls_socket() as sock:
                request = tarncli_request("debug.get_api_version", DEMO, self.sb.api_port)
                request = request.replace(b"HTTP/1.1\r\n", (version + "\r\n" + extra).encode(), 1)
                sock.sendall(request)
                data, closed = read_to_close(sock)
                self.assertTrue(closed)
                self.assertIn(b"Connection: close\r\n", data)
                self.assertTrue(data.endswith(b"</methodResponse>"))


if __name__ == "__main__":
    unittest.main()
