"""The provider's customers and everything they rent, as the sandbox starts with it.

`initial_state()` gives a fresh, independent copy each time (start and /reset).
All values are texts except where the provider writes numbers (quotas, counts,
some hardware figures). Names and texts deliberately hold characters that need
care on the way: "ü" and "–" (Windows-1252), "&" and "<" (XML escaping).
"""

import copy

# login name -> password. Every other pair is refused with an authentication fault.
ACCOUNTS = {
    "demo": "demo",
    "empty": "empty",
    # Resellers' accounts, made by _reseller(): "fleet" 300 servers and 300 domain orders,
    # "reseller" 500 servers and 300 domain orders.
    "fleet": "fleet",
    "reseller": "reseller",
}

# Accounts that exist but whose login is refused with a specific code.
REFUSED_ACCOUNTS = {
    # login: (password, fault code, fault text)
    "ipbound": ("ipbound", 10034, "Authentication failed: IP address restriction, the remote address does not match!"),
    "nomain": ("nomain", 10035, "Authentication failed: Error in user accounting settings, no main account specified! Please contact support."),
    "locked": ("locked", 10036, "Authentication failed: The responsible management account is locked!"),
}

API_VERSION = "1.3.7"
CLIENT_NAME = "Quellar_Tarnwick"

OS_IMAGES = {
    "112": {"os_name": "Debian 6.0 (Squeeze) minimal 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "stable"},
    "113": {"os_name": "Debian 6.0 (Squeeze) LAMP 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "stable"},
    "120": {"os_name": "Ubuntu 12.04 LTS minimal 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "stable"},
    "121": {"os_name": "Ubuntu 12.10 minimal 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "testing"},
    "130": {"os_name": "CentOS 6.3 minimal 64 bit", "os_is_64bit": "1", "os_raidlevel": "1", "os_status": "stable"},
    "140": {"os_name": "openSUSE 12.2 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "testing"},
    "150": {"os_name": "Debian 7.0 (Wheezy) beta 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "unstable"},
    "160": {"os_name": "FreeBSD 9.1-RC2 64 bit", "os_is_64bit": "1", "os_raidlevel": "0", "os_status": "unstable"},
    "170": {"os_name": "Windows Server 2008 R2 – Datacenter", "os_is_64bit": "1", "os_raidlevel": "1", "os_status": "stable"},
    "105": {"os_name": "Debian 5.0 (Lenny) minimal 32 bit", "os_is_64bit": "0", "os_raidlevel": "0", "os_status": "deprecated"},
    "106": {"os_name": "CentOS 5.8 minimal 32 bit", "os_is_64bit": "0", "os_raidlevel": "0", "os_status": "Stable"},
}

QUEUES = {
    "1": "Tech Support",
    "2": "Billing",
    "5": "Domains & DNS",
    "7": "Kündigungen / Vertragsänderungen",
}

TICKET_STATES = {"1": "new", "2": "closed", "3": "in process"}

_DEMO = {
    "servers": {
        # server id -> details; "order_id" is the key of the server list.
        "4711": {
            "order_id": "104711",
            "order_no": "104711",
            "order_desc": "Root Server EX 40 – Nürnberg",
            "srv_main_ip": "198.51.100.23",
            "srv_name": "web01.sonnenschein-hosting.example",
            "srv_netmask": "255.255.255.224",
            "srv_broadcast": "198.51.100.31",
            "srv_gateway": "198.51.100.1",
            "srv_status": "ready",
            "srv_default_pw": "Xk7#pLq2&w<9",
            "srv_mac": "00:1c:14:01:2a:3b",
            "srv_mac2": "00:1c:14:01:2a:3c",
            "srv_cpu": "Intel Xeon E3-1245 V2",
            "srv_cpu_cores": 4,
            "srv_cpu_mhz": 3400,
            "srv_64bit_support": "1",
            "srv_ram_type": "DDR3 ECC",
            "srv_ram_size": "32768",
            "srv_hdd_type": "SATA 6Gb/s",
            "srv_hdd_size": "3000",
            "srv_hdd_count": 2,
            "srv_has_hwraid": "0",
            "srv_hwraid_level": "",
            "srv_os_id": "112",
            "srv_os_name": "Debian 6.0 (Squeeze) minimal 64 bit",
            "srv_os_is_64bit": "1",
            "srv_main_ipv6_gateway": "fe80::1",
            "srv_main_ipv6": "2001:db8:1:4711::2",
            "ipv6_net": "2001:db8:1:4711::",
            "ptr": {"198.51.100.23": "web01.sonnenschein-hosting.example"},
            "ptr6": {"2001:db8:1:4711::2": "web01.sonnenschein-hosting.example"},
            "live": {
                "server_load": {"message": "load average: 0.42, 0.37, 0.31", "code": "100"},
                "server_connected": {"message": "Server is reachable", "code": "100"},
                "server_on": {"message": "Server is powered on", "code": "100"},
            },
            "os_images": ["112", "113", "120", "121", "130", "140", "150", "160", "170", "105", "106"],
            "traffic_seed": 4711,
        },
        "4712": {
            "order_id": "104712",
            "order_no": "104712",
            "order_desc": "Managed Server MX 80 & Backup 500",
            "srv_main_ip": "203.0.113.40",
            "srv_name": "db01.sonnenschein-hosting.example",
            "srv_netmask": "255.255.255.192",
            "srv_broadcast": "203.0.113.63",
            "srv_gateway": "203.0.113.1",
            "srv_status": "ready",
            "srv_default_pw": "Bq9!mT4z",
            "srv_mac": "00:25:90:7a:11:02",
            "srv_mac2": "00:25:90:7a:11:03",
            "srv_cpu": "AMD Opteron 6128",
            "srv_cpu_cores": 8,
            "srv_cpu_mhz": 2000,
            "srv_64bit_support": "1",
            "srv_ram_type": "DDR3 ECC reg.",
            "srv_ram_size": "65536",
            "srv_hdd_type": "SAS 15k",
            "srv_hdd_size": "600",
            "srv_hdd_count": 4,
            "srv_has_hwraid": "1",
            "srv_hwraid_level": "RAID 10",
            "srv_os_id": "130",
            "srv_os_name": "CentOS 6.3 minimal 64 bit",
            "srv_os_is_64bit": "1",
            "srv_main_ipv6_gateway": "fe80::1",
            "srv_main_ipv6": "2001:db8:1:4712::2",
            "ipv6_net": "2001:db8:1:4712::",
            "ptr": {"203.0.113.40": "db01.sonnenschein-hosting.example"},
            "ptr6": {"2001:db8:1:4712::2": ""},
            "live": {
                "server_load": {"message": "load average: 3.91, 2.75, 2.60", "code": "110"},
                "server_connected": {"message": "Server is reachable", "code": "100"},
                "server_on": {"message": "Server is powered on", "code": "100"},
            },
            "os_images": ["112", "113", "120", "121", "130", "140", "150", "160", "170"],
            "traffic_seed": 4712,
        },
        "4819": {
            "order_id": "104819",
            "order_no": "104819",
            "order_desc": "vServer VQ 12 <Test> für Müller",
            "srv_main_ip": "192.0.2.77",
            "srv_name": "test03.sonnenschein-hosting.example",
            "srv_netmask": "255.255.255.0",
            "srv_broadcast": "192.0.2.255",
            "srv_gateway": "192.0.2.1",
            "srv_status": "ready",
            "srv_default_pw": "t3st&<go>",
            "srv_mac": "52:54:00:3e:9a:01",
            "srv_mac2": "",
            "srv_cpu": "QEMU Virtual CPU",
            "srv_cpu_cores": 2,
            "srv_cpu_mhz": 2400,
            "srv_64bit_support": "1",
            "srv_ram_type": "virtual",
            "srv_ram_size": "2048",
            "srv_hdd_type": "virtual",
            "srv_hdd_size": "80",
            "srv_hdd_count": 1,
            "srv_has_hwraid": "0",
            "srv_hwraid_level": "",
            "srv_os_id": "120",
            "srv_os_name": "Ubuntu 12.04 LTS minimal 64 bit",
            "srv_os_is_64bit": "1",
            # No IPv6 address yet: server.ipv6addr_set_main creates one from this net.
            "srv_main_ipv6_gateway": "",
            "srv_main_ipv6": "",
            "ipv6_net": "2001:db8:1:4819::",
            "ptr": {"192.0.2.77": "static.77.2.0.192.clients.sonnenschein-hosting.example"},
            "ptr6": {},
            "live": {
                "server_load": {"message": "no data", "code": "0"},
                "server_connected": {"message": "Server is not reachable", "code": "300"},
                "server_on": {"message": "Server is powered off", "code": "300"},
            },
            "os_images": ["112", "120", "121", "150"],
            "traffic_seed": 4819,
        },
    },
    "domain_orders": {
        # order id -> order; records are kept by the domain they belong to.
        "3101": {
            "domain_id": "8801",
            "domain_name": "sonnenschein-hosting.example",
            "domain_name_idn": "sonnenschein-hosting.example",
            "order_status": "1",
            "feature_redirect": "1",
            "feature_dns": "1",
            "redirect_record_max": 10,
            "redirect_record_wildcard": "1",
            "redirect_types": {"frameredirect": "1", "headerredirect": "1"},
            "dns_quota": {"A": 20, "AAAA": 20, "CNAME": 20, "MX": 5, "TXT": 10, "SRV": 5, "SPF": 2},
        },
        "3102": {
            "domain_id": "8802",
            "domain_name": "xn--mller-bckerei-hfb76a.example",
            "domain_name_idn": "müller-bäckerei.example",
            "order_status": "1",
            "feature_redirect": "1",
            "feature_dns": "1",
            "redirect_record_max": 1,
            "redirect_record_wildcard": "0",
            "redirect_types": {"frameredirect": "1", "headerredirect": "0"},
            "dns_quota": {"A": 5, "AAAA": 5, "CNAME": 5, "MX": 2, "TXT": 3},
        },
        "3103": {
            "domain_id": "8803",
            "domain_name": "tarnwick-umzug.example",
            "domain_name_idn": "tarnwick-umzug.example",
            "order_status": "11",
            "feature_redirect": "0",
            "feature_dns": "1",
            "redirect_record_max": 0,
            "redirect_record_wildcard": "0",
            "redirect_types": {"frameredirect": "0", "headerredirect": "0"},
            "dns_quota": {"A": 5, "CNAME": 5},
        },
    },
    "dns_records": {
        # record id -> record, with the domain it belongs to
        "500101": {"domain_id": "8801", "dns_record_type": "A", "dns_record_name": "sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "198.51.100.23"},
        "500102": {"domain_id": "8801", "dns_record_type": "A", "dns_record_name": "www.sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "198.51.100.23"},
        "500103": {"domain_id": "8801", "dns_record_type": "AAAA", "dns_record_name": "www.sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "2001:db8:1:4711::2"},
        "500104": {"domain_id": "8801", "dns_record_type": "MX", "dns_record_name": "sonnenschein-hosting.example", "dns_record_prio": "10", "dns_record_ttl": 86400, "dns_record_content": "mail.sonnenschein-hosting.example"},
        "500105": {"domain_id": "8801", "dns_record_type": "MX", "dns_record_name": "sonnenschein-hosting.example", "dns_record_prio": "20", "dns_record_ttl": 86400, "dns_record_content": "mx2.backup-dienst.example"},
        "500106": {"domain_id": "8801", "dns_record_type": "CNAME", "dns_record_name": "ftp.sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 43200, "dns_record_content": "www.sonnenschein-hosting.example"},
        "500107": {"domain_id": "8801", "dns_record_type": "TXT", "dns_record_name": "sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "v=spf1 mx a:mail.sonnenschein-hosting.example ~all"},
        "500108": {"domain_id": "8801", "dns_record_type": "A", "dns_record_name": "*.sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "198.51.100.24"},
        "500109": {"domain_id": "8801", "dns_record_type": "TXT", "dns_record_name": "_kontakt.sonnenschein-hosting.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "Tom & Jerry <ops> – Büro Nürnberg"},
        "500110": {"domain_id": "8801", "dns_record_type": "SRV", "dns_record_name": "_sip._tcp.sonnenschein-hosting.example", "dns_record_prio": "10", "dns_record_ttl": 86400, "dns_record_content": "5 5060 sip.sonnenschein-hosting.example"},
        "500201": {"domain_id": "8802", "dns_record_type": "A", "dns_record_name": "xn--mller-bckerei-hfb76a.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "203.0.113.40"},
        "500202": {"domain_id": "8802", "dns_record_type": "A", "dns_record_name": "www.xn--mller-bckerei-hfb76a.example", "dns_record_prio": "", "dns_record_ttl": 86400, "dns_record_content": "203.0.113.40"},
        "500203": {"domain_id": "8802", "dns_record_type": "MX", "dns_record_name": "xn--mller-bckerei-hfb76a.example", "dns_record_prio": "10", "dns_record_ttl": 86400, "dns_record_content": "mail.sonnenschein-hosting.example"},
        "500204": {"domain_id": "8802", "dns_record_type": "MX", "dns_record_name": "xn--mller-bckerei-hfb76a.example", "dns_record_prio": "50", "dns_record_ttl": 86400, "dns_record_content": "mx2.backup-dienst.example"},
        "500205": {"domain_id": "8802", "dns_record_type": "TXT", "dns_record_name": "xn--mller-bckerei-hfb76a.example", "dns_record_prio": "", "dns_record_ttl": 43200, "dns_record_content": "Bäckerei Müller – frisch seit 1921"},
    },
    "redirect_records": {
        "600201": {"domain_id": "8801", "redirect_record_type": "Headerredirect", "redirect_record_status_code": "301", "redirect_record_name": "shop.sonnenschein-hosting.example", "redirect_record_location": "https://shop.example.net/sonnenschein?ref=tarn&lang=de", "redirect_record_title": "", "redirect_record_description": "", "redirect_record_author": "", "redirect_record_keywords": "", "redirect_record_robots": "", "redirect_record_favicon": ""},
        "600202": {"domain_id": "8801", "redirect_record_type": "Frameredirect", "redirect_record_status_code": "", "redirect_record_name": "blog.sonnenschein-hosting.example", "redirect_record_location": "http://blog.example.org/sonnenschein/", "redirect_record_title": "Sonnenschein Blog – Neuigkeiten & Tipps", "redirect_record_description": "Alles über unsere <Server> und Domains", "redirect_record_author": "Jürgen Sonnenschein", "redirect_record_keywords": "hosting, server, blog", "redirect_record_robots": "index, follow", "redirect_record_favicon": "http://blog.example.org/favicon.ico"},
        "600203": {"domain_id": "8801", "redirect_record_type": "Frameredirect", "redirect_record_status_code": "", "redirect_record_name": "sonnenschein-hosting.example", "redirect_record_location": "http://www.example.com/sonnenschein/", "redirect_record_title": "Sonnenschein Hosting", "redirect_record_description": "", "redirect_record_author": "", "redirect_record_keywords": "", "redirect_record_robots": "noindex, nofollow", "redirect_record_favicon": "http://"},
        "600301": {"domain_id": "8802", "redirect_record_type": "Frameredirect", "redirect_record_status_code": "", "redirect_record_name": "www.xn--mller-bckerei-hfb76a.example", "redirect_record_location": "http://www.example.com/baeckerei-mueller", "redirect_record_title": "Bäckerei Müller – frisch seit 1921", "redirect_record_description": "Brot & Brötchen", "redirect_record_author": "M. Müller", "redirect_record_keywords": "bäckerei, brot", "redirect_record_robots": "index, follow", "redirect_record_favicon": ""},
    },
    "tickets": {
        # ticket number -> ticket; the list answer gives them in ticket-number order.
        "2012013110000007": {"status_id": "2", "changed": "2012-02-02 10:15:00", "created": "2012-01-31", "subject": "Rechnungsadresse ändern", "queue_id": "2"},
        "2012091210000045": {"status_id": "2", "changed": "2012-09-14 08:30:12", "created": "2012-09-12 16:40:00", "subject": "Invoice 2012-08 & credit note <urgent>", "queue_id": "2"},
        "2012102610000123": {"status_id": "3", "changed": "2012-10-26 11:02:40", "created": "2012-10-26 09:14:05", "subject": "web01 does not boot after kernel update", "queue_id": "1"},
        "2012110510000311": {"status_id": "1", "changed": "2012-11-05 08:00:00", "created": "2012-11-05 08:00:00", "subject": "Mail error: 550 relay denied on mx2", "queue_id": "1"},
        "2012110510000312": {"status_id": "1", "changed": "2012-11-05 08:00:00", "created": "2012-11-05 08:00:00", "subject": "Rückfrage zur Domain müller-bäckerei.example", "queue_id": "5"},
    },
    "queues": list(QUEUES),
}

_EMPTY = {
    "servers": {},
    "domain_orders": {},
    "dns_records": {},
    "redirect_records": {},
    "tickets": {},
    "queues": [],
}


_PRODUCTS = ["Root Server EX 40", "Managed Server MX 80", "vServer VQ 12", "Storage Box SX 62",
             "Root Server PX 92 – Falkenstein"]
_ROLES = ["web", "db", "mail", "cache", "backup", "build", "shop", "proxy"]
_STATUSES = ["ready", "ready", "ready", "in process", "ready", "locked"]


def _reseller_server(n):
    """The n-th server of a reseller (0-based): ids from 5001, order numbers from 205001."""
    srv_id = str(5001 + n)
    role = _ROLES[n % len(_ROLES)]
    ip = "10.%d.%d.%d" % (20 + n // 62500, (n // 250) % 250, n % 250 + 1)
    return srv_id, {
        "order_id": str(205001 + n),
        "order_no": str(205001 + n),
        "order_desc": "%s #%d" % (_PRODUCTS[n % len(_PRODUCTS)], n + 1),
        "srv_main_ip": ip,
        "srv_name": "%s%03d.kunde%02d.flotte-hosting.example" % (role, n + 1, n % 37),
        "srv_netmask": "255.255.255.0",
        "srv_broadcast": ip.rsplit(".", 1)[0] + ".255",
        "srv_gateway": ip.rsplit(".", 1)[0] + ".1",
        "srv_status": _STATUSES[n % len(_STATUSES)],
        "srv_default_pw": "fleet-%d-pw" % n,
        "srv_mac": "52:54:00:%02x:%02x:%02x" % (n // 65536, (n // 256) % 256, n % 256),
        "srv_mac2": "",
        "srv_cpu": "Intel Xeon E5-2620",
        "srv_cpu_cores": 6,
        "srv_cpu_mhz": 2000,
        "srv_64bit_support": "1",
        "srv_ram_type": "DDR3 ECC",
        "srv_ram_size": "16384",
        "srv_hdd_type": "SATA 6Gb/s",
        "srv_hdd_size": "2000",
        "srv_hdd_count": 2,
        "srv_has_hwraid": "0",
        "srv_hwraid_level": "",
        "srv_os_id": "112",
        "srv_os_name": "Debian 6.0 (Squeeze) minimal 64 bit",
        "srv_os_is_64bit": "1",
        "srv_main_ipv6_gateway": "fe80::1",
        "srv_main_ipv6": "2001:db8:20:%x::2" % (n + 1),
        "ipv6_net": "2001:db8:20:%x::" % (n + 1),
        "ptr": {ip: "static.%s.flotte-hosting.example" % ip.replace(".", "-")},
        "ptr6": {},
        "live": {
            "server_load": {"message": "load average: 0.10, 0.12, 0.09", "code": "100"},
            "server_connected": {"message": "Server is reachable", "code": "100"},
            "server_on": {"message": "Server is powered on", "code": "100"},
        },
        "os_images": ["112", "113", "120", "121", "130"],
        "traffic_seed": 5001 + n,
    }


def _reseller(servers, orders, big_records=3000):
    """A reseller's account: `servers` servers, `orders` domain orders (order ids from 7001,
    domain ids from 9001). The first order's domain carries `big_records` DNS records, the second
    is an IDN domain, the third is not ready (transfer in process); the others hold a few
    records each."""
    data = {"servers": {}, "domain_orders": {}, "dns_records": {}, "redirect_records": {},
            "tickets": {}, "queues": list(QUEUES)}
    for n in range(servers):
        srv_id, server = _reseller_server(n)
        data["servers"][srv_id] = server
    record_id = 800001
    for n in range(orders):
        domain_id = str(9001 + n)
        name = "kunde%03d-flotte.example" % (n + 1)
        idn = name
        status = "1"
        if n == 0:
            name = idn = "sonnenschein-flotte.example"
        elif n == 1:
            name, idn = "xn--mller-bckerei-hfb76a.example", "müller-bäckerei.example"
        elif n == 2:
            status = "11"
        data["domain_orders"][str(7001 + n)] = {
            "domain_id": domain_id,
            "domain_name": name,
            "domain_name_idn": idn,
            "order_status": status,
            "feature_redirect": "1",
            "feature_dns": "1",
            "redirect_record_max": 10,
            "redirect_record_wildcard": "1",
            "redirect_types": {"frameredirect": "1", "headerredirect": "1"},
            "dns_quota": {"A": 5000, "AAAA": 100, "CNAME": 100, "MX": 5, "TXT": 10, "SRV": 5},
        }
        count = big_records if n == 0 else 4
        for r in range(count):
            if r == 0:
                rec = ("A", name, "", "203.0.113.%d" % (n % 250 + 1))
            elif r == 1:
                rec = ("A", "www." + name, "", "203.0.113.%d" % (n % 250 + 1))
            elif r == 2:
                rec = ("MX", name, "10", "mail.flotte-hosting.example")
            elif r == 3:
                rec = ("CNAME", "ftp." + name, "", "www." + name)
            else:
                rec = ("A", "host%04d.%s" % (r, name), "",
                       "10.%d.%d.%d" % (100 + r // 65536, (r // 256) % 256, r % 256))
            data["dns_records"][str(record_id)] = {
                "domain_id": domain_id, "dns_record_type": rec[0], "dns_record_name": rec[1],
                "dns_record_prio": rec[2], "dns_record_ttl": 86400, "dns_record_content": rec[3]}
            record_id += 1
    return data


_RESELLERS = {"fleet": (300, 300), "reseller": (500, 300)}


class _Customers(dict):
    """The customers' data; a reseller's account is made on its first use, so that a start or
    /reset that never touches one costs nothing for it."""

    def __missing__(self, login):
        if login not in _RESELLERS:
            raise KeyError(login)
        data = _reseller(*_RESELLERS[login])
        self[login] = data
        return data

    def values(self):
        return [self[login] for login in list(self.keys()) + [r for r in _RESELLERS if r not in self]]

# A domain of another customer: reachable by id, never managed by the accounts above.
FOREIGN_DOMAIN_IDS = {"8901"}


def initial_state():
    """Fresh per-customer data, keyed by login name."""
    return _Customers({
        "demo": copy.deepcopy(_DEMO),
        "empty": copy.deepcopy(_EMPTY),
    })
