"""Faults for bad logins and bad input, and state changes that last until /reset."""

import os
import sys
import unittest
import xmlrpc.client

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sandbox_client import SandboxCase, read_http_answer, tarncli_request  # noqa: E402

DNS_CREATE = {"domain_id": "8801", "dns_record_subdomain": "api", "dns_record_type": "A",
              "dns_record_value": "198.51.100.99", "dns_record_prio": "", "dns_record_ttl": "86400"}
REDIRECT_CREATE = {"domain_id": "8801", "redirect_record_type": "Frameredirect", "redirect_record_subdomain": "www2",
                   "redirect_record_location": "http://www.example.org/", "redirect_record_status_code": "",
                   "redirect_record_title": "Title", "redirect_record_description": "", "redirect_record_author": "",
                   "redirect_record_keywords": "", "redirect_record_robots": "index, follow",
                   "redirect_record_favicon": ""}
REDIRECT_UPDATE = {"redirect_record_id": "600202", "redirect_record_location": "http://www.example.org/neu",
                   "redirect_record_status_code": "", "redirect_record_title": "Neu", "redirect_record_description": "",
                   "redirect_record_author": "", "redirect_record_keywords": "", "redirect_record_favicon": "",
                   "redirect_record_robots": "noindex"}


def changed(base, **changes):
    result = dict(base)
    result.update(changes)
    return result


class Faults(SandboxCase):
    def assert_fault(self, code, text, method, **params):
        with self.assertRaises(xmlrpc.client.Fault) as caught:
            self.sb.call(method, **params)
        self.assertEqual((caught.exception.faultCode, caught.exception.faultString), (code, text))

    def test_authentication_faults_on_every_method(self):
        logins = [("", "demo", 10031, "Authentication failed: Empty username!"),
                  ("", "", 10031, "Authentication failed: Empty username!"),
                  ("demo", "", 10032, "Authentication failed: Empty password!"),
                  ("demo", "Demo", 10033, "Authentication failed: Invalid user data, please check your data!"),
                  ("nobody", "demo", 10033, "Authentication failed: Invalid user data, please check your data!"),
                  ("locked", "locked", 10036, "Authentication failed: The responsible management account is locked!")]
        for method in ("debug.get_api_version", "debug.check_auth", "server.list_servers", "support.create_ticket"):
            for login, password, code, text in logins:
                with self.subTest(method=method, login=login, password=password):
                    self.assert_fault(code, text, method, login=login, password=password)

    def test_input_faults(self):
        cases = [
            # (code, fault string, method, parameters)
            (1001, "srv_id not given", "server.get_details", {"srv_id": ""}),
            (1002, "server not found", "server.get_details", {"srv_id": "9999"}),
            (10011, "Wrong parameter format: srv_id", "server.get_details", {"srv_id": "47a"}),
            (10011, "Wrong parameter format: reverse_entry", "server.ipv6addr_set_reverse",
             {"srv_id": "4711", "ipv6_address": "2001:db8:1:4711::2", "reverse_entry": "bad name!"}),
            (1004, "ipv6_address not found", "server.ipv6addr_get_reverse",
             {"srv_id": "4711", "ipv6_address": "2001:db8::1"}),
            (1003, "main ipv6 address already set", "server.ipv6addr_set_main", {"srv_id": "4711"}),
            (10011, "Wrong parameter format: graph_mode", "server.get_traffic_graph", {"srv_id": "4711", "graph_mode": "7"}),
            (10011, "Wrong parameter format: srv_perform_reset", "server.rescue_activate",
             {"srv_id": "4711", "srv_perform_reset": "yes"}),
            (1004, "srv_os_id not valid", "server.autoreinstall",
             {"srv_id": "4711", "srv_os_id": "999", "srv_perform_reset": "true"}),
            (1002, "order not found", "domain.get_domain_order_details", {"order_id": "1"}),
            (1003, "domain not managed by customer", "domain.dns_get_active_records", {"domain_id": "8901"}),
            (10011, "Wrong parameter format: dns_record_ttl", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_ttl="1 day")),
            (10011, "Wrong parameter format: dns_record_prio", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_prio="high")),
            (1001, "domain_id not given", "domain.dns_create_record", changed(DNS_CREATE, domain_id="")),
            (1002, "dns_record_subdomain invalid", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_subdomain="a b")),
            (1003, "dns_record_type not given", "domain.dns_create_record", changed(DNS_CREATE, dns_record_type="")),
            (1004, "dns_record_type not valid", "domain.dns_create_record", changed(DNS_CREATE, dns_record_type="XYZ")),
            (1005, "dns_record_value not given", "domain.dns_create_record", changed(DNS_CREATE, dns_record_value="")),
            (1006, "dns_record_value not valid", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_value="300.1.1.1")),
            (1007, "dns_record_prio not given", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_type="MX", dns_record_value="mx.example.org")),
            (1008, "dns_record_ttl not given or to low", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_ttl="3600")),
            (1009, "domain not found", "domain.dns_create_record", changed(DNS_CREATE, domain_id="1")),
            (1010, "order not ready", "domain.dns_create_record", changed(DNS_CREATE, domain_id="8803")),
            (1011, "domain not managed by customer", "domain.dns_create_record", changed(DNS_CREATE, domain_id="8901")),
            (1013, "dns_record_type not possible in this order", "domain.dns_create_record",
             changed(DNS_CREATE, domain_id="8802", dns_record_type="SRV", dns_record_value="1 5060 sip.example.org",
                     dns_record_prio="1")),
            (1014, "dns_record limit reached", "domain.dns_create_record",
             changed(DNS_CREATE, domain_id="8802", dns_record_type="MX", dns_record_value="mx9.example.org",
                     dns_record_prio="30")),
            (1015, "dns_record already exits", "domain.dns_create_record",
             changed(DNS_CREATE, dns_record_subdomain="www", dns_record_value="198.51.100.23")),
            (1001, "nothing to do", "domain.dns_update_record",
             {"dns_record_id": "500101", "dns_record_value": "", "dns_record_prio": "", "dns_record_ttl": ""}),
            (1002, "dns_record_id not valid", "domain.dns_update_record",
             {"dns_record_id": "1", "dns_record_value": "198.51.100.1", "dns_record_prio": "", "dns_record_ttl": "86400"}),
            (1003, "dns_record_type not accept dns_record_prio", "domain.dns_update_record",
             {"dns_record_id": "500101", "dns_record_value": "198.51.100.1", "dns_record_prio": "10",
              "dns_record_ttl": "86400"}),
            (1004, "dns_record_ttl to low", "domain.dns_update_record",
             {"dns_record_id": "500101", "dns_record_value": "198.51.100.1", "dns_record_prio": "", "dns_record_ttl": "300"}),
            (1002, "dns_record_id not given", "domain.dns_delete_record", {"dns_record_id": ""}),
            (1003, "dns_record not found", "domain.dns_delete_record", {"dns_record_id": "1"}),
            (10011, "Wrong parameter format: redirect_record_location", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_location="www.example.org")),
            (10011, "Wrong parameter format: redirect_subdomain", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_subdomain="-bad-")),
            (10011, "Wrong parameter format: redirect_robots", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_robots="index follow")),
            (10011, "Wrong parameter format: redirect_favicon", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_favicon="favicon.ico")),
            (1002, "redirect_record_type not given", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_type="")),
            (1004, "redirect_record_location", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_location="")),
            (1005, "redirect_record_location not valid", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_location="http://")),
            (1009, "order not ready", "domain.redirect_create_record", changed(REDIRECT_CREATE, domain_id="8803")),
            (1011, "headerredirect is not available", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, domain_id="8802", redirect_record_type="Headerredirect",
                     redirect_record_status_code="301")),
            (1013, "redirect limit reached", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, domain_id="8802", redirect_record_subdomain="a")),
            (1015, "redirect_record already exits", "domain.redirect_create_record",
             changed(REDIRECT_CREATE, redirect_record_subdomain="blog")),
            (10011, "Wrong parameter format: redirect_location", "domain.redirect_update_record",
             changed(REDIRECT_UPDATE, redirect_record_location="ftp://x")),
            (1002, "redirect_record not found", "domain.redirect_update_record",
             changed(REDIRECT_UPDATE, redirect_record_id="1")),
            (1001, "redirect_record_id not given", "domain.redirect_delete_record", {"redirect_record_id": ""}),
            (1002, "redirect_record not found", "domain.redirect_delete_record", {"redirect_record_id": "1"}),
            (10011, "Wrong parameter format: ticket_limit", "support.get_customer_ticket_data",
             {"ticket_limit": "zwanzig", "ticket_status": ""}),
            (1002, "ticket_queue not valid", "support.create_ticket",
             {"ticket_queue": "99", "ticket_subject": "s", "ticket_content": "c"}),
            (1003, "ticket_subject not given", "support.create_ticket",
             {"ticket_queue": "1", "ticket_subject": "", "ticket_content": "c"}),
        ]
        for code, text, method, params in cases:
            with self.subTest(method=method, fault=text):
                self.assert_fault(code, text, method, **params)

    def test_wildcard_redirect_needs_the_order_feature(self):
        self.sb.call("domain.redirect_delete_record", redirect_record_id="600301")
        self.assert_fault(1014, "redirect_record_wildcard is not available", "domain.redirect_create_record",
                          **changed(REDIRECT_CREATE, domain_id="8802", redirect_record_subdomain="*"))
        answer = self.sb.call("domain.redirect_create_record",
                              **changed(REDIRECT_CREATE, redirect_record_subdomain="*"))
        self.assertEqual(answer["status"], "100")


class StateChanges(SandboxCase):
    def dns(self, domain_id="8801"):
        return self.sb.call("domain.dns_get_active_records", domain_id=domain_id)["dns_records"]

    def redirects(self, domain_id="8801"):
        return self.sb.call("domain.redirect_get_active_records", domain_id=domain_id)["redirect_records"]

    def test_dns_record_create_update_delete_and_quota(self):
        before = self.dns()
        quota = self.sb.call("domain.get_domain_order_details", order_id="3101")["domain_order_details"]["3101"]
        created = self.sb.call("domain.dns_create_record", **DNS_CREATE)
        new_id = created["dns_record_id"]
        self.assertNotIn(new_id, before)
        listed = self.dns()[new_id]
        self.assertEqual((listed["dns_record_name"], listed["dns_record_content"], listed["dns_record_ttl"]),
                         ("api.sonnenschein-hosting.example", "198.51.100.99", 86400))
        second = self.sb.call("domain.dns_create_record", **changed(DNS_CREATE, dns_record_value="198.51.100.98"))
        self.assertNotEqual(second["dns_record_id"], new_id)
        after = self.sb.call("domain.get_domain_order_details", order_id="3101")["domain_order_details"]["3101"]
        self.assertEqual(after["dns_record_type"]["A"]["dns_record_used"],
                         quota["dns_record_type"]["A"]["dns_record_used"] + 2)

        self.sb.call("domain.dns_update_record", dns_record_id=new_id, dns_record_value="198.51.100.97",
                     dns_record_prio="", dns_record_ttl="43200")
        self.assertEqual((self.dns()[new_id]["dns_record_content"], self.dns()[new_id]["dns_record_ttl"]),
                         ("198.51.100.97", 43200))
        self.sb.call("domain.dns_delete_record", dns_record_id=new_id)
        self.assertNotIn(new_id, self.dns())

    def test_redirect_record_create_update_delete(self):
        created = self.sb.call("domain.redirect_create_record", **REDIRECT_CREATE)
        new_id = created["redirect_record_id"]
        entry = self.redirects()[new_id]
        self.assertEqual((entry["redirect_record_name"], entry["redirect_record_type"], entry["redirect_record_title"]),
                         ("www2.sonnenschein-hosting.example", "Frameredirect", "Title"))
        self.sb.call("domain.redirect_update_record", **changed(REDIRECT_UPDATE, redirect_record_id=new_id))
        entry = self.redirects()[new_id]
        self.assertEqual((entry["redirect_record_location"], entry["redirect_record_title"],
                          entry["redirect_record_robots"]), ("http://www.example.org/neu", "Neu", "noindex"))
        self.sb.call("domain.redirect_delete_record", redirect_record_id=new_id)
        self.assertNotIn(new_id, self.redirects())

    def test_created_ticket_is_listed_as_new(self):
        answer = self.sb.call("support.create_ticket", ticket_queue="5", ticket_subject="Umzug <Domain> & DNS",
                              ticket_content="Zeile 1\r\nZeile 2")
        number = answer["ticketnumber"]
        tickets = self.sb.call("support.get_customer_ticket_data", ticket_limit="20", ticket_status="1")["tickets"]
        self.assertEqual((tickets[number]["subject"], tickets[number]["queue"], tickets[number]["status_id"]),
                         ("Umzug <Domain> & DNS", "Domains & DNS", 1))

    def test_ipv6_address_is_created_once_and_takes_a_reverse_entry(self):
        self.assertEqual(self.sb.call("server.get_details", srv_id="4819")["server_details"]["srv_main_ipv6"], "")
        address = self.sb.call("server.ipv6addr_set_main", srv_id="4819")["srv_main_ipv6"]
        details = self.sb.call("server.get_details", srv_id="4819")["server_details"]
        self.assertEqual(details["srv_main_ipv6"], address)
        self.assertNotEqual(details["srv_main_ipv6_gateway"], "")
        with self.assertRaises(xmlrpc.client.Fault):
            self.sb.call("server.ipv6addr_set_main", srv_id="4819")
        answer = self.sb.call("server.ipv6addr_set_reverse", srv_id="4819", ipv6_address=address,
                              reverse_entry="test03.example.org")
        self.assertEqual(answer, {"ipv6_address": address, "reverse_entry": "test03.example.org", "status": "100"})
        self.assertEqual(self.sb.call("server.ipv6addr_get_reverse", srv_id="4819",
                                      ipv6_address=address)["reverse_entry"], "test03.example.org")

    def test_reset_restores_the_initial_data(self):
        self.sb.call("domain.dns_delete_record", dns_record_id="500101")
        self.sb.call("server.ipv6addr_set_main", srv_id="4819")
        self.sb.control("POST", "/reset")
        self.assertIn("500101", self.dns())
        self.assertEqual(self.sb.call("server.get_details", srv_id="4819")["server_details"]["srv_main_ipv6"], "")

    def test_changes_belong_to_the_customer(self):
        with self.assertRaises(xmlrpc.client.Fault) as caught:
            self.sb.call("domain.dns_delete_record", login="empty", password="empty", dns_record_id="500101")
        self.assertEqual(caught.exception.faultString, "dns_record not found")
        self.assertIn("500101", self.dns())


class BigAnswersKept(SandboxCase):
    """A reseller's big lists are written once and kept: the same bytes each time, and every
    change (by any method) or /reset shows in the next answer."""

    FLEET = {"login": "fleet", "password": "fleet"}
    BIG_DOMAIN = "9001"  # sonnenschein-flotte.example with 3000 records

    def raw(self, method, **params):
        with self.sb.tls_socket() as sock:
            members = list(self.FLEET.items()) + list(params.items())
            sock.sendall(tarncli_request(method, members, self.sb.api_port))
            return read_http_answer(sock)[2]

    def fleet(self, method, **params):
        return self.sb.call(method, **self.FLEET, **params)

    def test_kept_answers_are_the_same_bytes(self):
        for method, params in [("server.list_servers", {}), ("domain.get_domain_orders", {}),
                               ("domain.dns_get_active_records", {"domain_id": self.BIG_DOMAIN})]:
            with self.subTest(method=method):
                first = self.raw(method, **params)
                self.assertGreater(len(first), 16 * 1024)
                self.assertEqual(self.raw(method, **params), first)
        # A kept answer is never given without the login it was made for.
        with self.assertRaises(xmlrpc.client.Fault) as caught:
            self.sb.call("server.list_servers", login="fleet", password="Fleet")
        self.assertEqual(caught.exception.faultCode, 10033)

    def test_changes_show_in_the_next_answer(self):
        def records():
            return self.fleet("domain.dns_get_active_records", domain_id=self.BIG_DOMAIN)["dns_records"]

        def status(srv_id="5001"):
            entries = self.fleet("server.list_servers")["server_list_data"].values()
            return next(e["status"] for e in entries if e["srv_id"] == srv_id)

        before = records()
        self.assertEqual(len(before), 3000)
        created = self.fleet("domain.dns_create_record",
                             **changed(DNS_CREATE, domain_id=self.BIG_DOMAIN))["dns_record_id"]
        self.assertEqual(records()[created]["dns_record_content"], "198.51.100.99")
        self.fleet("domain.dns_update_record", dns_record_id=created, dns_record_value="198.51.100.97",
                   dns_record_prio="", dns_record_ttl="43200")
        self.assertEqual(records()[created]["dns_record_content"], "198.51.100.97")
        self.fleet("domain.dns_delete_record", dns_record_id=created)
        self.assertEqual(records(), before)

        # A change by a method of another area reaches the server list kept before it.
        self.assertEqual(status(), "ready")
        self.fleet("server.rescue_activate", srv_id="5001", srv_perform_reset="false")
        self.assertEqual(status(), "rescue system active")
        self.sb.control("POST", "/reset")
        self.assertEqual(status(), "ready")


if __name__ == "__main__":
    unittest.main()
