"""The installed player and its Debian package, made from the build folder."""

import glob
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness as h

BUILD = os.environ.get("MELODECK_BUILD_DIR", "")
APPSTREAM_ID = os.environ.get("MELODECK_APPSTREAM_ID", "")
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# Every file an installation holds, relative to the prefix.
INSTALLED = {
    "bin/melodeck",
    "share/applications/melodeck.desktop",
    f"share/metainfo/{APPSTREAM_ID}.metainfo.xml",
    "share/icons/hicolor/scalable/apps/melodeck.svg",
    *(f"share/icons/hicolor/{n}x{n}/apps/melodeck.png" for n in ICON_SIZES),
    "share/melodeck/translations/qtbase_cs.qm",
    "share/doc/melodeck/copyright",
    "share/doc/melodeck/changelog.gz",
    "share/man/man1/melodeck.1.gz",
}


def run(*argv, env=None, cwd=None):
    result = subprocess.run(argv, capture_output=True, text=True, env=env, cwd=cwd, timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def install(destdir, prefix):
    env = dict(os.environ, DESTDIR=destdir)
    run("cmake", "--install", BUILD, "--prefix", prefix, env=env)
    return os.path.join(destdir, prefix.lstrip("/"))


def files_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names}


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="melodeck-install-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def test_install_puts_every_file_under_the_prefix_and_destdir(self):
        for prefix in ("/usr", "/opt/melodeck"):
            with self.subTest(prefix):
                root = install(os.path.join(self.tmp, prefix.strip("/").replace("/", "-")), prefix)
                self.assertEqual(files_under(root), INSTALLED)
                self.assertTrue(os.access(os.path.join(root, "bin/melodeck"), os.X_OK))
                for n in ICON_SIZES:
                    self.assertEqual(png_size(os.path.join(root, f"share/icons/hicolor/{n}x{n}/apps/melodeck.png")),
                                     (n, n))

    def test_the_desktop_entry_and_the_metainfo_validate(self):
        root = install(self.tmp, "/usr")
        run("desktop-file-validate", os.path.join(root, "share/applications/melodeck.desktop"))
        run("appstreamcli", "validate", "--no-net", os.path.join(root, f"share/metainfo/{APPSTREAM_ID}.metainfo.xml"))
        entry = open(os.path.join(root, "share/applications/melodeck.desktop"), encoding="utf-8").read()
        for line in ("Exec=melodeck %F", "MimeType=audio/mpeg;audio/mp3;", "Icon=melodeck",
                     "Categories=AudioVideo;Audio;Player;", "GenericName=Přehrávač MP3"):
            self.assertIn(line + "\n", entry)
        metainfo = open(os.path.join(root, f"share/metainfo/{APPSTREAM_ID}.metainfo.xml"), encoding="utf-8").read()
        self.assertIn('<release version="0.0.7"', metainfo)
        self.assertRegex(metainfo, r"<screenshot type=\"default\">\s*<caption>[^<]+</caption>\s*<image>https://")
        self.assertNotIn("example.org", metainfo)

    def test_the_installed_player_finds_its_translations_and_keeps_settings_in_the_config_folder(self):
        root = install(self.tmp, "/usr")
        bin_folder = os.path.join(root, "bin")
        config = os.path.join(self.tmp, "config")
        with h.Session() as session:
            player = session.player(folder=bin_folder, binary=os.path.join(bin_folder, "melodeck"), env={
                "XDG_DATA_DIRS": os.path.join(root, "share"),
                "XDG_CONFIG_HOME": config,
                "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime")})
            os.makedirs(os.path.join(self.tmp, "runtime"), mode=0o700)
            player.start()
            window = player.window()
            # A loaded catalogue stays mapped into the process.
            catalogue = os.path.join(root, "share/melodeck/translations/qtbase_cs.qm")
            h.wait_until(lambda: catalogue in open(f"/proc/{player.pid}/maps").read(),
                         message="the installed Czech catalogue in use")
            # The window's icon is the installed set: the same sizes. The property may come a
            # moment after the window is shown. xprop cuts long properties short unless told
            # their length.
            def icon_sizes():
                icon = session.x("xprop", "-id", str(window), "-len", "4000000", "_NET_WM_ICON",
                                 check=False)
                return {int(w) for w, hgt in re.findall(r"Icon \((\d+) x (\d+)\)", icon) if w == hgt}

            self.assertEqual(h.settle(icon_sizes, set(ICON_SIZES)), set(ICON_SIZES))
            player.terminate()
            self.assertEqual(player.wait_exit(), 0, player.output())
        self.assertTrue(os.path.isfile(os.path.join(config, "melodeck", "MP3.ini")))
        self.assertFalse(os.path.exists(os.path.join(bin_folder, "MP3.ini")))


class PackageTest(unittest.TestCase):
    def test_the_package_is_lintian_clean_and_holds_every_installed_file(self):
        out = tempfile.mkdtemp(prefix="melodeck-package-")
        self.addCleanup(shutil.rmtree, out, ignore_errors=True)
        run("cpack", "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake"), cwd=BUILD)
        packages = glob.glob(os.path.join(out, "*.deb"))
        self.assertEqual(len(packages), 1, packages)
        deb = packages[0]
        # Debian's name: package_version_architecture.deb
        self.assertRegex(os.path.basename(deb), r"^melodeck_0\.0\.7_[a-z0-9]+\.deb$")

        control = run("dpkg-deb", "-f", deb)
        self.assertIn("Section: sound\n", control)
        self.assertRegex(control, r"Depends: .*libqt6widgets6")
        # Opened by name at the first play, so the tools that read the links cannot add it.
        self.assertRegex(control, r"Depends: .*libsdl2-2\.0-0")
        self.assertRegex(control, r"Depends: .*libpulse0")
        # A Wayland session without XWayland needs Qt's Wayland platform.
        self.assertRegex(control, r"Recommends: .*qt6-wayland")
        self.assertRegex(control, r"Maintainer: [^<\n]+ <[^@\s]+@[^>\s]+>\n")
        self.assertRegex(control, r"Homepage: https://")
        self.assertNotIn("example.org", control)

        listed = {line.split()[-1].removeprefix("./usr/") for line in run("dpkg-deb", "-c", deb).splitlines()
                  if not line.startswith("d")}
        self.assertEqual(listed, INSTALLED)

        result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb],
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")


if __name__ == "__main__":
    unittest.main()
