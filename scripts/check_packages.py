#!/usr/bin/env python3
"""Checks that the package lists bring everything that building, starting and testing the program use.

The run list (scripts/packages-run.txt, what ./run.sh installs) must bring
everything that building the program and starting it use: the files its
build read (the compiler's dependency records of its objects and every
absolute path or library named in its commands), the programs that
configuring and building it started (the log that ./test.sh keeps through
scripts/exec_log.cpp while it builds the program alone), the libraries that
the program and its modules link, and the files that the program has mapped
once its window is up on a virtual display of the check's own (Qt's
plugins, the font, Qt's translations).

With the test list (scripts/packages-test.txt) added, the lists must bring
everything else that the build read and every program the build and the
tests started.

A package brought is one that a fresh minimal Debian has, or that
installing the lists brings, directly or as one of its dependencies. Each
miss is named with the file and the package that owns it.

  scripts/check_packages.py BUILD [--exec-log FILE] [--run-exec-log FILE]
                            [--run-packages LIST] [--test-packages LIST]

Exit status 0 when nothing is missing, 1 when something is.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
SYSTEM_PATH = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]
# What debootstrap's minbase variant installs besides the essential and
# required packages.
MINBASE_EXTRAS = ["apt"]
# The target that ./run.sh builds: the program with its modules.
PROGRAM_TARGET = "varnoke"


def listed_packages(path):
    with open(path) as lines:
        return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


def installed_packages():
    """Name -> (essential or required, dependency groups, provided names)."""
    fields = "${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n"
    listing = subprocess.run(["dpkg-query", "-W", "-f", fields], capture_output=True, text=True, check=True)
    packages = {}
    for row in listing.stdout.splitlines():
        name, status, essential, priority, provides, depends = row.split("\t")
        if status != "install ok installed":
            continue
        groups = [[alternative.split()[0].split(":")[0] for alternative in group.split("|")]
                  for group in depends.split(",") if group.strip()]
        provided = [entry.split()[0] for entry in provides.split(",") if entry.strip()]
        packages[name] = (essential == "yes" or priority == "required", groups, provided)
    return packages


def closure(roots, packages):
    """The packages that installing the roots brings: for each dependency, the
    first alternative that this machine has, itself or through a provider."""
    providers = {}
    for name, (_, _, provided) in packages.items():
        for virtual in provided:
            providers.setdefault(virtual, []).append(name)
    brought, pending = set(), list(roots)
    while pending:
        name = pending.pop()
        if name in brought or name not in packages:
            continue
        brought.add(name)
        for group in packages[name][1]:
            for alternative in group:
                chosen = [alternative] if alternative in packages else providers.get(alternative, [])
                if chosen:
                    pending.extend(chosen)
                    break
    return brought


def file_owners():
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[: -len(".list")].split(":")[0]
        with open(listing, errors="replace") as paths:
            for path in paths:
                owners.setdefault(path.rstrip("\n"), package)
    return owners


def spellings(path):
    """The path as named, then as resolved, each also in its other /usr-merged form."""
    seen = []
    for form in (os.path.normpath(path), os.path.realpath(path)):
        for prefix, other in (("/usr/lib/", "/lib/"), ("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
            if form.startswith(prefix):
                seen += [form, other + form[len(prefix):]]
                break
            if form.startswith(other):
                seen += [form, prefix + form[len(other):]]
                break
        else:
            seen.append(form)
    return seen


def inside(path, roots):
    real = os.path.realpath(path)
    return any(real == root or real.startswith(root + os.sep) for root in roots)


def ninja(build, *arguments):
    return subprocess.run(["ninja", "-C", build, "-t", *arguments], capture_output=True, text=True,
                          check=True).stdout


def compiler_dependencies(build):
    """Output -> the files the compiler read for it."""
    read, output = {}, None
    for line in ninja(build, "deps").splitlines():
        if not line.startswith(" "):
            output = line.split(":")[0]
        elif line.strip():
            read.setdefault(output, []).append(os.path.join(build, line.strip()))
    return read


def library_file(name):
    for form in ("lib%s.so" % name, "lib%s.a" % name):
        found = subprocess.run(["g++", "-print-file-name=" + form], capture_output=True, text=True).stdout.strip()
        if os.path.isabs(found):
            return found
    return None


def command_inputs(commands):
    """Absolute paths and -l libraries named in the build's commands."""
    libraries = set()
    for command in commands:
        for word in command.replace('"', " ").replace("'", " ").split():
            for token in re.split(r"[=,]", word):
                if token.startswith("-l") and len(token) > 2:
                    libraries.add(token[2:])
                elif token.startswith("/") and os.path.isfile(token):
                    yield token
    for name in sorted(libraries):
        found = library_file(name)
        if found:
            yield found


def command_outputs(commands):
    return {match for command in commands for match in re.findall(r"(?:^|\s)-o\s+(\S+)", command)}


def started_programs(log):
    if not log or not os.path.exists(log):
        return
    with open(log, errors="replace") as lines:
        for program in set(line.rstrip("\n") for line in lines):
            if "/" not in program:
                found = next((os.path.join(d, program) for d in SYSTEM_PATH
                              if os.access(os.path.join(d, program), os.X_OK)), None)
                if found is None:
                    continue
                program = found
            # A failed attempt along the search path, or a temporary script.
            if os.path.isfile(program):
                yield program


def linked_libraries(build):
    """The libraries that the program and its modules link, as the loader finds them."""
    for binary in sorted(glob.glob(os.path.join(build, "bin", "*"))):
        listing = subprocess.run(["ldd", binary], capture_output=True, text=True)
        yield from re.findall(r"=> (/\S+)", listing.stdout)


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6} - {""}


def files_of_the_started_program(build):
    """The files the program has mapped once its window shows and nothing new
    has been mapped for a second: a virtual display of its own, and a drive C
    in a temporary directory."""
    with tempfile.TemporaryDirectory(prefix="varnoke-package-check-") as home:
        ready, told = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-nolisten", "tcp", "-screen", "0",
                                   "1280x1024x24"], pass_fds=(told,), stderr=subprocess.DEVNULL)
        os.close(told)
        program = None
        try:
            with os.fdopen(ready) as display:
                number = display.readline().strip()
            environment = {name: value for name, value in os.environ.items()
                           if name not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            environment.update(DISPLAY=":" + number, XDG_DATA_HOME=home, HOME=home)
            program = subprocess.Popen([os.path.join(build, "bin", "varnoke")], env=environment,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.pid)],
                           env=environment, capture_output=True, timeout=60, check=True)
            files, deadline = mapped_files(program.pid), time.monotonic() + 20
            while time.monotonic() < deadline:
                time.sleep(1)
                now = mapped_files(program.pid)
                if now == files:
                    break
                files = now
            return {path for path in files if path.startswith("/") and not inside(path, [home])}
        finally:
            for process in (program, server):
                if process is not None:
                    process.kill()
                    process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--exec-log", help="the programs that building everything and the tests started")
    parser.add_argument("--run-exec-log", help="the programs that configuring and building the program started")
    parser.add_argument("--run-packages", default=os.path.join(SOURCE, "scripts", "packages-run.txt"))
    parser.add_argument("--test-packages", default=os.path.join(SOURCE, "scripts", "packages-test.txt"))
    arguments = parser.parse_args()
    build = os.path.realpath(arguments.build)
    project = [SOURCE, build]

    packages = installed_packages()
    lists = {"run": listed_packages(arguments.run_packages), "test": listed_packages(arguments.test_packages)}
    base = MINBASE_EXTRAS + [name for name, (essential, _, _) in packages.items() if essential]
    brought_by_run = closure(lists["run"] + base, packages)
    brought_by_both = closure(lists["run"] + lists["test"] + base, packages)
    owners = file_owners()

    dependencies = compiler_dependencies(build)
    program_commands = ninja(build, "commands", PROGRAM_TARGET).splitlines()
    program_objects = command_outputs(program_commands)
    # What the run list alone must bring, then what both lists must: (what
    # was done with the files, the files, whether a file of no package is a
    # miss). A started program also maps caches that belong to no package
    # (the loader's, fontconfig's): only a package's files count there.
    checks = [
        (brought_by_run, "the run list does not bring", [
            ("read by the build of the program",
             [path for output in program_objects for path in dependencies.get(output, [])] +
             list(command_inputs(program_commands)), True),
            ("started by the build of the program", started_programs(arguments.run_exec_log), True),
            ("linked by the program or its modules", linked_libraries(build), True),
            ("mapped by the started program", files_of_the_started_program(build), False),
        ]),
        (brought_by_both, "neither list brings", [
            ("read by the build", [path for paths in dependencies.values() for path in paths] +
             list(command_inputs(ninja(build, "commands").splitlines())), True),
            ("started", started_programs(arguments.exec_log), True),
        ]),
    ]

    unowned, misses, checked = [], {}, set()
    for brought, lists_named, uses in checks:
        for kind, paths, unowned_counts in uses:
            for path in sorted(set(os.path.normpath(path) for path in paths)):
                if inside(path, project):
                    continue
                checked.add(path)
                owner = next((owners[form] for form in spellings(path) if form in owners), None)
                if owner is None and unowned_counts:
                    unowned.append("%s, %s, belongs to no package" % (path, kind))
                elif owner is not None and owner not in brought:
                    misses.setdefault((owner, kind, lists_named), []).append(path)

    not_installed = sorted(set(lists["run"] + lists["test"]) - packages.keys())
    for name in not_installed:
        print("the lists name %s, which this machine does not have installed" % name)
    for line in unowned:
        print(line)
    for (owner, kind, lists_named), paths in misses.items():
        more = " (and %d more)" % (len(paths) - 1) if len(paths) > 1 else ""
        print("%s, %s%s, belongs to %s, which %s" % (paths[0], kind, more, owner, lists_named))
    summary = "%d files and programs checked against %d packages (%d from the run list)" % (
        len(checked), len(brought_by_both), len(brought_by_run))
    if unowned or misses or not_installed:
        print("package check failed: " + summary)
        return 1
    print("package check passed: " + summary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
