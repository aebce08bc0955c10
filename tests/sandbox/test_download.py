"""The download server: version file, setup program, its Ed25519 signature, checked with openssl."""

import base64
import os
import ssl
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sandbox_client import Sandbox, read_to_close  # noqa: E402

BASE = "/ressources/tarnwick/"
CURRENT = "0.6.3_20121026"


def setup_path(version):
    return BASE + "Quellar_Tarnwick_Setup_%s.exe" % version


class Download(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sb = Sandbox()
        cls.tmp = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.sb.stop()
        cls.tmp.cleanup()

    def setUp(self):
        self.sb.control("POST", "/reset")

    def fetch_ok(self, path):
        status, body = self.sb.get(path)
        self.assertEqual(status, 200, path)
        return body

    def verify(self, data, signature_line):
        """openssl's verdict on the setup bytes and the Base64 signature line."""
        data_file = os.path.join(self.tmp.name, "setup.exe")
        sig_file = os.path.join(self.tmp.name, "setup.sig")
        with open(data_file, "wb") as f:
            f.write(data)
        with open(sig_file, "wb") as f:
            f.write(base64.b64decode(signature_line, validate=False))
        result = subprocess.run(["openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                 os.path.join(self.sb.state_dir, "signer-pub.pem"), "-rawin", "-in", data_file,
                                 "-sigfile", sig_file], capture_output=True, text=True)
        return result.returncode == 0

    def run_setup(self, data, mark=None):
        path = os.path.join(self.tmp.name, "run-setup.exe")
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o700)
        env = dict(os.environ)
        env.pop("TARNWICK_SETUP_MARK", None)
        if mark:
            env["TARNWICK_SETUP_MARK"] = mark
        subprocess.run([path], env=env, check=True, timeout=10)

    def test_version_file_and_signed_setup(self):
        self.assertEqual(self.fetch_ok(BASE + "version.txt"), (CURRENT + "\r\n").encode())
        setup = self.fetch_ok(setup_path(CURRENT))
        self.assertTrue(setup.startswith(b"#!/bin/sh\n"))
        signature = self.fetch_ok(setup_path(CURRENT) + ".sig")
        self.assertEqual(signature.count(b"\n"), 1)
        self.assertTrue(self.verify(setup, signature))
        self.assertFalse(self.verify(setup + b"\n", signature))

    def test_setup_records_that_it_ran(self):
        setup = self.fetch_ok(setup_path(CURRENT))
        mark = os.path.join(self.tmp.name, "mark")
        self.run_setup(setup, mark)
        with open(mark) as f:
            self.assertEqual(f.read(), "setup %s ran\n" % CURRENT)
        default_mark = os.path.join(self.sb.state_dir, "setup-ran")
        if os.path.exists(default_mark):
            os.unlink(default_mark)
        self.run_setup(setup)
        self.assertTrue(os.path.exists(default_mark))

    def test_published_version_switch(self):
        self.sb.switch("version", "0.7.0_20130101")
        self.assertEqual(self.fetch_ok(BASE + "version.txt"), b"0.7.0_20130101\r\n")
        setup = self.fetch_ok(setup_path("0.7.0_20130101"))
        self.assertIn(b"0.7.0_20130101", setup)
        self.assertTrue(self.verify(setup, self.fetch_ok(setup_path("0.7.0_20130101") + ".sig")))
        self.assertEqual(self.sb.get(setup_path(CURRENT))[0], 404)

    def test_tampered_setup_fails_verification_and_says_so_when_run(self):
        signature = self.fetch_ok(setup_path(CURRENT) + ".sig")
        self.sb.switch("tamper_setup", "1")
        tampered = self.fetch_ok(setup_path(CURRENT))
        self.assertEqual(self.fetch_ok(setup_path(CURRENT) + ".sig"), signature)
        self.assertFalse(self.verify(tampered, signature))
        mark = os.path.join(self.tmp.name, "tampered-mark")
        self.run_setup(tampered, mark)
        with open(mark) as f:
            self.assertIn("TAMPERED", f.read())

    def test_missing_files(self):
        cases = [("no_signature", setup_path(CURRENT) + ".sig"), ("version_404", BASE + "version.txt")]
        for switch, path in cases:
            with self.subTest(switch=switch):
                self.sb.control("POST", "/reset")
                self.assertEqual(self.sb.get(path)[0], 200)
                self.sb.switch(switch, "1")
                self.assertEqual(self.sb.get(path)[0], 404)
                self.assertEqual(self.sb.get(setup_path(CURRENT))[0], 200)
        self.assertEqual(self.sb.get(BASE + "other.txt")[0], 404)

    def test_wiki_and_website_pages(self):
        for path in ("/", "/wiki/index.php/API_Documentation/en"):
            self.assertIn(b"<html>", self.fetch_ok(path))

    def test_download_down_closes_without_answer(self):
        self.sb.switch("download_down", "1")
        with self.assertRaises((ssl.SSLError, ConnectionError, OSError)):
            with self.sb.tls_socket(port=self.sb.download_port) as sock:
                sock.sendall(b"GET " + BASE.encode() + b"version.txt HTTP/1.1\r\nHost: localhost\r\n\r\n")
                data, closed = read_to_close(sock)
                if closed and not data:
                    raise ConnectionError("closed")
        self.sb.switch("download_down", "0")
        self.assertEqual(self.sb.get(BASE + "version.txt")[0], 200)


if __name__ == "__main__":
    unittest.main()
