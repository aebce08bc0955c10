"""Test CA, server certificates and the setup signing key, made with the openssl command.

Everything is kept in the state folder and reused when present, so a restart
with the same folder costs no key generation.
"""

import base64
import os
import subprocess
import tempfile

CA_KEY = "ca-key.pem"
CA_CERT = "ca.pem"
SERVER_KEY = "server-key.pem"
SERVER_CERT = "server.pem"
WRONG_KEY = "wrong-host-key.pem"
WRONG_CERT = "wrong-host.pem"
SIGNER_KEY = "signer-key.pem"
SIGNER_PUB = "signer-pub.pem"

WRONG_HOST_NAME = "wrong-host.example"


def _openssl(*args, stdin=None):
    result = subprocess.run(["openssl", *args], input=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
    return result.stdout


def _write_private(path, maker):
    """Runs maker(tmp_path) and moves the result into place, readable by the owner only."""
    folder = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    os.close(fd)
    try:
        maker(tmp)
        os.chmod(tmp, 0o600)
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.unlink(tmp)


def _ec_key(path):
    _write_private(path, lambda tmp: _openssl("genpkey", "-algorithm", "EC", "-pkeyopt",
                                              "ec_paramgen_curve:prime256v1", "-out", tmp))


def _leaf(state_dir, key_name, cert_name, subject_cn, san):
    key = os.path.join(state_dir, key_name)
    cert = os.path.join(state_dir, cert_name)
    if os.path.exists(key) and os.path.exists(cert):
        return
    _ec_key(key)
    ext = os.path.join(state_dir, ".leaf-ext.cnf")
    with open(ext, "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectKeyIdentifier=hash\n"
                "authorityKeyIdentifier=keyid,issuer\n"
                "subjectAltName=%s\n" % san)
    csr = _openssl("req", "-new", "-key", key, "-subj", "/O=Provider Sandbox/CN=" + subject_cn)
    with tempfile.NamedTemporaryFile(dir=state_dir, prefix=".tmp-", suffix=".csr") as f:
        f.write(csr)
        f.flush()
        tmp_cert = cert + ".tmp"
        _openssl("x509", "-req", "-in", f.name, "-CA", os.path.join(state_dir, CA_CERT),
                 "-CAkey", os.path.join(state_dir, CA_KEY), "-set_serial",
                 str(int.from_bytes(os.urandom(8), "big")), "-days", "3650", "-sha256",
                 "-extfile", ext, "-out", tmp_cert)
        os.replace(tmp_cert, cert)
    os.unlink(ext)


def ensure_keys(state_dir):
    """Creates whatever of CA, certificates and signing key is missing in state_dir."""
    ca_key = os.path.join(state_dir, CA_KEY)
    ca_cert = os.path.join(state_dir, CA_CERT)
    if not (os.path.exists(ca_key) and os.path.exists(ca_cert)):
        _ec_key(ca_key)
        tmp_cert = ca_cert + ".tmp"
        _openssl("req", "-x509", "-new", "-key", ca_key, "-subj", "/O=Provider Sandbox/CN=Sandbox Test CA",
                 "-days", "3650", "-sha256",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 "-addext", "subjectKeyIdentifier=hash",
                 "-out", tmp_cert)
        os.replace(tmp_cert, ca_cert)
        # New CA: certificates of an older one must not survive.
        for name in (SERVER_CERT, WRONG_CERT):
            path = os.path.join(state_dir, name)
            if os.path.exists(path):
                os.unlink(path)
    _leaf(state_dir, SERVER_KEY, SERVER_CERT, "localhost", "DNS:localhost,IP:127.0.0.1")
    _leaf(state_dir, WRONG_KEY, WRONG_CERT, WRONG_HOST_NAME, "DNS:" + WRONG_HOST_NAME)
    signer = os.path.join(state_dir, SIGNER_KEY)
    signer_pub = os.path.join(state_dir, SIGNER_PUB)
    if not (os.path.exists(signer) and os.path.exists(signer_pub)):
        _write_private(signer, lambda tmp: _openssl("genpkey", "-algorithm", "ed25519", "-out", tmp))
        _openssl("pkey", "-in", signer, "-pubout", "-out", signer_pub)


def sign(state_dir, data):
    """Base64 text of the Ed25519 signature of data, made with the state folder's signing key."""
    with tempfile.NamedTemporaryFile(dir=state_dir, prefix=".tmp-sign-") as f:
        f.write(data)
        f.flush()
        signature = _openssl("pkeyutl", "-sign", "-inkey", os.path.join(state_dir, SIGNER_KEY),
                             "-rawin", "-in", f.name)
    return base64.b64encode(signature).decode("ascii")
