#!/usr/bin/env python3
"""Times whole command-line runs side by side, on a loopback site.

  bench/cli/cli_bench.py BUILD_DIR [RUNS] [BASELINE_BUILD_DIR]

- `varnoke info` of 200 sound pages against a shell loop doing the same with
  curl and grep; `-j 4` against `-j 1`, without and with 20 ms of latency
  per page;
- `varnoke get` of a 16 MB and a 256 MB sound with a 64 KB cover, which get
  writes into the sound's tags, against `varnoke get --no-tags` (the sound
  saved as served) and `curl -o` of the same address, with the peak
  resident memory of each process.

The sounds are MP3s without tags, made of a short tone encoded by lame and
repeated, written into a temporary directory under /tmp and served from
there on 127.0.0.1 with sendfile. Prints medians of RUNS runs (default
5), the commands alternating run by run. With a baseline build (the program
before a change, say), each varnoke command runs with its program too, in
the same rounds, as "baseline".
"""
import http.server
import itertools
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGES = 200
SIZES = {"16": 16 << 20, "256": 256 << 20}
# A JPEG's signature, then bytes that differ from place to place.
COVER = b"\xff\xd8\xff\xe0" + bytes(itertools.islice(itertools.cycle(range(251)), 64 << 10))


def page(origin, number):
    return (
        '<html><head><meta charset="utf-8"></head><body>\n'
        f'<h1 class="s_name"  title="声音 {number}">声音 {number}</h1>\n'
        f'<div class="voice-wp-left fl book_radio" data-url="{origin}/s/{number}.mp3">\n'
        f'<span class="hide">{number}</span>\n'
        f'<div class="voice-cover-bg" style="background-image:url({origin}/c/{number}.jpg-500);"></div>\n'
        "</div></body></html>\n"
    ).encode()


class Site(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    latency = 0.0
    files = None

    def do_GET(self):
        origin = f"http://127.0.0.1:{self.server.server_port}"
        parts = self.path.strip("/").split("/")
        if parts[0] == "sound":
            time.sleep(Site.latency)
            self.send_body(page(origin, parts[1]))
        elif parts[0] == "big":
            # A page whose sound is one of the large files.
            self.send_body(page(origin, parts[1]).replace(b"/s/" + parts[1].encode(), b"/file/" + parts[1].encode()))
        elif parts[0] == "c":
            self.send_body(COVER)
        elif parts[0] == "file":
            path = os.path.join(Site.files, parts[1].split(".")[0])
            with open(path, "rb") as f:
                self.send_response(200)
                self.send_header("Content-Length", str(os.path.getsize(path)))
                self.end_headers()
                self.wfile.flush()
                self.connection.sendfile(f)
        else:
            self.send_error(404)

    def send_body(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def run(command, stdin=None):
    """Seconds taken and peak resident memory in MB. GNU time reports the
    memory: a child of this process would count this process's own until
    its exec."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, stdin=stdin,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"failed: {' '.join(command)}")
        return seconds, int(report.read().split()[-1]) / 1024


def compare(title, commands, runs, before=None):
    """Runs the commands alternately; prints the median time of each. Each
    round takes the commands in an order of its own, shuffled the same way
    at every run of the script: a command can be slower right after another
    (a 256 MB download right after curl's took twice its time, whichever
    program it was), which a fixed order, or one only rotated, would pin on
    one command."""
    results = {name: [] for name in commands}
    for round_number in range(runs):
        for name in random.Random(round_number).sample(list(commands), len(commands)):
            command = commands[name]
            if before:
                before()
            stdin = None
            if isinstance(command, tuple):
                command, path = command
                stdin = open(path)
            results[name].append(run(command, stdin))
            if stdin:
                stdin.close()
    print(f"\n{title}")
    first = None
    for name, figures in results.items():
        seconds = statistics.median(f[0] for f in figures)
        memory = max(f[1] for f in figures)
        first = first or seconds
        print(f"  {name:<34} {seconds * 1000:9.1f} ms  {seconds / first:5.2f}x  peak {memory:6.1f} MB")


def write_sound(path, size, work):
    """An MP3 of about `size` bytes: a tone of a few seconds, encoded by lame
    without tags or an information frame, repeated as a whole."""
    wav, mp3 = os.path.join(work, "tone.wav"), os.path.join(work, "tone.mp3")
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-t", "wav", wav, "synth", "10", "sine", "440"],
                   check=True)
    subprocess.run(["lame", "--quiet", "-t", "-b", "128", wav, mp3], check=True)
    with open(mp3, "rb") as f:
        tone = f.read()
    with open(path, "wb") as f:
        for _ in range(max(1, size // len(tone))):
            f.write(tone)


def program(build):
    # The build puts the program in bin; builds before that put it in app.
    for folder in ("bin", "app"):
        varnoke = os.path.join(build, folder, "varnoke")
        if os.path.exists(varnoke):
            return varnoke
    return os.path.join(build, "cli", "varnoke")


def main():
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    programs = {"varnoke": program(sys.argv[1])}
    if len(sys.argv) > 3:
        programs["baseline"] = program(sys.argv[3])
    work = tempfile.mkdtemp(prefix="varnoke-cli-bench-", dir="/tmp")
    try:
        Site.files = work
        for name, size in SIZES.items():
            write_sound(os.path.join(work, name), size, work)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        origin = f"http://127.0.0.1:{server.server_port}"

        addresses = os.path.join(work, "addresses.txt")
        with open(addresses, "w") as f:
            f.writelines(f"{origin}/sound/{n}\n" for n in range(PAGES))
        loop = (
            'while read -r a; do p=$(curl -s "$a"); '
            "printf '%s\\n' \"$p\" | grep -o 'title=\"[^\"]*\"' | head -n1; "
            "printf '%s\\n' \"$p\" | grep -o '<span class=\"hide\">[^<]*' | head -n1; "
            "printf '%s\\n' \"$p\" | grep -o 'url([^)]*-500' | head -n1; "
            "printf '%s\\n' \"$p\" | grep -o 'data-url=\"[^\"]*\"' | head -n1; "
            "done"
        )
        compare(
            f"info of {PAGES} pages",
            {
                **{f"{label} info": ([path, "info"], addresses) for label, path in programs.items()},
                **{f"{label} info --json": ([path, "info", "--json"], addresses) for label, path in programs.items()},
                "shell loop, curl and grep": (["bash", "-c", loop], addresses),
            },
            runs,
        )
        for latency in (0, 20):
            Site.latency = latency / 1000
            compare(
                f"info of {PAGES} pages, {latency} ms latency per page",
                {
                    f"{label} info -j {j}": ([path, "info", "-j", str(j)], addresses)
                    for j in (1, 4)
                    for label, path in programs.items()
                },
                runs,
            )
        Site.latency = 0
        out = os.path.join(work, "out")
        for name in SIZES:
            target = os.path.join(out, f"声音 {name}.mp3")

            def clean():
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)

            compare(
                f"get of a {name} MB sound",
                {
                    **{f"{label} get": [path, "get", "-q", "-o", out, f"{origin}/big/{name}"]
                       for label, path in programs.items()},
                    "varnoke get --no-tags": [programs["varnoke"], "get", "-q", "--no-tags", "-o", out,
                                              f"{origin}/big/{name}"],
                    "curl -o": ["curl", "-s", "-o", target, f"{origin}/file/{name}.mp3"],
                },
                runs,
                before=clean,
            )
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
