"""Writes what the run-cost benchmark serves into a folder: the sandbox's test CA and server
certificate, and the answer documents in the provider's wire form (compact XML, Windows-1252).

    python3 make_documents.py SANDBOX_DIR OUT_DIR

Documents: login.xml (debug.get_api_version), list_small.xml (a server list of about 2 KB),
list_1m.xml and list_10m.xml (server lists of about 1 MiB and 10 MiB), list_20k.xml (a server
list of exactly 20 000 entries).
"""

import os
import sys


def server_entry(n):
    return {
        "order_desc": "Dedicated server %d, Müller rack %d" % (n, n % 97),
        "srv_id": str(4700 + n),
        "srv_main_ip": "10.%d.%d.%d" % (n // 65536 % 256, n // 256 % 256, n % 256),
        "srv_name": "srv%d.example" % n,
        "status": "online" if n % 5 else "in process",
    }


def server_list(wire, ok, size):
    """The smallest list of servers whose document is at least `size` bytes."""
    entries = {}
    per_entry = None
    while True:
        document = wire.response({"status": ok, "server_list_data": entries})
        if len(document) >= size:
            return document
        if per_entry is None and entries:
            per_entry = max(1, len(document) // len(entries))
        # Grow in steps close to what is missing, then one entry at a time near the end.
        missing = size - len(document)
        step = 1 if per_entry is None else max(1, missing // per_entry)
        for _ in range(step):
            n = len(entries)
            entries[str(3000000 + n)] = server_entry(n)


def main(argv):
    sandbox_dir, out_dir = argv[1], argv[2]
    sys.path.insert(0, sandbox_dir)
    import checks
    import keys
    import wire

    keys.ensure_keys(out_dir)
    documents = {
        "login.xml": wire.response({"status": checks.OK, "api_version": "1.0"}),
        "list_small.xml": server_list(wire, checks.OK, 2 * 1024),
        "list_1m.xml": server_list(wire, checks.OK, 1024 * 1024),
        "list_10m.xml": server_list(wire, checks.OK, 10 * 1024 * 1024),
        "list_20k.xml": wire.response({"status": checks.OK, "server_list_data": {
            str(3000000 + n): server_entry(n) for n in range(20000)}}),
    }
    for name, document in documents.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(document)


if __name__ == "__main__":
    main(sys.argv)
