"""The provider's XML-RPC methods: login check, customer data and its changes.

`Api.call(method, members)` gives the answer document (bytes) for one call.
Every call is checked against the login first. Bad input is answered with the
provider's own fault texts and codes:

* 10031-10036 authentication, 10011 "Wrong parameter format: <name>" for values
  of the wrong form (checked before anything else of a method),
* per method numbered codes from 1001 on, in the order the method checks them
  (so "order not ready" is 1010 for DNS creation, 1004 for DNS deletion and
  1009 for redirect creation).

All state lives in one `State` object guarded by one lock; /reset replaces it.
Big answers of the methods that only read (a reseller's lists of hundreds of
entries) are written once and kept until a method that may change data is
called or the state is reset, so that a client is timed against a provider that
answers at once rather than against the writing of the same document again.
"""

import threading

import demo_data
import wire
from api_domains import DomainMethods
from api_redirects import RedirectMethods
from api_servers import ServerMethods
from api_support import SupportMethods
from checks import OK, Fault, params_of


class State:
    """Customer data of one sandbox life (until /reset)."""

    def __init__(self):
        self.customers = demo_data.initial_state()
        self.next_dns_id = 500900
        self.next_redirect_id = 600900
        self.next_ticket = 1000400


# Methods that never change data: their answers depend only on the state and the parameters.
READING_METHODS = frozenset([
    "debug.get_api_version", "debug.check_auth", "server.list_servers", "server.get_details",
    "server.get_server_status", "server.ipaddr_get_reverse", "server.ipv6addr_get_reverse",
    "server.get_traffic_graph", "server.get_possible_os_images", "domain.get_domain_orders",
    "domain.get_domain_order_details", "domain.dns_get_active_records",
    "domain.redirect_get_active_records", "support.get_customer_ticket_data",
    "support.get_possible_queues"])

# Answers shorter than this are written again each time (it costs less than keeping them); the
# number of kept answers is bounded, whatever parameters clients send.
KEPT_ANSWER_MIN_BYTES = 16 * 1024
KEPT_ANSWERS_MAX = 64


class Api(ServerMethods, DomainMethods, RedirectMethods, SupportMethods):
    def __init__(self):
        self.lock = threading.Lock()
        self.state = State()
        self.canned = {}  # method name -> answer document (bytes)
        self._png_cache = {}
        self._kept = {}  # (method, parameters with the login) -> answer document (bytes)
        self.methods = {
            "debug.get_api_version": self.debug_get_api_version,
            "debug.check_auth": self.debug_check_auth,
            "server.list_servers": self.server_list_servers,
            "server.get_details": self.server_get_details,
            "server.get_server_status": self.server_get_server_status,
            "server.ipaddr_get_reverse": self.server_ipaddr_get_reverse,
            "server.ipv6addr_get_reverse": self.server_ipv6addr_get_reverse,
            "server.ipv6addr_set_main": self.server_ipv6addr_set_main,
            "server.ipv6addr_set_reverse": self.server_ipv6addr_set_reverse,
            "server.get_traffic_graph": self.server_get_traffic_graph,
            "server.reset": self.server_reset,
            "server.rescue_activate": self.server_rescue_activate,
            "server.get_possible_os_images": self.server_get_possible_os_images,
            "server.autoreinstall": self.server_autoreinstall,
            "domain.get_domain_orders": self.domain_get_domain_orders,
            "domain.get_domain_order_details": self.domain_get_domain_order_details,
            "domain.dns_get_active_records": self.domain_dns_get_active_records,
            "domain.dns_create_record": self.domain_dns_create_record,
            "domain.dns_update_record": self.domain_dns_update_record,
            "domain.dns_delete_record": self.domain_dns_delete_record,
            "domain.redirect_get_active_records": self.domain_redirect_get_active_records,
            "domain.redirect_create_record": self.domain_redirect_create_record,
            "domain.redirect_update_record": self.domain_redirect_update_record,
            "domain.redirect_delete_record": self.domain_redirect_delete_record,
            "support.get_customer_ticket_data": self.support_get_customer_ticket_data,
            "support.get_possible_queues": self.support_get_possible_queues,
            "support.create_ticket": self.support_create_ticket,
        }

    def reset(self):
        with self.lock:
            self.state = State()
            self.canned = {}
            self._kept = {}

    def set_canned(self, method, document):
        with self.lock:
            if document:
                self.canned[method] = document
            else:
                self.canned.pop(method, None)

    # ---- entry point -------------------------------------------------------------

    def call(self, method, members):
        p = params_of(members)
        with self.lock:
            try:
                data = self._login(p.get("login", ""), p.get("password", ""))
                if method in self.canned:
                    return self.canned[method]
                handler = self.methods.get(method)
                if handler is None:
                    raise Fault(10001, "unknown method: " + method)
                if method not in READING_METHODS:
                    # It may change data: no kept answer holds any more.
                    self._kept = {}
                    return wire.response(handler(data, p))
                key = (method, tuple(sorted(p.items())))
                document = self._kept.get(key)
                if document is None:
                    document = wire.response(handler(data, p))
                    if len(document) >= KEPT_ANSWER_MIN_BYTES:
                        if len(self._kept) >= KEPT_ANSWERS_MAX:
                            self._kept = {}
                        self._kept[key] = document
                return document
            except Fault as fault:
                return wire.fault(fault.code, fault.text)

    def _login(self, login, password):
        if login == "":
            raise Fault(10031, "Authentication failed: Empty username!")
        if password == "":
            raise Fault(10032, "Authentication failed: Empty password!")
        refused = demo_data.REFUSED_ACCOUNTS.get(login)
        if refused is not None and refused[0] == password:
            raise Fault(refused[1], refused[2])
        if demo_data.ACCOUNTS.get(login) != password:
            raise Fault(10033, "Authentication failed: Invalid user data, please check your data!")
        return self.state.customers[login]

    # ---- debug -------------------------------------------------------------------

    def debug_get_api_version(self, data, p):
        return {"status": OK, "api_version": demo_data.API_VERSION}

    def debug_check_auth(self, data, p):
        if p.get("client_name", "") == "":
            raise Fault(1001, "client_name not given")
        if p.get("client_version", "") == "":
            raise Fault(1002, "client_version not given")
        return {"status": OK, "api_version": demo_data.API_VERSION,
                "client_name": p["client_name"], "client_version": p["client_version"]}
