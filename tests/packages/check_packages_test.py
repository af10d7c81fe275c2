#!/usr/bin/env python3
"""The package check against the real build: it passes on the project's lists,
names the file and the package when a needed package is left out, and holds
the run list to what building and starting the program use.

  check_packages_test.py BUILD
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(SOURCE, "scripts", "check_packages.py")
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(SOURCE, "build")


def listed(name):
    with open(os.path.join(SOURCE, "scripts", "packages-%s.txt" % name)) as lines:
        return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


class PackageCheck(unittest.TestCase):
    def run_check(self, run, test, started=(), started_by_the_program_build=()):
        with tempfile.TemporaryDirectory() as directory:
            arguments = [sys.executable, CHECK, BUILD]
            for option, lines in (("--run-packages", run), ("--test-packages", test),
                                  ("--exec-log", started), ("--run-exec-log", started_by_the_program_build)):
                path = os.path.join(directory, option.strip("-"))
                with open(path, "w") as out:
                    out.write("".join(line + "\n" for line in lines))
                arguments += [option, path]
            return subprocess.run(arguments, capture_output=True, text=True)

    def assert_named(self, result, file, kind, package, lists):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        named = [line for line in result.stdout.splitlines()
                 if line.endswith("belongs to %s, which %s" % (package, lists))]
        self.assertEqual(len(named), 1, result.stdout)
        self.assertTrue(named[0].startswith(file), named[0])
        self.assertIn(kind, named[0])

    def test_the_project_lists_bring_what_the_build_and_the_program_used(self):
        result = self.run_check(listed("run"), listed("test"), ["/usr/bin/xdotool", "xvfb-run"],
                                ["/usr/bin/ninja", "/usr/lib/qt6/bin/lrelease"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("package check passed", result.stdout)

    def test_a_package_left_out_of_both_lists_is_named_with_a_file_it_owns(self):
        cases = [("libgmock-dev", "/usr/include/gmock/", [], "read by the build"),
                 ("xdotool", "/usr/bin/xdotool", ["/usr/bin/xdotool"], "started"),
                 ("xvfb", "/usr/bin/Xvfb", ["Xvfb"], "started")]
        for package, file, started, kind in cases:
            with self.subTest(package=package):
                result = self.run_check(listed("run"), [name for name in listed("test") if name != package],
                                        started)
                self.assert_named(result, file, kind, package, "neither list brings")

    def test_what_building_or_starting_the_program_uses_must_come_from_the_run_list(self):
        # Each moved from the run list to the test list: the tests would still
        # have it, a user who only runs the program would not.
        cases = [("libcurl4-openssl-dev", "/usr/include/x86_64-linux-gnu/curl/", [],
                  "read by the build of the program"),
                 ("ninja-build", "/usr/bin/ninja", ["/usr/bin/ninja"],
                  "started by the build of the program"),
                 ("fonts-noto-cjk", "/usr/share/fonts/opentype/noto/", [], "mapped by the started program"),
                 ("qt6-translations-l10n", "/usr/share/qt6/translations/qtbase_zh_CN.qm", [],
                  "mapped by the started program")]
        for package, file, started, kind in cases:
            with self.subTest(package=package):
                result = self.run_check([name for name in listed("run") if name != package],
                                        listed("test") + [package], [], started)
                self.assert_named(result, file, kind, package, "the run list does not bring")

    def test_a_program_of_no_package_is_named(self):
        with tempfile.NamedTemporaryFile(dir="/var/tmp", suffix="-tool") as program:
            os.chmod(program.name, 0o755)
            result = self.run_check(listed("run"), listed("test"), [program.name])
        self.assertEqual(result.returncode, 1)
        self.assertIn("%s, started, belongs to no package" % program.name, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
