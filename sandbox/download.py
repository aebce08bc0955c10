"""The download server: version file, setup programs with their signatures, wiki and web site pages."""

import os
import threading

import httpserve
import keys

BASE = "/ressources/tarnwick/"
SETUP_PREFIX = "Quellar_Tarnwick_Setup_"


def setup_script(version, mark_default, tampered=False):
    """The stand-in setup program: a shell script that records that it ran.

    It writes one line to the file named by TARNWICK_SETUP_MARK, else to the
    state folder's "setup-ran". The tampered variant differs in that line, so a
    test can tell which of the two was started.
    """
    what = "TAMPERED setup" if tampered else "setup"
    return ("#!/bin/sh\n"
            "# Quellar Tarnwick setup %s (provider sandbox stand-in)\n"
            "default_mark=%s\n"
            "mark=\"${TARNWICK_SETUP_MARK:-$default_mark}\"\n"
            "printf '%%s\\n' %s >> \"$mark\"\n"
            "exit 0\n" % (version, _sh_quote(mark_default), _sh_quote("%s %s ran" % (what, version)))
            ).encode("utf-8")


def _sh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


class Download:
    def __init__(self, state_dir, switches):
        self.state_dir = state_dir
        self.switches = switches
        self._lock = threading.Lock()
        self._setups = {}  # version -> (setup bytes, tampered bytes, signature text)

    def setup_files(self, version):
        with self._lock:
            entry = self._setups.get(version)
            if entry is None:
                mark = os.path.join(self.state_dir, "setup-ran")
                setup = setup_script(version, mark)
                tampered = setup_script(version, mark, tampered=True)
                entry = (setup, tampered, keys.sign(self.state_dir, setup))
                self._setups[version] = entry
            return entry

    def app(self, request):
        if request.method not in ("GET", "HEAD"):
            resp = httpserve.html_page(405, "Method Not Allowed", "The requested method is not allowed.")
            resp.headers.append(("Allow", "GET, HEAD"))
            return self._keep_alive(resp)
        redirect = self.switches.get("redirect")
        if redirect:
            return self._keep_alive(self._redirect(redirect, request))
        return self._keep_alive(self._route(request.path))

    def _redirect(self, spec, request):
        """Switch "redirect" = "<code>:<hops>[:<base>]": a file below the download base is first
        answered with <code> redirects, <hops> of them, through /hop/<n>/<path> of this server.
        <base> replaces "https://<Host>" in the Location: another scheme or server, or
        "relative" for a Location without scheme and server."""
        code, hops, base = (spec.split(":", 2) + [""])[:3]
        path = request.path
        left = int(hops)
        if path.startswith("/hop/"):
            number, _, rest = path[len("/hop/"):].partition("/")
            if not number.isdigit():
                return _not_found(path)
            left, path = int(number), "/" + rest
        elif not path.startswith(BASE):
            return self._route(path)
        if left == 0:
            return self._route(path)
        if base == "relative":
            base = ""
        elif base == "":
            base = "https://" + request.headers.get("host", "localhost")
        resp = httpserve.html_page(int(code), "Moved", "The document has moved.")
        resp.headers.append(("Location", "%s/hop/%d%s" % (base, left - 1, path)))
        return resp

    def _keep_alive(self, resp):
        if not self.switches.get("keep_alive"):
            resp.close = True
        return resp

    def _route(self, path):
        version = self.switches.get("version")
        setup_name = SETUP_PREFIX + version + ".exe"
        if path == BASE + "version.txt":
            if self.switches.get("version_404"):
                return _not_found(path)
            return httpserve.Response(200, (version + "\r\n").encode("utf-8"), "text/plain")
        if path == BASE + setup_name:
            if self.switches.get("setup_404"):
                return _not_found(path)
            setup, tampered, _ = self.setup_files(version)
            body = tampered if self.switches.get("tamper_setup") else setup
            resp = httpserve.Response(200, body, "application/octet-stream")
            resp.close_halfway = self.switches.get("setup_cut")
            return resp
        if path == BASE + setup_name + ".sig":
            if self.switches.get("no_signature"):
                return _not_found(path)
            _, _, signature = self.setup_files(version)
            return httpserve.Response(200, (signature + "\n").encode("ascii"), "text/plain")
        if path == "/" or path == "/wiki" or path.startswith("/wiki/"):
            body = ("<!DOCTYPE html>\n<html><head><title>Provider sandbox</title></head>"
                    "<body><h1>Provider sandbox</h1><p>%s</p></body></html>\n"
                    % path.replace("&", "&amp;").replace("<", "&lt;")).encode("utf-8")
            return httpserve.Response(200, body, "text/html; charset=utf-8")
        return _not_found(path)


def _not_found(path):
    return httpserve.html_page(404, "Not Found", "The requested URL was not found on this server.")
