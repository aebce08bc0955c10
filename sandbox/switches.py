"""Switches that make the sandbox misbehave for tests; set by flags or the control endpoint."""

import threading

DEFAULT_VERSION = "0.6.3_20121026"


def _flag(text):
    value = text.strip().lower()
    if value in ("1", "true", "yes", "on"):
        return True
    if value in ("0", "false", "no", "off"):
        return False
    raise ValueError("expected 0 or 1, got %r" % text)


def _millis(text):
    value = int(text.strip())
    if value < 0 or value > 600000:
        raise ValueError("milliseconds out of range: %r" % text)
    return value


def _version(text):
    # A CR inside the line stays: a hostile version file may carry one (and other control
    # characters), and the client must not show it as a line break.
    if "\n" in text:
        raise ValueError("version must be one line")
    return text


def _redirect(text):
    """"" (off) or "<code>:<hops>[:<base>]": see Download._redirect."""
    text = text.strip()
    if text == "":
        return ""
    parts = text.split(":", 2)
    if len(parts) < 2 or parts[0] not in ("301", "302", "303", "307", "308") or not parts[1].isdigit():
        raise ValueError("expected <code>:<hops>[:<base>], got %r" % text)
    return text


def _method(text):
    """"" (off) or an API method name."""
    text = text.strip()
    if any(c.isspace() for c in text):
        raise ValueError("expected a method name, got %r" % text)
    return text


# name -> (parser, default)
SWITCHES = {
    "version": (_version, DEFAULT_VERSION),   # first line of version.txt
    "tamper_setup": (_flag, False),           # served setup differs from the signed one
    "no_signature": (_flag, False),           # .sig answers 404
    "keep_alive": (_flag, True),              # keep connections open after an answer
    "chunked": (_flag, False),                # API answers with Transfer-Encoding: chunked
    "slow_ms": (_millis, 0),                  # API answer delayed by this many ms
    "idle_close_ms": (_millis, 0),            # API closes a kept-alive connection idle this long
    "close_halfway": (_flag, False),          # API sends head and half the body, then closes
    "wrong_host_cert": (_flag, False),        # API presents a certificate for another host name
    "http500": (_flag, False),                # API answers an HTTP 500 HTML page
    "download_down": (_flag, False),          # download server closes every connection at once
    "version_404": (_flag, False),            # version.txt answers 404
    "setup_404": (_flag, False),              # the setup program answers 404
    "setup_cut": (_flag, False),              # the setup program is cut off half way
    "redirect": (_redirect, ""),              # downloads answered by a chain of redirects
    "lose_answer": (_method, ""),             # calls of this method are carried out, unanswered
}


class Switches:
    def __init__(self):
        self._lock = threading.Lock()
        self._initial = {name: default for name, (_, default) in SWITCHES.items()}
        self._values = dict(self._initial)

    def set(self, name, text):
        """Sets one switch from its text form; ValueError for an unknown name or bad value."""
        if name not in SWITCHES:
            raise ValueError("unknown switch %r" % name)
        value = SWITCHES[name][0](text)
        with self._lock:
            self._values[name] = value

    def set_initial(self, name, text):
        """A command-line flag: the value also survives /reset."""
        self.set(name, text)
        with self._lock:
            self._initial[name] = self._values[name]

    def reset(self):
        with self._lock:
            self._values = dict(self._initial)

    def get(self, name):
        with self._lock:
            return self._values[name]

    def snapshot(self):
        with self._lock:
            return dict(self._values)
