"""The reader's peer: Python's xmlrpc.client.loads on an answer document.

    python3 xmlrpc_loads.py DOCUMENT [REPEATS]

The document is read and decoded from Windows-1252 to text before the clock starts; each repeat
prints the milliseconds of one loads call on its own line.
"""

import sys
import time
import xmlrpc.client


def main(argv):
    with open(argv[1], "rb") as f:
        text = f.read().decode("cp1252", errors="replace")
    repeats = int(argv[2]) if len(argv) > 2 else 1
    for _ in range(repeats):
        start = time.perf_counter()
        xmlrpc.client.loads(text)
        print("%.3f" % ((time.perf_counter() - start) * 1000.0), flush=True)


if __name__ == "__main__":
    main(sys.argv)
