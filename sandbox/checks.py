"""Fault type, fault texts for malformed values, and the form checks the provider applies."""

import ipaddress
import re

OK = "100"

DNS_TYPES = ["A", "AAAA", "AFSDB", "CERT", "CNAME", "DNSKEY", "DS", "HINFO", "KEY", "LOC",
             "MX", "NAPTR", "NSEC", "RP", "RRSIG", "SPF", "SRV", "SSHFP", "TXT"]
PRIO_TYPES = {"MX", "SRV"}
MIN_TTL = 43200
REDIRECT_STATUS_CODES = {"301", "302", "303", "307", "308"}
ROBOTS_WORDS = {"index", "noindex", "follow", "nofollow", "all", "none", "noarchive",
                "nosnippet", "noodp", "noimageindex", "notranslate"}

LABEL = r"(?:[a-z0-9_](?:[a-z0-9_-]{0,61}[a-z0-9_])?)"
HOST_RE = re.compile(r"^%s(?:\.%s)*\.?$" % (LABEL, LABEL), re.IGNORECASE)
SUBDOMAIN_RE = re.compile(r"^(?:\*|%s)(?:\.%s)*$" % (LABEL, LABEL), re.IGNORECASE)
URL_RE = re.compile(r"^https?://[^\s\"<>]*$", re.IGNORECASE)
DIGITS_RE = re.compile(r"^[0-9]+$")


class Fault(Exception):
    def __init__(self, code, text):
        super().__init__(text)
        self.code = code
        self.text = text


def format_fault(name):
    return Fault(10011, "Wrong parameter format: " + name)


def params_of(members):
    """Request members as a dict; with duplicate names the last one counts."""
    result = {}
    for name, value in members:
        result[name] = value if isinstance(value, str) else str(value)
    return result


def is_ipv4(text):
    try:
        return isinstance(ipaddress.ip_address(text), ipaddress.IPv4Address)
    except ValueError:
        return False


def ipv6(text):
    try:
        addr = ipaddress.ip_address(text.strip())
    except ValueError:
        return None
    return addr if isinstance(addr, ipaddress.IPv6Address) else None


def host_of(url):
    rest = url.split("://", 1)[1] if "://" in url else ""
    host = re.split(r"[/?#]", rest, 1)[0]
    if "@" in host:
        host = host.rsplit("@", 1)[1]
    if host.startswith("["):
        return host
    return host.split(":", 1)[0]
