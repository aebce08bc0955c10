"""The sandbox's XML-RPC methods for the demo customer, through Python's own xmlrpc.client."""

import os
import struct
import sys
import unittest
import xmlrpc.client
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sandbox_client import Sandbox, SandboxCase  # noqa: E402

SERVER_ENTRY = {"order_desc", "srv_id", "srv_main_ip", "srv_name", "status"}
SERVER_DETAILS = {"order_no", "order_desc", "srv_id", "srv_main_ip", "srv_name", "srv_netmask", "srv_broadcast",
                  "srv_gateway", "srv_status", "srv_default_pw", "srv_mac", "srv_mac2", "srv_cpu", "srv_cpu_cores",
                  "srv_cpu_mhz", "srv_64bit_support", "srv_ram_type", "srv_ram_size", "srv_hdd_type",
                  "srv_hdd_size", "srv_hdd_count", "srv_has_hwraid", "srv_hwraid_level", "srv_os_id",
                  "srv_os_name", "srv_os_is_64bit", "srv_main_ipv6_gateway", "srv_main_ipv6"}
OS_ENTRY = {"os_name", "os_is_64bit", "os_raidlevel", "os_status"}
ORDER_ENTRY = {"domain_id", "domain_name", "domain_name_idn", "order_status", "feature_redirect", "feature_dns"}
ORDER_DETAILS = {"order_status", "domain_name", "domain_name_idn", "domain_id", "redirect_record_free",
                 "redirect_record_max", "redirect_record_wildcard", "redirect_record_used",
                 "redirect_record_type", "dns_record_type"}
DNS_ENTRY = {"dns_record_type", "dns_record_name", "dns_record_prio", "dns_record_ttl", "dns_record_content"}
REDIRECT_ENTRY = {"redirect_record_type", "redirect_record_status_code", "redirect_record_name",
                  "redirect_record_location", "redirect_record_title", "redirect_record_description",
                  "redirect_record_author", "redirect_record_keywords", "redirect_record_robots",
                  "redirect_record_favicon"}
TICKET_ENTRY = {"status_message", "status_id", "changed", "created", "subject", "queue", "queue_id"}


def png_chunks(data):
    """Chunk types of a PNG, checking signature and every CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, kinds = 8, []
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind, payload = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + payload) & 0xFFFFFFFF == crc, "bad CRC in %r" % kind
        kinds.append(kind)
        pos += 12 + length
    return kinds


class DemoAnswers(SandboxCase):
    """Every method answers the demo customer with the members the client reads."""

    def call(self, method, **params):
        return self.sb.call(method, **params)

    def assert_keyed_list(self, answer, member, fields, at_least=1):
        self.assertEqual(answer["status"], "100")
        entries = answer[member]
        self.assertGreaterEqual(len(entries), at_least, member)
        for key, entry in entries.items():
            self.assertTrue(fields <= set(entry), "%s entry %s lacks %s" % (member, key, fields - set(entry)))
        return entries

    def test_debug_calls_answer_status_100_first(self):
        for path in ("/index.pl", "/_dev/index.pl"):
            with self.subTest(path=path):
                self.assertEqual(self.sb.call("debug.get_api_version", path=path)["status"], "100")
                answer = self.sb.call("debug.check_auth", path=path, client_name="Quellar_Tarnwick",
                                      client_version="0.6.3_20121026")
                self.assertEqual(list(answer)[0], "status")
                self.assertEqual(answer["status"], "100")

    def test_server_list_and_details(self):
        servers = self.assert_keyed_list(self.call("server.list_servers"), "server_list_data", SERVER_ENTRY, 3)
        with_ipv6 = []
        for order_id, entry in servers.items():
            details = self.call("server.get_details", srv_id=entry["srv_id"])
            self.assertEqual(details["status"], "100")
            self.assertEqual(set(details["server_details"]), SERVER_DETAILS)
            self.assertEqual(details["server_details"]["order_no"], order_id)
            with_ipv6.append(details["server_details"]["srv_main_ipv6"] != "")
        self.assertIn(True, with_ipv6)
        self.assertIn(False, with_ipv6, "one server has no IPv6 address")
        self.assertTrue(any("ü" in e["order_desc"] for e in servers.values()))

    def test_server_status_and_reverse_entries(self):
        status = self.call("server.get_server_status", srv_id="4711")
        for part in ("server_load", "server_connected", "server_on"):
            self.assertEqual(set(status[part]), {"message", "code"})
        v4 = self.call("server.ipaddr_get_reverse", srv_id="4711", ip_address="198.51.100.23")
        self.assertEqual(v4, {"ip_address": "198.51.100.23", "ptr_reverse_record": "web01.sonnenschein-hosting.example",
                              "status": "100"})
        v6 = self.call("server.ipv6addr_get_reverse", srv_id="4711", ipv6_address="2001:db8:1:4711::2")
        self.assertEqual(set(v6), {"ipv6_address", "reverse_entry", "status"})

    def test_traffic_graphs_are_png_and_differ_per_mode(self):
        images = set()
        for mode in ("0", "1", "2", "3"):
            answer = self.call("server.get_traffic_graph", srv_id="4711", graph_mode=mode)
            self.assertEqual(answer["status"], "100")
            data = answer["traffic_graph"].data
            self.assertEqual(png_chunks(data)[0], b"IHDR")
            self.assertEqual(png_chunks(data)[-1], b"IEND")
            images.add(data)
        self.assertEqual(len(images), 4)
        # Without graph_mode the day graph comes.
        self.assertEqual(self.call("server.get_traffic_graph", srv_id="4711")["traffic_graph"].data,
                         self.call("server.get_traffic_graph", srv_id="4711", graph_mode="0")["traffic_graph"].data)

    def test_server_actions_and_os_images(self):
        images = self.assert_keyed_list(self.call("server.get_possible_os_images", srv_id="4711"),
                                        "os_images_asoc_array", OS_ENTRY, 3)
        self.assertTrue({"stable", "testing", "unstable"} <= {i["os_status"] for i in images.values()})
        self.assertEqual(self.call("server.reset", srv_id="4711"), {"status": "100"})
        self.assertEqual(self.call("server.rescue_activate", srv_id="4711", srv_perform_reset="false"),
                         {"status": "100"})
        self.assertEqual(self.call("server.autoreinstall", srv_id="4711", srv_os_id="120", srv_perform_reset="true"),
                         {"status": "100"})
        details = self.call("server.get_details", srv_id="4711")["server_details"]
        self.assertEqual((details["srv_os_id"], details["srv_os_name"]), ("120", images["120"]["os_name"]))

    def test_domain_orders_and_details(self):
        orders = self.assert_keyed_list(self.call("domain.get_domain_orders"), "domain_orders", ORDER_ENTRY, 2)
        self.assertTrue(any(o["domain_name"] != o["domain_name_idn"] for o in orders.values()), "an IDN domain")
        for order_id in orders:
            answer = self.call("domain.get_domain_order_details", order_id=order_id)
            details = answer["domain_order_details"]
            self.assertEqual(list(details), [order_id])
            order = details[order_id]
            self.assertEqual(set(order), ORDER_DETAILS)
            self.assertEqual(set(order["redirect_record_type"]), {"frameredirect", "headerredirect"})
            for dns_type, quota in order["dns_record_type"].items():
                self.assertEqual(set(quota), {"dns_record_max", "dns_record_used", "dns_record_free"}, dns_type)
                self.assertEqual(quota["dns_record_free"], quota["dns_record_max"] - quota["dns_record_used"])

    def test_records_of_the_two_ready_orders(self):
        for domain_id in ("8801", "8802"):
            with self.subTest(domain_id=domain_id):
                self.assert_keyed_list(self.call("domain.dns_get_active_records", domain_id=domain_id),
                                       "dns_records", DNS_ENTRY, 3)
                self.assert_keyed_list(self.call("domain.redirect_get_active_records", domain_id=domain_id),
                                       "redirect_records", REDIRECT_ENTRY, 1)

    def test_tickets_and_queues(self):
        tickets = self.assert_keyed_list(
            self.call("support.get_customer_ticket_data", ticket_limit="20", ticket_status=""),
            "tickets", TICKET_ENTRY, 4)
        self.assertEqual({t["status_id"] for t in tickets.values()}, {1, 2, 3})
        self.assertTrue(any("error" in t["subject"] for t in tickets.values()))
        closed = self.call("support.get_customer_ticket_data", ticket_limit="20", ticket_status="2")["tickets"]
        self.assertTrue(closed and all(t["status_id"] == 2 for t in closed.values()))
        newest = self.call("support.get_customer_ticket_data", ticket_limit="1", ticket_status="")["tickets"]
        self.assertEqual(len(newest), 1)
        self.assertEqual(list(newest.values())[0]["created"], max(t["created"] for t in tickets.values()))
        queues = self.assert_keyed_list(self.call("support.get_possible_queues"), "queues", {"caption"}, 2)
        self.assertIn("Domains & DNS", [q["caption"] for q in queues.values()])


class EmptyCustomer(unittest.TestCase):
    """The customer without contracts gets empty lists everywhere."""

    def test_lists_are_empty(self):
        cases = [("server.list_servers", {}, "server_list_data"),
                 ("domain.get_domain_orders", {}, "domain_orders"),
                 ("support.get_customer_ticket_data", {"ticket_limit": "20", "ticket_status": ""}, "tickets"),
                 ("support.get_possible_queues", {}, "queues")]
        with Sandbox() as sb:
            self.assertEqual(sb.call("debug.get_api_version", login="empty", password="empty")["status"], "100")
            for method, params, member in cases:
                with self.subTest(method=method):
                    answer = sb.call(method, login="empty", password="empty", **params)
                    self.assertEqual(answer, {"status": "100", member: {}})
            with self.assertRaises(xmlrpc.client.Fault) as caught:
                sb.call("server.get_details", login="empty", password="empty", srv_id="4711")
            self.assertEqual((caught.exception.faultCode, caught.exception.faultString), (1002, "server not found"))


if __name__ == "__main__":
    unittest.main()
