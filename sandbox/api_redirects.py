"""Redirect records (frame and header redirects) of a domain."""

from checks import (HOST_RE, OK, REDIRECT_STATUS_CODES, ROBOTS_WORDS, SUBDOMAIN_RE, URL_RE, Fault,
                    format_fault, host_of)


class RedirectMethods:
    """Mixin of `api.Api`: methods get the caller's data and the request parameters."""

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
                raise format_fault("redirect_robots")
        favicon = p.get("redirect_record_favicon", "")
        if favicon not in ("", "http://", "https://") and not URL_RE.match(favicon):
            raise format_fault("redirect_favicon")

    @staticmethod
    def _location_valid(location, own_name):
        host = host_of(location)
        if host == "" or "." not in host or not HOST_RE.match(host):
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
        if location != "" and not URL_RE.match(location):
            raise format_fault("redirect_record_location")
        sub = p.get("redirect_record_subdomain", "")
        if sub != "" and (not SUBDOMAIN_RE.match(sub) or len(sub) > 200):
            raise format_fault("redirect_subdomain")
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
        if location != "" and not URL_RE.match(location):
            raise format_fault("redirect_location")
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
