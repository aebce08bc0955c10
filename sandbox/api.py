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
"""

import datetime
import ipaddress
import re
import threading

import demo_data
import pngchart
import wire
from wire import I4

OK = "100"

DNS_TYPES = ["A", "AAAA", "AFSDB", "CERT", "CNAME", "DNSKEY", "DS", "HINFO", "KEY", "LOC",
             "MX", "NAPTR", "NSEC", "RP", "RRSIG", "SPF", "SRV", "SSHFP", "TXT"]
PRIO_TYPES = {"MX", "SRV"}
MIN_TTL = 43200
REDIRECT_STATUS_CODES = {"301", "302", "303", "307", "308"}
ROBOTS_WORDS = {"index", "noindex", "follow", "nofollow", "all", "none", "noarchive",
                "nosnippet", "noodp", "noimageindex", "notranslate"}

_LABEL = r"(?:[a-z0-9_](?:[a-z0-9_-]{0,61}[a-z0-9_])?)"
_HOST_RE = re.compile(r"^%s(?:\.%s)*\.?$" % (_LABEL, _LABEL), re.IGNORECASE)
_SUBDOMAIN_RE = re.compile(r"^(?:\*|%s)(?:\.%s)*$" % (_LABEL, _LABEL), re.IGNORECASE)
_URL_RE = re.compile(r"^https?://[^\s\"<>]*$", re.IGNORECASE)
_DIGITS_RE = re.compile(r"^[0-9]+$")


class Fault(Exception):
    def __init__(self, code, text):
        super().__init__(text)
        self.code = code
        self.text = text


def _format_fault(name):
    return Fault(10011, "Wrong parameter format: " + name)


def _params(members):
    """Request members as a dict; with duplicate names the last one counts."""
    result = {}
    for name, value in members:
        result[name] = value if isinstance(value, str) else str(value)
    return result


def _is_ipv4(text):
    try:
        return isinstance(ipaddress.ip_address(text), ipaddress.IPv4Address)
    except ValueError:
        return False


def _ipv6(text):
    try:
        addr = ipaddress.ip_address(text.strip())
    except ValueError:
        return None
    return addr if isinstance(addr, ipaddress.IPv6Address) else None


def _host_of(url):
    rest = url.split("://", 1)[1] if "://" in url else ""
    host = re.split(r"[/?#]", rest, 1)[0]
    if "@" in host:
        host = host.rsplit("@", 1)[1]
    if host.startswith("["):
        return host
    return host.split(":", 1)[0]


class State:
    """Customer data of one sandbox life (until /reset)."""

    def __init__(self):
        self.customers = demo_data.initial_state()
        self.next_dns_id = 500900
        self.next_redirect_id = 600900
        self.next_ticket = 1000400


class Api:
    def __init__(self):
        self.lock = threading.Lock()
        self.state = State()
        self.canned = {}  # method name -> answer document (bytes)
        self._png_cache = {}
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

    def set_canned(self, method, document):
        with self.lock:
            if document:
                self.canned[method] = document
            else:
                self.canned.pop(method, None)

    # ---- entry point -------------------------------------------------------------

    def call(self, method, members):
        p = _params(members)
        with self.lock:
            try:
                data = self._login(p.get("login", ""), p.get("password", ""))
                if method in self.canned:
                    return self.canned[method]
                handler = self.methods.get(method)
                if handler is None:
                    raise Fault(10001, "unknown method: " + method)
                return wire.response(handler(data, p))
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

    # ---- servers -----------------------------------------------------------------

    def _server(self, data, p):
        srv_id = p.get("srv_id", "")
        if srv_id == "":
            raise Fault(1001, "srv_id not given")
        if not _DIGITS_RE.match(srv_id):
            raise _format_fault("srv_id")
        server = data["servers"].get(srv_id)
        if server is None:
            raise Fault(1002, "server not found")
        return srv_id, server

    def server_list_servers(self, data, p):
        entries = {}
        for srv_id, s in data["servers"].items():
            entries[s["order_id"]] = {
                "order_desc": s["order_desc"],
                "srv_id": srv_id,
                "srv_main_ip": s["srv_main_ip"],
                "srv_name": s["srv_name"],
                "status": s["srv_status"],
            }
        return {"status": OK, "server_list_data": entries}

    _DETAIL_KEYS = ["order_no", "order_desc", "srv_id", "srv_main_ip", "srv_name", "srv_netmask",
                    "srv_broadcast", "srv_gateway", "srv_status", "srv_default_pw", "srv_mac",
                    "srv_mac2", "srv_cpu", "srv_cpu_cores", "srv_cpu_mhz", "srv_64bit_support",
                    "srv_ram_type", "srv_ram_size", "srv_hdd_type", "srv_hdd_size", "srv_hdd_count",
                    "srv_has_hwraid", "srv_hwraid_level", "srv_os_id", "srv_os_name",
                    "srv_os_is_64bit", "srv_main_ipv6_gateway", "srv_main_ipv6"]

    def server_get_details(self, data, p):
        srv_id, s = self._server(data, p)
        details = {}
        for key in self._DETAIL_KEYS:
            details[key] = srv_id if key == "srv_id" else s[key]
        return {"status": OK, "server_details": details}

    def server_get_server_status(self, data, p):
        _, s = self._server(data, p)
        live = s["live"]
        return {"status": OK,
                "server_on": dict(live["server_on"]),
                "server_connected": dict(live["server_connected"]),
                "server_load": dict(live["server_load"])}

    def server_ipaddr_get_reverse(self, data, p):
        _, s = self._server(data, p)
        ip = p.get("ip_address", "")
        if ip == "":
            raise Fault(1003, "ip_address not given")
        if not _is_ipv4(ip):
            raise _format_fault("ip_address")
        if ip not in s["ptr"]:
            raise Fault(1004, "ip_address not found")
        return {"ip_address": ip, "ptr_reverse_record": s["ptr"][ip], "status": OK}

    def _own_ipv6(self, s, text):
        if text == "":
            raise Fault(1003, "ipv6_address not given")
        addr = _ipv6(text)
        if addr is None:
            raise _format_fault("ipv6_address")
        for known in s["ptr6"]:
            if ipaddress.ip_address(known) == addr:
                return known
        raise Fault(1004, "ipv6_address not found")

    def server_ipv6addr_get_reverse(self, data, p):
        _, s = self._server(data, p)
        address = self._own_ipv6(s, p.get("ipv6_address", ""))
        return {"ipv6_address": address, "reverse_entry": s["ptr6"][address], "status": OK}

    def server_ipv6addr_set_main(self, data, p):
        _, s = self._server(data, p)
        if s["srv_main_ipv6"]:
            raise Fault(1003, "main ipv6 address already set")
        address = s["ipv6_net"] + "2"
        s["srv_main_ipv6"] = address
        s["srv_main_ipv6_gateway"] = "fe80::1"
        s["ptr6"][address] = ""
        return {"srv_main_ipv6": address, "status": OK}

    def server_ipv6addr_set_reverse(self, data, p):
        _, s = self._server(data, p)
        entry = p.get("reverse_entry", "")
        if not _HOST_RE.match(entry) or len(entry) > 253:
            raise _format_fault("reverse_entry")
        address = self._own_ipv6(s, p.get("ipv6_address", ""))
        s["ptr6"][address] = entry
        return {"ipv6_address": address, "reverse_entry": entry, "status": OK}

    def server_get_traffic_graph(self, data, p):
        _, s = self._server(data, p)
        mode = p.get("graph_mode", "") or "0"
        if mode not in pngchart.MODES:
            raise _format_fault("graph_mode")
        language = p.get("graph_language", "")
        if language not in ("", "de", "en"):
            raise _format_fault("graph_language")
        key = (s["traffic_seed"], mode, language)
        png = self._png_cache.get(key)
        if png is None:
            png = self._png_cache[key] = pngchart.traffic_png(mode, s["traffic_seed"], language)
        return {"status": OK, "traffic_graph": wire.Base64Text(png)}

    def server_reset(self, data, p):
        _, s = self._server(data, p)
        s["live"]["server_load"] = {"message": "load average: 0.00, 0.00, 0.00", "code": "100"}
        return {"status": OK}

    def _perform_reset(self, p):
        value = p.get("srv_perform_reset", "")
        if value not in ("true", "false"):
            raise _format_fault("srv_perform_reset")
        return value == "true"

    def server_rescue_activate(self, data, p):
        _, s = self._server(data, p)
        self._perform_reset(p)
        s["srv_status"] = "rescue system active"
        return {"status": OK}

    def server_get_possible_os_images(self, data, p):
        _, s = self._server(data, p)
        images = {}
        for os_id in s["os_images"]:
            images[os_id] = dict(demo_data.OS_IMAGES[os_id])
        return {"status": OK, "os_images_asoc_array": images}

    def server_autoreinstall(self, data, p):
        _, s = self._server(data, p)
        os_id = p.get("srv_os_id", "")
        if os_id == "":
            raise Fault(1003, "srv_os_id not given")
        if os_id not in s["os_images"]:
            raise Fault(1004, "srv_os_id not valid")
        self._perform_reset(p)
        image = demo_data.OS_IMAGES[os_id]
        s["srv_os_id"] = os_id
        s["srv_os_name"] = image["os_name"]
        s["srv_os_is_64bit"] = image["os_is_64bit"]
        s["srv_status"] = "reinstall in process"
        return {"status": OK}

    # ---- domain orders -----------------------------------------------------------

    @staticmethod
    def _order_by_domain(data, domain_id):
        for order_id, order in data["domain_orders"].items():
            if order["domain_id"] == domain_id:
                return order_id, order
        return None, None

    def _known_domain(self, domain_id):
        """True when some customer (or another provider customer) has this domain."""
        if domain_id in demo_data.FOREIGN_DOMAIN_IDS:
            return True
        for data in self.state.customers.values():
            if self._order_by_domain(data, domain_id)[1] is not None:
                return True
        return False

    def _domain(self, data, p, codes):
        """The caller's order of `domain_id`; codes: (not given, not found, not managed)."""
        domain_id = p.get("domain_id", "")
        if domain_id == "":
            raise Fault(codes[0], "domain_id not given")
        _, order = self._order_by_domain(data, domain_id)
        if order is None:
            if self._known_domain(domain_id):
                raise Fault(codes[2], "domain not managed by customer")
            raise Fault(codes[1], "domain not found")
        return domain_id, order

    def _dns_of(self, data, domain_id):
        return {rid: r for rid, r in data["dns_records"].items() if r["domain_id"] == domain_id}

    def _redirects_of(self, data, domain_id):
        return {rid: r for rid, r in data["redirect_records"].items() if r["domain_id"] == domain_id}

    def domain_get_domain_orders(self, data, p):
        entries = {}
        for order_id, o in data["domain_orders"].items():
            entries[order_id] = {
                "domain_id": o["domain_id"],
                "domain_name": o["domain_name"],
                "domain_name_idn": o["domain_name_idn"],
                "order_status": o["order_status"],
                "feature_redirect": o["feature_redirect"],
                "feature_dns": o["feature_dns"],
            }
        return {"status": OK, "domain_orders": entries}

    def domain_get_domain_order_details(self, data, p):
        order_id = p.get("order_id", "")
        if order_id == "":
            raise Fault(1001, "order_id not given")
        o = data["domain_orders"].get(order_id)
        if o is None:
            raise Fault(1002, "order not found")
        used_redirects = len(self._redirects_of(data, o["domain_id"]))
        records = self._dns_of(data, o["domain_id"]).values()
        dns_types = {}
        for dns_type, maximum in o["dns_quota"].items():
            used = sum(1 for r in records if r["dns_record_type"] == dns_type)
            dns_types[dns_type] = {"dns_record_max": maximum, "dns_record_used": used,
                                   "dns_record_free": max(maximum - used, 0)}
        details = {
            "order_status": o["order_status"],
            "domain_name": o["domain_name"],
            "domain_name_idn": o["domain_name_idn"],
            "domain_id": o["domain_id"],
            "redirect_record_free": max(o["redirect_record_max"] - used_redirects, 0),
            "redirect_record_max": o["redirect_record_max"],
            "redirect_record_wildcard": o["redirect_record_wildcard"],
            "redirect_record_used": used_redirects,
            "redirect_record_type": dict(o["redirect_types"]),
            "dns_record_type": dns_types,
        }
        return {"status": OK, "domain_order_details": {order_id: details}}

    # ---- DNS records -------------------------------------------------------------

    def domain_dns_get_active_records(self, data, p):
        domain_id, _ = self._domain(data, p, (1001, 1002, 1003))
        entries = {}
        for rid, r in self._dns_of(data, domain_id).items():
            entries[rid] = {
                "dns_record_type": r["dns_record_type"],
                "dns_record_name": r["dns_record_name"],
                "dns_record_prio": r["dns_record_prio"],
                "dns_record_ttl": r["dns_record_ttl"],
                "dns_record_content": r["dns_record_content"],
            }
        return {"status": OK, "dns_records": entries}

    @staticmethod
    def _check_dns_formats(p):
        ttl = p.get("dns_record_ttl", "")
        if ttl != "" and not _DIGITS_RE.match(ttl):
            raise _format_fault("dns_record_ttl")
        prio = p.get("dns_record_prio", "")
        if prio != "" and not _DIGITS_RE.match(prio):
            raise _format_fault("dns_record_prio")

    @staticmethod
    def _dns_value_valid(dns_type, value):
        if any(ord(c) < 32 for c in value) or len(value) > 512:
            return False
        if dns_type == "A":
            return _is_ipv4(value)
        if dns_type == "AAAA":
            return _ipv6(value) is not None and value == value.strip()
        if dns_type in ("CNAME", "MX"):
            return bool(_HOST_RE.match(value))
        if dns_type == "SRV":
            parts = value.split()
            return (len(parts) == 3 and all(_DIGITS_RE.match(x) for x in parts[:2])
                    and bool(_HOST_RE.match(parts[2])))
        return True

    def domain_dns_create_record(self, data, p):
        self._check_dns_formats(p)
        domain_id = p.get("domain_id", "")
        if domain_id == "":
            raise Fault(1001, "domain_id not given")
        sub = p.get("dns_record_subdomain", "")
        if sub != "" and (not _SUBDOMAIN_RE.match(sub) or len(sub) > 200):
            raise Fault(1002, "dns_record_subdomain invalid")
        dns_type = p.get("dns_record_type", "")
        if dns_type == "":
            raise Fault(1003, "dns_record_type not given")
        if dns_type not in DNS_TYPES:
            raise Fault(1004, "dns_record_type not valid")
        value = p.get("dns_record_value", "")
        if value == "":
            raise Fault(1005, "dns_record_value not given")
        if not self._dns_value_valid(dns_type, value):
            raise Fault(1006, "dns_record_value not valid")
        prio = p.get("dns_record_prio", "")
        if dns_type in PRIO_TYPES and prio == "":
            raise Fault(1007, "dns_record_prio not given")
        ttl = p.get("dns_record_ttl", "")
        if ttl == "" or int(ttl) < MIN_TTL:
            raise Fault(1008, "dns_record_ttl not given or to low")
        _, order = self._order_by_domain(data, domain_id)
        if order is None:
            if self._known_domain(domain_id):
                raise Fault(1011, "domain not managed by customer")
            raise Fault(1009, "domain not found")
        if order["order_status"] != "1":
            raise Fault(1010, "order not ready")
        if order["feature_dns"] != "1":
            raise Fault(1013, "dns_record_type not possible in this order")
        if dns_type not in order["dns_quota"]:
            raise Fault(1013, "dns_record_type not possible in this order")
        records = self._dns_of(data, domain_id)
        used = sum(1 for r in records.values() if r["dns_record_type"] == dns_type)
        if used >= order["dns_quota"][dns_type]:
            raise Fault(1014, "dns_record limit reached")
        name = (sub.lower() + "." + order["domain_name"]) if sub else order["domain_name"]
        for r in records.values():
            if (r["dns_record_type"] == dns_type and r["dns_record_name"] == name
                    and r["dns_record_content"] == value):
                raise Fault(1015, "dns_record already exits")
        rid = str(self.state.next_dns_id)
        self.state.next_dns_id += 1
        data["dns_records"][rid] = {
            "domain_id": domain_id, "dns_record_type": dns_type, "dns_record_name": name,
            "dns_record_prio": str(int(prio)) if dns_type in PRIO_TYPES else "",
            "dns_record_ttl": int(ttl), "dns_record_content": value,
        }
        return {"status": OK, "dns_record_id": rid}

    def domain_dns_update_record(self, data, p):
        self._check_dns_formats(p)
        value = p.get("dns_record_value", "")
        prio = p.get("dns_record_prio", "")
        ttl = p.get("dns_record_ttl", "")
        if value == "" and prio == "" and ttl == "":
            raise Fault(1001, "nothing to do")
        record = data["dns_records"].get(p.get("dns_record_id", ""))
        if record is None:
            raise Fault(1002, "dns_record_id not valid")
        dns_type = record["dns_record_type"]
        if prio not in ("", "0") and dns_type not in PRIO_TYPES:
            raise Fault(1003, "dns_record_type not accept dns_record_prio")
        if ttl != "" and int(ttl) < MIN_TTL:
            raise Fault(1004, "dns_record_ttl to low")
        if value != "" and not self._dns_value_valid(dns_type, value):
            raise Fault(1005, "dns_record_value not valid")
        if value != "":
            record["dns_record_content"] = value
        if prio != "" and dns_type in PRIO_TYPES:
            record["dns_record_prio"] = str(int(prio))
        if ttl != "":
            record["dns_record_ttl"] = int(ttl)
        return {"status": OK}

    def domain_dns_delete_record(self, data, p):
        rid = p.get("dns_record_id", "")
        if rid == "":
            raise Fault(1002, "dns_record_id not given")
        record = data["dns_records"].get(rid)
        if record is None:
            raise Fault(1003, "dns_record not found")
        _, order = self._order_by_domain(data, record["domain_id"])
        if order is not None and order["order_status"] != "1":
            raise Fault(1004, "order not ready")
        del data["dns_records"][rid]
        return {"status": OK}

    # ---- redirect records --------------------------------------------------------

    def domain_redirect_get_active_records(self, data, p):
        domain_id, _ = self._domain(data, p, (1001, 1002, 1003))
        entries = {}
        for rid, r in self._redirects_of(data, domain_id).items():
            entries[rid] = {k: v for k, v in r.items() if k != "domain_id"}
        return {"status": OK, "redirect_records": entries}

    @staticmethod
    def _check_frame_formats(p):
        robots = p.get("redirect_record_robots", "").strip()
        if robots != "":
            words = [w.strip().lower() for w in robots.split(",")]
            if any(w not in ROBOTS_WORDS for w in words):
                raise _format_fault("redirect_robots")
        favicon = p.get("redirect_record_favicon", "")
        if favicon not in ("", "http://", "https://") and not _URL_RE.match(favicon):
            raise _format_fault("redirect_favicon")

    @staticmethod
    def _location_valid(location, own_name):
        host = _host_of(location)
        if host == "" or "." not in host or not _HOST_RE.match(host):
            return False
        # A redirect onto itself would loop.
        return host.lower().rstrip(".") != own_name.lower()

    @staticmethod
    def _fields(p, rtype):
        frame = rtype == "Frameredirect"
        fields = {}
        for key in ("redirect_record_title", "redirect_record_description", "redirect_record_author",
                    "redirect_record_keywords", "redirect_record_robots", "redirect_record_favicon"):
            fields[key] = p.get(key, "") if frame else ""
        return fields

    def domain_redirect_create_record(self, data, p):
        location = p.get("redirect_record_location", "")
        if location != "" and not _URL_RE.match(location):
            raise _format_fault("redirect_record_location")
        sub = p.get("redirect_record_subdomain", "")
        if sub != "" and (not _SUBDOMAIN_RE.match(sub) or len(sub) > 200):
            raise _format_fault("redirect_subdomain")
        rtype = p.get("redirect_record_type", "")
        if rtype == "Frameredirect":
            self._check_frame_formats(p)
        domain_id = p.get("domain_id", "")
        if domain_id == "":
            raise Fault(1001, "domain_id not given")
        if rtype == "":
            raise Fault(1002, "redirect_record_type not given")
        if rtype not in ("Frameredirect", "Headerredirect"):
            raise Fault(1003, "redirect_record_type not valid")
        if location == "":
            raise Fault(1004, "redirect_record_location")
        _, order = self._order_by_domain(data, domain_id)
        if order is None:
            if self._known_domain(domain_id):
                raise Fault(1007, "domain not managed by customer")
            raise Fault(1006, "domain not found")
        name = (sub.lower() + "." + order["domain_name"]) if sub else order["domain_name"]
        if not self._location_valid(location, name):
            raise Fault(1005, "redirect_record_location not valid")
        code = p.get("redirect_record_status_code", "")
        if rtype == "Headerredirect" and code not in REDIRECT_STATUS_CODES:
            raise Fault(1008, "redirect_record_status_code not valid")
        if order["order_status"] != "1":
            raise Fault(1009, "order not ready")
        if order["feature_redirect"] != "1":
            raise Fault(1010, "redirect is not available")
        if rtype == "Headerredirect" and order["redirect_types"]["headerredirect"] != "1":
            raise Fault(1011, "headerredirect is not available")
        if rtype == "Frameredirect" and order["redirect_types"]["frameredirect"] != "1":
            raise Fault(1012, "frameredirect is not available")
        records = self._redirects_of(data, domain_id)
        if len(records) >= order["redirect_record_max"]:
            raise Fault(1013, "redirect limit reached")
        if sub.startswith("*") and order["redirect_record_wildcard"] != "1":
            raise Fault(1014, "redirect_record_wildcard is not available")
        if any(r["redirect_record_name"] == name for r in records.values()):
            raise Fault(1015, "redirect_record already exits")
        rid = str(self.state.next_redirect_id)
        self.state.next_redirect_id += 1
        record = {"domain_id": domain_id, "redirect_record_type": rtype,
                  "redirect_record_status_code": code if rtype == "Headerredirect" else "",
                  "redirect_record_name": name, "redirect_record_location": location}
        record.update(self._fields(p, rtype))
        data["redirect_records"][rid] = record
        return {"status": OK, "redirect_record_id": rid}

    def domain_redirect_update_record(self, data, p):
        location = p.get("redirect_record_location", "")
        if location != "" and not _URL_RE.match(location):
            raise _format_fault("redirect_location")
        rid = p.get("redirect_record_id", "")
        if rid == "":
            raise Fault(1001, "redirect_record_id not given")
        record = data["redirect_records"].get(rid)
        if record is None:
            raise Fault(1002, "redirect_record not found")
        rtype = record["redirect_record_type"]
        if rtype == "Frameredirect":
            self._check_frame_formats(p)
        if location == "":
            raise Fault(1003, "redirect_record_location")
        if not self._location_valid(location, record["redirect_record_name"]):
            raise Fault(1004, "redirect_record_location not valid")
        code = p.get("redirect_record_status_code", "")
        if rtype == "Headerredirect" and code not in REDIRECT_STATUS_CODES:
            raise Fault(1005, "redirect_record_status_code not valid")
        record["redirect_record_location"] = location
        record["redirect_record_status_code"] = code if rtype == "Headerredirect" else ""
        record.update(self._fields(p, rtype))
        return {"status": OK}

    def domain_redirect_delete_record(self, data, p):
        rid = p.get("redirect_record_id", "")
        if rid == "":
            raise Fault(1001, "redirect_record_id not given")
        if rid not in data["redirect_records"]:
            raise Fault(1002, "redirect_record not found")
        del data["redirect_records"][rid]
        return {"status": OK}

    # ---- support -----------------------------------------------------------------

    @staticmethod
    def _created_key(text):
        for pattern in ("%Y-%m-%d %H:%M:%S", "%Y-%m-%d"):
            try:
                return datetime.datetime.strptime(text, pattern)
            except ValueError:
                pass
        return datetime.datetime.min

    def support_get_customer_ticket_data(self, data, p):
        limit = p.get("ticket_limit", "")
        if limit != "" and not _DIGITS_RE.match(limit):
            raise _format_fault("ticket_limit")
        status = p.get("ticket_status", "")
        if status != "" and status not in demo_data.TICKET_STATES:
            raise _format_fault("ticket_status")
        chosen = [(number, t) for number, t in data["tickets"].items()
                  if status == "" or t["status_id"] == status]
        if limit != "":
            # The newest tickets are kept; the answer lists them by ticket number.
            chosen.sort(key=lambda item: self._created_key(item[1]["created"]), reverse=True)
            chosen = chosen[:int(limit)]
        chosen.sort(key=lambda item: item[0])
        tickets = {}
        for number, t in chosen:
            tickets[number] = {
                "status_message": demo_data.TICKET_STATES[t["status_id"]],
                "status_id": I4(int(t["status_id"])),
                "changed": t["changed"],
                "created": t["created"],
                "subject": t["subject"],
                "queue": demo_data.QUEUES[t["queue_id"]],
                "queue_id": t["queue_id"],
            }
        return {"status": OK, "tickets": tickets}

    def support_get_possible_queues(self, data, p):
        return {"status": OK,
                "queues": {qid: {"caption": demo_data.QUEUES[qid]} for qid in data["queues"]}}

    def support_create_ticket(self, data, p):
        queue = p.get("ticket_queue", "")
        if queue == "":
            raise Fault(1001, "ticket_queue not given")
        if queue not in data["queues"]:
            raise Fault(1002, "ticket_queue not valid")
        subject = p.get("ticket_subject", "")
        if subject.strip() == "":
            raise Fault(1003, "ticket_subject not given")
        if p.get("ticket_content", "").strip() == "":
            raise Fault(1004, "ticket_content not given")
        now = datetime.datetime.now().replace(microsecond=0)
        number = now.strftime("%Y%m%d") + "1%07d" % self.state.next_ticket
        self.state.next_ticket += 1
        stamp = now.strftime("%Y-%m-%d %H:%M:%S")
        data["tickets"][number] = {"status_id": "1", "changed": stamp, "created": stamp,
                                   "subject": subject, "queue_id": queue,
                                   "content": p.get("ticket_content", "")}
        return {"status": OK, "ticketnumber": number}
