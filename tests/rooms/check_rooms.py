#!/usr/bin/env python3
"""Checks which folder of src/ may include which.

  common/                 nothing of either program
  tarncli/net/, xmlrpc/   nothing from the tool's folders above them (its top folder,
                          commands/, update/)
  tarnwick/tool/          no dialog, page or widget, and no include circle among its files
  tarnwick/widgets/       no dialog and no page
  tarnwick/model/         only model/, the output reader of tool/ and common/
  tarnwick/services/      no widget, dialog or page
  tarnwick/dialogs/       no page but pages/busy_steps.h, which runs their steps

Prints each include that breaks a rule (file, line, included header) and exits with 1 when
there is one. Run with the source folder as its argument (default: ../../src from here).
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def includes(path):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def refused(folder, header):
    """Why `folder` (relative to src/, with "/") may not include `header`; None when it may."""
    if folder.startswith("common"):
        if header.startswith(("tarncli/", "tarnwick/")):
            return "common/ is shared by both programs"
    if folder.startswith(("tarncli/net", "tarncli/xmlrpc")):
        parts = header.split("/")
        if parts[0] == "tarncli" and (len(parts) == 2 or parts[1] in ("commands", "update")):
            return "net/ and xmlrpc/ include nothing from the tool's folders above them"
    if folder.startswith(("tarnwick/tool", "tarnwick/widgets")):
        if header.startswith(("tarnwick/dialogs/", "tarnwick/pages/")):
            return "tool/ and widgets/ show no dialog or page"
    if folder.startswith("tarnwick/tool") and header.startswith("tarnwick/widgets/"):
        return "tool/ runs the tool and holds no widget"
    if folder.startswith("tarnwick/services") and header.startswith(
            ("tarnwick/widgets/", "tarnwick/dialogs/", "tarnwick/pages/")):
        return "services/ ask the tool and show nothing"
    if folder.startswith("tarnwick/dialogs") and header.startswith("tarnwick/pages/") and \
            header != "tarnwick/pages/busy_steps.h":
        return "dialogs/ include no page, only the glue that runs their steps"
    if folder.startswith("tarnwick/model"):
        if header.startswith("tarnwick/") and not header.startswith(
                ("tarnwick/model/", "tarnwick/tool/output_lines.h")):
            return "model/ holds records only"
    return None


def circles(graph):
    """The include circles of `graph` (file -> files it includes), each as a list of files."""
    found = []
    state = {}

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for target in sorted(graph.get(node, ())):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target, path)
        path.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return found


def main():
    here = pathlib.Path(__file__).resolve().parent
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent.parent / "src"
    faults = []
    tool_graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(src).as_posix()
        folder = name.rsplit("/", 1)[0]
        for number, header in includes(path):
            reason = refused(folder, header)
            if reason:
                faults.append(f"{name}:{number}: includes {header}: {reason}")
            if name.startswith("tarnwick/tool/") and header.startswith("tarnwick/tool/"):
                # A header and its source file are one unit of the circle check.
                unit = name.rsplit(".", 1)[0]
                target = header.rsplit(".", 1)[0]
                if unit != target:
                    tool_graph.setdefault(unit, set()).add(target)
    for circle in circles(tool_graph):
        faults.append("include circle in tarnwick/tool/: " + " -> ".join(circle))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
