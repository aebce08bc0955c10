#!/usr/bin/env python3
"""What round trips cost: tarncli actions against the provider sandbox through a proxy that gives
loopback the round-trip time of a real link.

    latency.py BUILD_DIR [--rounds N] [--rtt MS ...] [--only TEXT ...] [--idle SECONDS]

The proxy (LATENCY_PROXY, else ../shared/tools/latency_proxy.py beside the source tree) adds half a
round trip per direction and one round trip per new connection. Each action (a row of ROWS) runs
at every round-trip time, ROUNDS times, the rows interleaved; printed are the medians, the
action's extra time over the one at 0 ms divided by the round-trip time ("RTT"), the number of TCP
connections the sandbox accepted for it, and the floor: one kept-alive TLS connection, 2 round
trips to set it up, 1 for the login check, 1 per call.

A row is a name, the number of API calls it makes, the round trips its setup needs at the floor,
and a function run(ctx) giving the measured seconds. ctx.program(argv) runs a program and times
it; a program that times only a part of its run (a GUI that logs in first) prints a line
"measured_ms=<ms>" and clears the connection count when its measured part starts
(POST $TARN_BENCH_CONTROL/connections/clear), so rows that drive tarnwick itself fit in beside.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PROXY = os.path.join(os.path.dirname(ROOT), "shared", "tools", "latency_proxy.py")

SERVER = "'srv_id'=>'4711';"
MAIN_IP = "198.51.100.23"
IPV6 = "2001:db8:1:4711::2"


def server_load(temp):
    """The nine commands of tarnwick's server load (command, parameters, extra options)."""
    runs = [("server.get_details", SERVER, ""),
            ("server.ipv6addr_get_reverse", SERVER + " 'ipv6_address'=>'%s';" % IPV6, "")]
    for mode, name in enumerate(("day", "week", "month", "year")):
        runs.append(("server.get_traffic_graph", SERVER + " 'graph_mode'=>'%d';" % mode,
                     " 'output_file'=>'%s';" % os.path.join(temp, "graph_%s.png" % name)))
    runs += [("server.ipaddr_get_reverse", SERVER + " 'ip_address'=>'%s';" % MAIN_IP, ""),
             ("server.get_server_status", SERVER, ""),
             ("server.get_possible_os_images", SERVER, "")]
    return runs


class Context:
    """What a row runs against: tool, settings and endpoints through the proxy of one RTT."""

    def __init__(self, build, folder, endpoints, control_url):
        self.tarncli = os.path.join(build, "bin", "tarncli")
        self.build = build
        self.temp = folder
        self.settings = os.path.join(folder, "config.ini")
        self.options = "'config_file'=>'%s';" % self.settings
        self.control_url = control_url
        self.env = dict(os.environ, TARNWICK_ENDPOINTS=endpoints,
                        XDG_DATA_HOME=os.path.join(folder, "data"), TEMP=folder,
                        TARN_BENCH_CONTROL=control_url)

    def clear_connections(self):
        control(self.control_url, "POST", "/connections/clear")

    def switch(self, name, value):
        control(self.control_url, "POST", "/switch", ("%s=%s" % (name, value)).encode("ascii"))

    def program(self, argv, stdin=b""):
        """Runs argv to its end; its own measured_ms line if it prints one, else the wall time."""
        start = time.monotonic()
        try:
            done = subprocess.run(argv, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=self.env, check=False, timeout=300)
        except subprocess.TimeoutExpired:
            sys.exit("latency bench: %s took over 5 minutes" % " ".join(argv[:2]))
        elapsed = time.monotonic() - start
        check(done.returncode == 0 and b"error: " not in done.stdout, argv, done.stdout + done.stderr)
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            if line.startswith("measured_ms="):
                return float(line.split("=", 1)[1]) / 1000.0
        return elapsed

    def single_runs(self, runs):
        elapsed = 0.0
        for command, params, options in runs:
            elapsed += self.program([self.tarncli, command, params, self.options + options])
        return elapsed


class Session:
    """One `tarncli --session`: requests written one at a time, each answer read before the next."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.child = subprocess.Popen([ctx.tarncli, "--session", ctx.options], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, env=ctx.env)

    def request(self, command, params, options):
        parts = [command.encode(), params.encode(), (self.ctx.options + options).encode()]
        self.child.stdin.write(b"run %d %d %d\n" % tuple(len(p) for p in parts) + b"".join(parts))
        self.child.stdin.flush()
        head = self.child.stdout.readline().split()
        check(len(head) == 3 and head[0] == b"done", [command], b" ".join(head))
        answer = self.child.stdout.read(int(head[2]))
        check(head[1] == b"0" and b"error: " not in answer, [command], answer)

    def end(self):
        self.child.stdin.close()
        check(self.child.wait(timeout=30) == 0, ["--session"], b"exit status")
        self.child.stdout.close()


def session_load(runs, warmed=False):
    """The requests on one `tarncli --session`: a new one (its start timed too), or with
    warmed=True one that has passed the version gate and the login check before."""
    def run(ctx):
        start = time.monotonic()
        session = Session(ctx)
        if warmed:
            session.request("server.list_servers", "", "")
            ctx.clear_connections()
            start = time.monotonic()
        for request in runs(ctx):
            session.request(*request)
        elapsed = time.monotonic() - start
        session.end()
        return elapsed
    return run


def window_action(action, *arguments, build=None):
    """The window's ACTION (latency_window) of this build, or of the build folder `build`."""
    def run(ctx):
        return ctx.program([os.path.join(build or ctx.build, "bin", "latency_window"), action,
                            *arguments])
    return run


def with_switches(switches, run):
    """run(ctx) with the sandbox's switches set to `switches` ({name: text}), set back to 0 after
    it (also the ones its program sets by itself, listed with the text None)."""
    def wrapped(ctx):
        try:
            for name, value in switches.items():
                if value is not None:
                    ctx.switch(name, value)
            return run(ctx)
        finally:
            for name in switches:
                ctx.switch(name, "0")
    return wrapped


class Row:
    def __init__(self, name, calls, run, setup_round_trips=3, target=None, target_seconds=None,
                 warm=True, action=None):
        self.name = name
        self.action = action   # the latency_window action, for the rows of an earlier build
        self.before = None     # that row (--before), whose figure at 0 ms is set beside this one
        self.calls = calls
        self.run = run
        # None where the round trips of the setup tell nothing (answers that take seconds).
        self.floor = None if setup_round_trips is None else setup_round_trips + calls
        self.target = target  # (round trips, at RTT ms): the most this row may cost
        self.target_seconds = target_seconds  # (seconds, at RTT ms): the same in seconds
        self.warm = warm       # run once at 0 ms before the rounds (False for rows that idle long)
        self.seconds = {}      # rtt -> [seconds]
        self.connections = {}  # rtt -> [count]


# Servers that end idle kept-alive connections often do so after 5 to 60 s: the sandbox closes
# them after this long in the row of a selection after reading (or half the reading time, if that
# is shorter, so that a quick run with --idle measures the same reconnect).
IDLE_CLOSE_MS = 15000
# How long each API answer takes in the row of F5 with slow answers.
SLOW_ANSWER_MS = 3000


# The window's actions at 0 ms before reads were sent together (medians of 5, ms; the window's
# steps one after the other on a kept session), as bench/README.md records them: the figures this
# run's are set beside when no earlier build is given with --before.
RECORDED_BEFORE_AT_0_MS = {
    "tarnwick: login, Enter to filled lists": 101.0,
    "tarnwick: selecting a server": 42.6,
    "tarnwick: selecting a domain order": 37.5,
    "tarnwick: changing a DNS record": 24.1,
}


def make_rows(idle_seconds, before_build=None):
    """The rows; with before_build, after them the window actions of that earlier build."""
    idle_close_ms = min(IDLE_CLOSE_MS, idle_seconds * 500)
    rows = [
        Row("one tarncli server.list_servers", 1,
            lambda ctx: ctx.single_runs([("server.list_servers", "", "")]), target=(5, 50)),
        Row("server load: nine tarncli runs", 9, lambda ctx: ctx.single_runs(server_load(ctx.temp))),
        Row("server load: new tarncli --session", 9, session_load(lambda ctx: server_load(ctx.temp)),
            target=(14, 50)),
        Row("server load: running tarncli --session", 9,
            session_load(lambda ctx: server_load(ctx.temp), warmed=True), setup_round_trips=0),
        # The real window (bench/latency_window.cpp), each action timed by the window itself. The
        # login runs check_auth on a connection of its own, then the four lists on the window's
        # session; the other actions find the session of the window's reload running.
        Row("tarnwick: login, Enter to filled lists", 5, window_action("login"), target=(7, 50),
            action="login"),
        Row("tarnwick: selecting a server", 9, window_action("select-server"), setup_round_trips=0,
            target=(4, 50), action="select-server"),
        Row("tarnwick: selecting a domain order", 3, window_action("select-domain"),
            setup_round_trips=0, target=(2, 50), action="select-domain"),
        Row("tarnwick: changing a DNS record", 1, window_action("dns-change"), setup_round_trips=0,
            target=(2, 50), action="dns-change"),
        # F5 with every answer 3 s late (the window sets slow_ms once it is loaded): from the key to
        # the lists filled and the loading dialog gone, which must show with Cancel meanwhile.
        Row("tarnwick: F5 with 3 s answers", 4,
            with_switches({"slow_ms": None}, window_action("reload-slow", str(SLOW_ANSWER_MS))),
            setup_round_trips=None, target_seconds=(7, 50)),
        # A server loaded, then nothing for idle_seconds while the sandbox closes the connections
        # kept open (idle_close_ms), then the next server: the session is still there, the
        # connections are opened again (TCP, TLS resumed).
        Row("tarnwick: server after %d s of reading" % idle_seconds, 9,
            with_switches({"idle_close_ms": str(idle_close_ms)},
                          window_action("select-after-idle", str(idle_seconds))),
            setup_round_trips=0, target=(6, 50), warm=False),
    ]
    if before_build:
        for row in rows:
            if row.action:
                row.before = Row("before: " + row.name[len("tarnwick: "):], row.calls,
                                 window_action(row.action, build=before_build),
                                 setup_round_trips=row.floor - row.calls)
        rows += [row.before for row in rows if row.before]
    return rows


ROWS = []  # the rows of this run: make_rows, then --only


def check(ok, argv, output):
    if not ok:
        sys.stderr.write("latency bench: %s failed:\n%s\n" % (argv[0] if len(argv) == 1 else " ".join(argv[:2]),
                                                               output.decode("utf-8", "replace")[:2000]))
        sys.exit(1)


def control(url, method, path, body=b""):
    request = urllib.request.Request(url + path, method=method, data=body if method == "POST" else None)
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.read().decode("ascii")


def connection_count(url):
    counts = dict(line.split("=") for line in control(url, "GET", "/connections").split())
    return int(counts["api"]) + int(counts["download"])


def start_line(argv, prefix, **kwargs):
    """Starts a helper process and waits for its ready line."""
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True, **kwargs)
    line = child.stdout.readline().strip()
    if not line.startswith(prefix):
        child.kill()
        sys.exit("latency bench: %s did not start: %r" % (argv[1], line))
    return child, line


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--rtt", type=int, action="append")
    parser.add_argument("--only", action="append", help="only the rows whose name holds this text")
    parser.add_argument("--idle", type=int, default=120,
                        help="seconds of reading before the next server is selected (default 120)")
    parser.add_argument("--before", metavar="BUILD_DIR",
                        help="a build of an earlier version: its window's actions run beside")
    args = parser.parse_args()
    if args.idle < 1:
        parser.error("--idle must be at least 1")
    if args.before and not os.path.exists(os.path.join(args.before, "bin", "latency_window")):
        parser.error("no bin/latency_window in %s" % args.before)
    ROWS[:] = make_rows(args.idle, args.before)
    if args.only:
        ROWS[:] = [row for row in ROWS if any(text in row.name for text in args.only)]
    if not os.path.exists(os.path.join(args.build, "bin", "latency_window")):
        print("latency rows of the window skipped: build the target latency_window")
        ROWS[:] = [row for row in ROWS if not row.name.startswith(("tarnwick:", "before:"))]
    rtts = args.rtt or [0, 20, 50]
    if 0 not in rtts:
        rtts.insert(0, 0)
    proxy_script = os.environ.get("LATENCY_PROXY", DEFAULT_PROXY)
    if not os.path.exists(proxy_script):
        print("latency table skipped: no latency proxy at %s (set LATENCY_PROXY)" % proxy_script)
        return 0

    with tempfile.TemporaryDirectory(prefix="tarn-latency-") as folder:
        sandbox, ready = start_line(
            [sys.executable, os.path.join(ROOT, "sandbox", "provider.py"), "--state-dir",
             os.path.join(folder, "sandbox"), "--exit-with-stdin"], "sandbox ready", stdin=subprocess.PIPE)
        fields = dict(item.split("=", 1) for item in ready.split()[2:])
        control_url = "http://127.0.0.1:%s" % fields["control"]
        state = os.path.join(folder, "sandbox")
        proxies = []
        contexts = {}
        try:
            for rtt in rtts:
                proxy, line = start_line([sys.executable, proxy_script, str(rtt),
                                          "0:%s" % fields["api"], "0:%s" % fields["download"]], "proxy ready")
                proxies.append(proxy)
                api_port, download_port = (pair.split(":")[0] for pair in line.split()[2:4])
                here = os.path.join(folder, "rtt%d" % rtt)
                os.makedirs(os.path.join(here, "data"))
                endpoints = os.path.join(here, "endpoints.ini")
                with open(endpoints, "w") as f:
                    f.write("[endpoints]\nlive_host = localhost:%s\nsandbox_host = localhost:%s\n"
                            "devel_host = localhost:%s\ndownload_base = https://localhost:%s/ressources/tarnwick/\n"
                            "ca_file = %s\nupdate_signer_key = %s\n"
                            % (api_port, api_port, api_port, download_port, os.path.join(state, "ca.pem"),
                               os.path.join(state, "signer-pub.pem")))
                with open(os.path.join(here, "config.ini"), "w") as f:
                    f.write("[login]\nname=demo\npass=demo\nserv=Sandbox\n")
                contexts[rtt] = Context(args.build, here, endpoints, control_url)

            for row in ROWS:
                if row.warm:
                    row.run(contexts[0])  # warm the page cache and the sandbox's threads
            for rtt in rtts:
                for round_no in range(args.rounds):
                    for k in range(len(ROWS)):
                        row = ROWS[(k + round_no) % len(ROWS)]
                        contexts[rtt].clear_connections()
                        row.seconds.setdefault(rtt, []).append(row.run(contexts[rtt]))
                        row.connections.setdefault(rtt, []).append(connection_count(control_url))
        finally:
            for proxy in proxies:
                proxy.terminate()
                proxy.wait()
            sandbox.stdin.close()
            sandbox.wait()

    report(rtts, args.rounds)
    return 0


def report(rtts, rounds):
    print("latency through the proxy, medians of %d; RTT = the action's extra time over 0 ms "
          "divided by the round-trip time;\nfloor = one kept-alive TLS connection: 2 round trips to "
          "set it up + 1 for the login check + 1 per call" % rounds)
    head = "%-40s %5s %11s" % ("action", "calls", "connections")
    for rtt in rtts:
        head += " %9s" % ("%d ms" % rtt)
    for rtt in rtts[1:]:
        head += " %9s" % ("RTT@%d" % rtt)
    print(head + " %6s" % "floor")
    targets = []
    for row in ROWS:
        medians = {rtt: statistics.median(row.seconds[rtt]) for rtt in rtts}
        counts = sorted({c for rtt in rtts for c in row.connections[rtt]})
        line = "%-40s %5d %11s" % (row.name, row.calls,
                                   str(counts[0]) if len(counts) == 1 else "%d-%d" % (counts[0], counts[-1]))
        for rtt in rtts:
            line += " %9s" % ("%.0f ms" % (medians[rtt] * 1000))
        trips = {rtt: (medians[rtt] - medians[0]) * 1000 / rtt for rtt in rtts[1:]}
        for rtt in rtts[1:]:
            line += " %9.1f" % trips[rtt]
        print(line + " %6s" % ("-" if row.floor is None else row.floor))
        if row.target and row.target[1] in trips:
            most, at = row.target
            targets.append("  %-40s at most %d RTT at %d ms: %.1f  %s"
                           % (row.name, most, at, trips[at], "met" if trips[at] <= most else "NOT MET"))
        if row.target_seconds and row.target_seconds[1] in medians:
            most, at = row.target_seconds
            targets.append("  %-40s at most %d s at %d ms: %.2f s  %s"
                           % (row.name, most, at, medians[at], "met" if medians[at] <= most else "NOT MET"))
    if targets:
        print("targets")
        print("\n".join(targets))
    at_0 = []
    for row in ROWS:
        now = statistics.median(row.seconds[0]) * 1000
        if row.before and row.before in ROWS:
            before, where = statistics.median(row.before.seconds[0]) * 1000, "this run"
        elif row.name in RECORDED_BEFORE_AT_0_MS:
            before, where = RECORDED_BEFORE_AT_0_MS[row.name], "recorded"
        else:
            continue
        at_0.append("  %-40s %8.1f ms  before %8.1f ms (%s)  now / before %.2f"
                    % (row.name, now, before, where, now / before if before > 0 else 0.0))
    if at_0:
        print("at 0 ms, against the window before reads were sent together")
        print("\n".join(at_0))


if __name__ == "__main__":
    sys.exit(main())
