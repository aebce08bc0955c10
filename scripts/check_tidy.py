#!/usr/bin/env python3
"""Runs the checks of .clang-tidy over the project's translation units of one build folder.

Usage: check_tidy.py BUILD_DIR SOURCE_ROOT JOBS

Every source file below src/, tests/, bench/ and fuzz/ that the build's compile_commands.json
lists (generated files left out) is checked by clang-tidy, JOBS at a time. A file whose check
found nothing is remembered under a key made of everything the result depends on: the clang-tidy
version, every .clang-tidy file of the tree, the file's compile command, and the name and content
of the file and of every header it includes (as the build's dependency records or the compiler's
-M list name them, system headers included). Names inside the source tree and the build folder
count relative to them, so that clones and worktrees of the same content share their results. A
later run checks only files whose key changed; a file with findings is checked again every time,
so its findings are always shown. Exit status 0 when no file has a finding, 1 otherwise.

The results live in $TARN_TIDY_CACHE, else $XDG_CACHE_HOME/tarnwick/clang-tidy (~/.cache when
unset): one empty file per key, removed when no run has used it for 30 days.
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys
import time

CHECKED_FOLDERS = ("src", "tests", "bench", "fuzz")
# A check that hangs is a finding too, not a test command that never ends.
TIDY_TIMEOUT_SECONDS = 600
MAX_OUTPUT_LINES = 50
UNUSED_DAYS = 30
PROGRESS_SECONDS = 60


class Hasher:
    """Content hashes of files, each file read once per run."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            digest = hashlib.sha256()
            try:
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        digest.update(block)
            except OSError:
                digest.update(b"<missing>")
            self.known[path] = digest.hexdigest()
        return self.known[path]


def command_words(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def object_of(words):
    for i, word in enumerate(words[:-1]):
        if word == "-o":
            return words[i + 1]
    return None


def ninja_deps(build_dir, objects):
    """Headers of each object as the build recorded them (only records that are up to date)."""
    deps = {}
    if not objects or not os.path.exists(os.path.join(build_dir, ".ninja_deps")):
        return deps
    result = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"] + sorted(objects),
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        return deps
    current, valid = None, False
    for line in result.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            name = line.split(": #deps", 1)[0]
            valid = line.rstrip().endswith("(VALID)")
            current = name
            if valid:
                deps[current] = []
        elif current is not None and valid:
            deps[current].append(line.strip())
    return deps


def compiler_deps(entry, words):
    """Headers of one file as the compiler lists them (-M), for files the build did not compile."""
    listed = list(words)
    if object_of(listed) is not None:
        i = listed.index("-o")
        del listed[i:i + 2]
    listed = [w for w in listed if w != "-c"] + ["-M"]
    result = subprocess.run(listed, cwd=entry["directory"], capture_output=True, text=True,
                            check=False)
    if result.returncode != 0:
        return None
    text = result.stdout.replace("\\\n", " ")
    return text.split(":", 1)[1].split() if ":" in text else None


def cache_folder():
    named = os.environ.get("TARN_TIDY_CACHE")
    if named:
        return named
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "tarnwick", "clang-tidy")


def tidy_configs(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d != "state"]
        if ".clang-tidy" in files:
            found.append(os.path.join(folder, ".clang-tidy"))
    return sorted(found)


def tidy_version():
    result = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True)
    return result.stdout


def check(build_dir, path):
    try:
        result = subprocess.run(["clang-tidy", "-p", build_dir, "--quiet", path],
                                capture_output=True, text=True, timeout=TIDY_TIMEOUT_SECONDS,
                                check=False)
    except subprocess.TimeoutExpired:
        return False, f"{path}: error: clang-tidy did not finish within {TIDY_TIMEOUT_SECONDS} s\n"
    output = result.stdout + result.stderr
    clean = result.returncode == 0 and "warning:" not in output and "error:" not in output
    return clean, output


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    build_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    jobs = int(sys.argv[3])
    start = time.monotonic()
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    units = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(path, root)
        if relative.split(os.sep)[0] in CHECKED_FOLDERS:
            units.setdefault(path, entry)

    hasher = Hasher()
    common = hashlib.sha256(tidy_version().encode())
    for config in tidy_configs(root):
        common.update(os.path.relpath(config, root).encode() + b"\0" + hasher.of(config).encode())
    common = common.hexdigest()

    words_of = {path: command_words(entry) for path, entry in units.items()}
    objects = {}
    for path, words in words_of.items():
        obj = object_of(words)
        if obj is not None:
            objects[os.path.normpath(os.path.join(units[path]["directory"], obj))] = path
    recorded = ninja_deps(build_dir, [os.path.relpath(o, build_dir) for o in objects])
    deps_of = {}
    for obj, path in objects.items():
        listed = recorded.get(os.path.relpath(obj, build_dir))
        if listed is not None:
            deps_of[path] = listed

    def placed(text):
        """A name or argument with the build folder and the source tree as placeholders."""
        return text.replace(build_dir, "<build>").replace(root, "<source>")

    def key_of(path):
        deps = deps_of.get(path)
        if deps is None:
            deps = compiler_deps(units[path], words_of[path])
        if deps is None:
            return None  # no list of headers: checked every time
        digest = hashlib.sha256(common.encode())
        digest.update(json.dumps([placed(w) for w in words_of[path]]).encode())
        digest.update(placed(units[path]["directory"]).encode() + b"\0")
        for dep in sorted(set([path] + [os.path.join(units[path]["directory"], d) for d in deps])):
            dep = os.path.normpath(dep)
            digest.update(placed(dep).encode() + b"\0" + hasher.of(dep).encode() + b"\n")
        return digest.hexdigest()

    paths = sorted(units)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        keys = dict(zip(paths, pool.map(key_of, paths)))

    cache = cache_folder()
    os.makedirs(cache, exist_ok=True)
    to_check = []
    for path in paths:
        entry = os.path.join(cache, keys[path]) if keys[path] is not None else None
        if entry is not None and os.path.exists(entry):
            os.utime(entry)  # used now: kept another UNUSED_DAYS
        else:
            to_check.append(path)

    findings = []
    # A first run on a new machine checks every file, which takes minutes: it says so, and says
    # how far it is at most once every PROGRESS_SECONDS.
    if to_check:
        print(f"clang-tidy: checking {len(to_check)} of {len(units)} files, {jobs} at a time",
              flush=True)
    last_said = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = pool.map(lambda p: check(build_dir, p), to_check)
        for done, (path, (clean, output)) in enumerate(zip(to_check, results), start=1):
            if time.monotonic() - last_said >= PROGRESS_SECONDS and done < len(to_check):
                print(f"clang-tidy: {done} of {len(to_check)} files checked", flush=True)
                last_said = time.monotonic()
            if clean:
                if keys[path] is not None:
                    open(os.path.join(cache, keys[path]), "w", encoding="utf-8").close()
            else:
                findings.append((path, output))
    too_old = time.time() - UNUSED_DAYS * 86400
    for name in os.listdir(cache):
        try:
            if os.stat(os.path.join(cache, name)).st_mtime < too_old:
                os.remove(os.path.join(cache, name))
        except OSError:
            pass  # removed by a run in another tree meanwhile

    seconds = round(time.monotonic() - start)
    unchanged = len(units) - len(to_check)
    if not findings:
        print(f"clang-tidy: no findings ({len(units)} files, {len(to_check)} checked, "
              f"{unchanged} unchanged since their last clean check, {seconds} s)")
        return 0
    print(f"clang-tidy: findings in {len(findings)} of {len(units)} files ({seconds} s):")
    lines = []
    for path, output in findings:
        lines += [l for l in output.splitlines() if "warning:" in l or "error:" in l] or \
                 [f"{path}: clang-tidy failed: " + (output.strip().splitlines() or ["no output"])[-1]]
    for line in sorted(set(lines))[:MAX_OUTPUT_LINES]:
        print(line)
    with open(os.path.join(build_dir, "clang-tidy.log"), "w", encoding="utf-8") as f:
        for path, output in findings:
            f.write(f"== {path}\n{output}\n")
    print(f"(all of clang-tidy's output: {os.path.join(build_dir, 'clang-tidy.log')})")
    return 1


if __name__ == "__main__":
    sys.exit(main())
