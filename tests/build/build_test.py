#!/usr/bin/env python3
"""Builds of the project as a packager makes them, without a display.

build_test.py CMAKE SOURCE BUILD: builds SOURCE again elsewhere, with neither
the tests nor the benchmarks, and compares what the builds install; builds
the program without its window and runs the installed command line.
"""
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

CMAKE, SOURCE, BUILD = sys.argv[1:4]


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    assert result.returncode == 0, f"{' '.join(command)}\n{result.stdout}\n{result.stderr}"
    return result


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        return re.search(rf"^{name}:\w+=(.*)$", cache.read(), re.MULTILINE).group(1)


def copy_of_the_source(destination):
    """The project's files as another checkout of it holds them, without the
    version control's own and without build directories: the copies are new
    files, with times of their own."""
    for directory, subdirectories, names in os.walk(SOURCE):
        subdirectories[:] = [name for name in subdirectories if name not in (".git", "__pycache__")
                             and not os.path.exists(os.path.join(directory, name, "CMakeCache.txt"))]
        target = os.path.join(destination, os.path.relpath(directory, SOURCE))
        os.makedirs(target, exist_ok=True)
        for name in names:
            shutil.copy(os.path.join(directory, name), os.path.join(target, name), follow_symlinks=False)


def build(source, build_directory, *options):
    run([CMAKE, "-S", source, "-B", build_directory, "-G", "Ninja", "-DBUILD_TESTING=OFF", "-DVARNOKE_BENCH=OFF",
         *options])
    run([CMAKE, "--build", build_directory, "-j", str(os.cpu_count() or 1)])


def install(build_directory, root):
    run([CMAKE, "--install", build_directory, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=root))


def installed_files(root):
    return sorted(os.path.relpath(os.path.join(directory, name), root)
                  for directory, _, names in os.walk(root) for name in names)


def holds(path, text):
    with open(path, "rb") as file:
        return text.encode() in file.read()


class Builds(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="varnoke-builds-")
        self.addCleanup(self.scratch.cleanup)

    def path(self, *parts):
        return os.path.join(self.scratch.name, *parts)

    def test_two_builds_in_two_places_install_the_same_bytes(self):
        # Another source directory and a build directory of another length
        # and depth than the build under test.
        source = self.path("elsewhere", "varnoke-source")
        copy_of_the_source(source)
        other = self.path("elsewhere", "a", "deeper", "build-directory")
        build(source, other, f"-DCMAKE_BUILD_TYPE={cache_value(BUILD, 'CMAKE_BUILD_TYPE')}",
              f"-DVARNOKE_GUI={cache_value(BUILD, 'VARNOKE_GUI')}")
        install(BUILD, self.path("first"))
        install(other, self.path("second"))

        files = installed_files(self.path("first"))
        self.assertEqual(files, installed_files(self.path("second")))
        self.assertIn("usr/bin/varnoke", files)
        for relative in files:
            first, second = self.path("first", relative), self.path("second", relative)
            with open(first, "rb") as a, open(second, "rb") as b:
                self.assertTrue(a.read() == b.read(), f"{relative} differs between the builds")
            # Equal bytes from two places already mean neither names its own;
            # the second build's directories are distinct enough to look for
            # (the first's may be as short as a word the program holds).
            for directory in (source, other):
                self.assertFalse(holds(second, directory), f"{relative} names {directory}")

    def test_a_build_without_the_window_installs_and_fetches_through_its_installed_module(self):
        built = self.path("cli-build")
        build(SOURCE, built, "-DVARNOKE_GUI=OFF")
        root = self.path("root")
        install(built, root)
        self.assertEqual(installed_files(root), ["usr/bin/varnoke", "usr/lib/varnoke/modules/varnoke_wininet.so"])
        # Nothing of the build is left to be found.
        shutil.rmtree(built)

        page = ('<html><body><h1 class="s_name"  title="雨">雨</h1>\n'
                '<div class="voice-wp-left fl book_radio" data-url="http://cdn.example/1.mp3">\n'
                '<span class="hide">7</span></div></body></html>\n').encode()

        class Pages(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *arguments):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        address = f"http://127.0.0.1:{server.server_address[1]}/sound/1"
        environment = dict(os.environ, XDG_DATA_HOME=self.path("data"), LC_ALL="C.UTF-8", LANGUAGE="")
        printed = run([os.path.join(root, "usr/bin/varnoke"), "info", "--json", address], env=environment)
        self.assertEqual(json.loads(printed.stdout)["link"], "http://cdn.example/1.mp3")
        self.assertEqual(json.loads(printed.stdout)["name"], "雨")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
