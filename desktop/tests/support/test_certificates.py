#!/usr/bin/env python3
"""Makes a throwaway test CA and server certificates with the openssl CLI.

    test_certificates.py DIR

Writes into DIR (keys unencrypted):
    ca.pem               the test CA (the only root a client should trust)
    server.pem/.key      RSA, signed by the CA, for IP 127.0.0.1 and DNS localhost
    server_ec.pem/.key   P-256, signed by the CA, for IP 127.0.0.1
    other.pem/.key       RSA, signed by the CA, for DNS other.test only (a name mismatch at 127.0.0.1)
    self.pem/.key        RSA, self-signed, for IP 127.0.0.1
"""
import os
import subprocess
import sys


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"), "-out", p("ca.pem"),
            "-days", "2", "-subj", "/CN=Lumerand Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def signed(name, key, san):
        openssl("req", "-new", "-newkey", key, *(["-pkeyopt", "ec_paramgen_curve:P-256"] if key == "ec" else []),
                "-nodes", "-keyout", p(name + ".key"), "-out", p(name + ".csr"), "-subj", "/CN=" + name)
        with open(p(name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" % san)
        openssl("x509", "-req", "-in", p(name + ".csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                "-CAcreateserial", "-days", "2", "-out", p(name + ".pem"), "-extfile", p(name + ".ext"))

    signed("server", "rsa:2048", "IP:127.0.0.1,DNS:localhost")
    signed("server_ec", "ec", "IP:127.0.0.1")
    signed("other", "rsa:2048", "DNS:other.test")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("self.key"), "-out", p("self.pem"),
            "-days", "2", "-subj", "/CN=self", "-addext", "subjectAltName=IP:127.0.0.1")


if __name__ == "__main__":
    main()
