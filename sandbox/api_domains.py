"""Domain orders with their quotas, and the DNS records of their domains."""

from checks import (DIGITS_RE, DNS_TYPES, HOST_RE, MIN_TTL, OK, PRIO_TYPES, SUBDOMAIN_RE, Fault,
                    format_fault, ipv6, is_ipv4)
import demo_data


class DomainMethods:
    """Mixin of `api.Api`: methods get the caller's data and the request parameters."""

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
        if ttl != "" and not DIGITS_RE.match(ttl):
            raise format_fault("dns_record_ttl")
        prio = p.get("dns_record_prio", "")
        if prio != "" and not DIGITS_RE.match(prio):
            raise format_fault("dns_record_prio")

    @staticmethod
    def _dns_value_valid(dns_type, value):
        if any(ord(c) < 32 for c in value) or len(value) > 512:
            return False
        if dns_type == "A":
            return is_ipv4(value)
        if dns_type == "AAAA":
            return ipv6(value) is not None and value == value.strip()
        if dns_type in ("CNAME", "MX"):
            return bool(HOST_RE.match(value))
        if dns_type == "SRV":
            parts = value.split()
            return (len(parts) == 3 and all(DIGITS_RE.match(x) for x in parts[:2])
                    and bool(HOST_RE.match(parts[2])))
        return True

    def domain_dns_create_record(self, data, p):
        self._check_dns_formats(p)
        domain_id = p.get("domain_id", "")
        if domain_id == "":
            raise Fault(1001, "domain_id not given")
        sub = p.get("dns_record_subdomain", "")
        if sub != "" and (not SUBDOMAIN_RE.match(sub) or len(sub) > 200):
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
