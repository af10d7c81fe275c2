#!/usr/bin/env python3
"""The installed layout and the Debian package made of it, without a display.

install_test.py CMAKE CPACK BUILD SOURCE: installs BUILD with CMAKE into
temporary directories and packs it with CPACK, then checks what landed.
"""
import configparser
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, CPACK, BUILD, SOURCE = sys.argv[1:5]
APP_ID = "example.varnoke.Varnoke"
HERE = os.path.dirname(os.path.abspath(__file__))


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def expected_files():
    with open(os.path.join(HERE, "installed_files.txt"), encoding="utf-8") as listing:
        return sorted(line.strip() for line in listing if line.strip() and not line.startswith("#"))


def files_under(root):
    return sorted(os.path.relpath(os.path.join(directory, name), root)
                  for directory, _, names in os.walk(root) for name in names)


def png_size(path):
    with open(path, "rb") as image:
        header = image.read(24)
    return struct.unpack(">II", header[16:24])


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as project:
        return re.search(r"project\(Varnoke VERSION (\S+)", project.read()).group(1)


def install(destination, prefix):
    environment = dict(os.environ, DESTDIR=destination) if destination else os.environ
    return run([CMAKE, "--install", BUILD, "--prefix", prefix], env=environment)


class InstalledLayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="varnoke-install-")
        cls.root = os.path.join(cls.scratch.name, "root")
        installed = install(cls.root, "/usr")
        assert installed.returncode == 0, installed.stderr
        cls.prefix = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_the_installed_program_tells_its_version_without_a_display(self):
        environment = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        told = run([self.path("bin/varnoke"), "--version"], cwd="/", env=environment)
        self.assertEqual(told.returncode, 0, told.stderr)
        self.assertEqual(told.stdout.splitlines()[0], f"varnoke {project_version()}")

    def test_the_prefix_holds_exactly_the_listed_files(self):
        self.assertEqual(files_under(self.root), ["usr/" + name for name in expected_files()])

    def test_a_home_prefix_gets_the_same_layout_and_the_manifest_removes_it(self):
        home_prefix = os.path.join(self.scratch.name, "home", ".local")
        installed = install(None, home_prefix)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        self.assertEqual(files_under(home_prefix), expected_files())
        # The removal the README gives, for this prefix.
        removed = run(["sh", "-c", "xargs -d '\\n' rm -f < \"$1\"/install_manifest.txt"
                       " && rmdir \"$2\"/lib/varnoke/modules \"$2\"/lib/varnoke \"$2\"/share/doc/varnoke",
                       "sh", BUILD, home_prefix])
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertEqual(files_under(home_prefix), [])
        self.assertFalse(os.path.exists(os.path.join(home_prefix, "lib", "varnoke")))

    def test_desktop_entry_and_metadata_validate(self):
        for command in (["desktop-file-validate", self.path(f"share/applications/{APP_ID}.desktop")],
                        ["appstreamcli", "validate", "--no-net", self.path(f"share/metainfo/{APP_ID}.metainfo.xml")]):
            with self.subTest(command=command[0]):
                checked = run(command)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_desktop_entry_names_the_installed_program_and_icon(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.path(f"share/applications/{APP_ID}.desktop"), encoding="utf-8")
        fields = entry["Desktop Entry"]
        self.assertTrue(os.access(self.path("bin/" + fields["Exec"].split()[0]), os.X_OK))
        self.assertEqual(fields["Icon"], APP_ID)
        self.assertEqual(set(fields["Categories"].strip(";").split(";")), {"AudioVideo", "Audio", "Network"})
        for key in ("Name[zh_CN]", "Comment", "Comment[zh_CN]", "Keywords", "Keywords[zh_CN]"):
            self.assertTrue(fields.get(key), key)

    def test_metadata_launches_the_entry_and_shows_the_readme_screenshots(self):
        component = ElementTree.parse(self.path(f"share/metainfo/{APP_ID}.metainfo.xml")).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), f"{APP_ID}.desktop")
        language = "{http://www.w3.org/XML/1998/namespace}lang"
        for tag in ("summary", "description/p"):
            self.assertEqual({element.get(language) for element in component.findall(tag)}, {None, "zh-CN"}, tag)
        images = [image.text for image in component.findall("screenshots/screenshot/image")]
        self.assertEqual([image.rsplit("/", 2)[-2:] for image in images],
                         [["docs", "main-window.png"], ["docs", "listen-window.png"]])
        for image in images:
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, "docs", image.rsplit("/", 1)[-1])), image)
        self.assertEqual([release.get("version") for release in component.findall("releases/release")],
                         [project_version()])
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")

    def test_icons_are_the_asset_script_drawing_at_their_theme_sizes(self):
        with tempfile.TemporaryDirectory() as drawn:
            made = run([sys.executable, os.path.join(SOURCE, "app", "assets", "make_assets.py"), drawn])
            self.assertEqual(made.returncode, 0, made.stderr)
            for relative in files_under(drawn):
                with self.subTest(asset=relative), open(os.path.join(drawn, relative), "rb") as fresh, \
                        open(os.path.join(SOURCE, "app", "assets", relative), "rb") as committed:
                    self.assertEqual(fresh.read(), committed.read(), "run make_assets.py and commit its output")
        icons = [name for name in files_under(self.prefix) if name.startswith("share/icons/")]
        self.assertTrue(icons)
        for icon in icons:
            size = int(icon.split("/")[3].split("x")[0])
            self.assertEqual(png_size(self.path(icon)), (size, size), icon)

    def test_manual_page_renders_without_warnings(self):
        with gzip.open(self.path("share/man/man1/varnoke.1.gz"), "rt", encoding="utf-8") as page:
            source = page.read()
        rendered = run(["groff", "-k", "-man", "-ww", "-Tutf8"], input=source)
        self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
        self.assertIn("varnoke - read the fields of Echo sound pages", rendered.stdout)

    def test_copyright_carries_the_licence_and_the_changelog_this_version(self):
        # Lintian checks the two files' form; their content is the project's.
        with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as licence:
            _, notice, permission = licence.read().strip().split("\n\n", 2)
        with open(self.path("share/doc/varnoke/copyright"), encoding="utf-8") as copyright:
            files = re.search(r"^Files: \*\nCopyright: (.*)\nLicense: Expat\n((?: .*\n?)+)",
                              copyright.read(), re.MULTILINE)
        self.assertIsNotNone(files)
        self.assertEqual(f"Copyright (c) {files.group(1)}", notice)
        text = "\n".join("" if line == " ." else line[1:] for line in files.group(2).splitlines())
        self.assertEqual(text, permission)
        with gzip.open(self.path("share/doc/varnoke/changelog.gz"), "rt", encoding="utf-8") as changelog:
            self.assertTrue(changelog.readline().startswith(f"varnoke ({project_version()}) "))

    def test_bash_completion_offers_commands_options_and_directories(self):
        os.makedirs(os.path.join(self.scratch.name, "sounds"), exist_ok=True)
        cases = [
            ("varnoke ", "info get --help --version"),
            ("varnoke i", "info"),
            ("varnoke info --j", "--jobs --json"),
            ("varnoke get -", "-q --quiet -j --jobs --timeout --json -o --output --no-tags -h --help"),
            ("varnoke info --", "--quiet --jobs --timeout --json --help"),
            ("varnoke get --no", "--no-tags"),
            ("varnoke get -o sou", "sounds"),
            ("varnoke get --output sou", "sounds"),
            ("varnoke info -j ", ""),
        ]
        script = ('source "$1"; read -ra COMP_WORDS <<<"$2"; [[ $2 == *" " ]] && COMP_WORDS+=("");'
                  ' COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _varnoke; echo "${COMPREPLY[*]}"')
        for line, offered in cases:
            with self.subTest(line=line):
                completed = run(["bash", "-c", script, "bash",
                                 self.path("share/bash-completion/completions/varnoke"), line],
                                cwd=self.scratch.name)
                self.assertEqual(completed.stdout.strip(), offered, completed.stderr)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.TemporaryDirectory(prefix="varnoke-package-")
        packed = run([CPACK, "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.out.name])
        assert packed.returncode == 0, packed.stdout + packed.stderr
        packages = [name for name in os.listdir(cls.out.name) if name.endswith(".deb")]
        assert len(packages) == 1, packages
        cls.package = os.path.join(cls.out.name, packages[0])

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_package_depends_on_what_the_binaries_link_and_holds_the_install(self):
        info = run(["dpkg-deb", "--info", self.package]).stdout
        depends = re.search(r"^ Depends: (.*)$", info, re.MULTILINE).group(1).split(", ")
        # Debian 13's 64-bit time_t transition renamed many libraries
        # (libcurl4t64, libqt6core6t64): compare the names without it.
        names = {re.sub(r"t64$", "", dependency.split()[0]) for dependency in depends}
        self.assertTrue({"libqt6webenginewidgets6", "libcurl4", "libqt6widgets6", "fonts-noto-cjk",
                         "qt6-qpa-plugins", "qt6-wayland", "qt6-translations-l10n"} <= names, depends)
        # TagLib, which writes the saved sounds' tags: libtag1v5 on Debian 12, libtag2 on Debian 13.
        self.assertTrue(any(name.startswith("libtag") for name in names), depends)
        # No conffiles and no maintainer scripts: apt remove then leaves
        # not even the package's record behind.
        self.assertEqual(re.findall(r"^ +\d+ bytes, +\d+ lines +\*? +(\S+)", info, re.MULTILINE),
                         ["control", "md5sums"])
        listing = run(["dpkg-deb", "--contents", self.package]).stdout.splitlines()
        files = sorted(line.split()[-1] for line in listing if line.startswith("-"))
        self.assertEqual(files, ["./usr/" + name for name in expected_files()])

    def test_lintian_finds_no_error_and_no_warning(self):
        # The tags at every level are shown, so that a failure shows the
        # informational ones beside it; the user's lintian settings are not read.
        linted = run(["lintian", "--no-cfg", "--display-info", "--fail-on", "error,warning", self.package])
        complaints = [line for line in linted.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual((linted.returncode, complaints), (0, []), linted.stdout + linted.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
