"""Server methods: list, details, live status, IPv6 address and reverse entries, graphs, actions."""

import ipaddress

from checks import DIGITS_RE, HOST_RE, OK, Fault, format_fault, ipv6, is_ipv4
import demo_data
import pngchart
import wire


class ServerMethods:
    """Mixin of `api.Api`: methods get the caller's data and the request parameters."""

    def _server(self, data, p):
        srv_id = p.get("srv_id", "")
        if srv_id == "":
            raise Fault(1001, "srv_id not given")
        if not DIGITS_RE.match(srv_id):
            raise format_fault("srv_id")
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
        if not is_ipv4(ip):
            raise format_fault("ip_address")
        if ip not in s["ptr"]:
            raise Fault(1004, "ip_address not found")
        return {"ip_address": ip, "ptr_reverse_record": s["ptr"][ip], "status": OK}

    def _ownipv6(self, s, text):
        if text == "":
            raise Fault(1003, "ipv6_address not given")
        addr = ipv6(text)
        if addr is None:
            raise format_fault("ipv6_address")
        for known in s["ptr6"]:
            if ipaddress.ip_address(known) == addr:
                return known
        raise Fault(1004, "ipv6_address not found")

    def server_ipv6addr_get_reverse(self, data, p):
        _, s = self._server(data, p)
        address = self._ownipv6(s, p.get("ipv6_address", ""))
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
        if not HOST_RE.match(entry) or len(entry) > 253:
            raise format_fault("reverse_entry")
        address = self._ownipv6(s, p.get("ipv6_address", ""))
        s["ptr6"][address] = entry
        return {"ipv6_address": address, "reverse_entry": entry, "status": OK}

    def server_get_traffic_graph(self, data, p):
        _, s = self._server(data, p)
        mode = p.get("graph_mode", "") or "0"
        if mode not in pngchart.MODES:
            raise format_fault("graph_mode")
        language = p.get("graph_language", "")
        if language not in ("", "de", "en"):
            raise format_fault("graph_language")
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
            raise format_fault("srv_perform_reset")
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
