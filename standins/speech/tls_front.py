"""HTTPS in front of the loopback speech service, for tests under Wine.

Wine's TLS provider has no server side, so this native helper terminates
TLS and forwards each connection to a loopback port. The test process
starts it with the port of a control connection to call back:

  tls_front.py CONTROL_PORT

It makes a self-signed certificate for 127.0.0.1 (openssl), sends
"CERT <base64 DER>", and then answers every "FORWARD <port>" with
"PORT <tls port>": a new TLS port on 127.0.0.1 whose connections go to that
port. It ends when the control connection closes, so it never outlives the
test process.
"""

import base64
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading


def make_context():
    with tempfile.TemporaryDirectory() as work:
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        with open(cert) as f:
            return context, ssl.PEM_cert_to_DER_cert(f.read())


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(context, client, target):
    try:
        secure = context.wrap_socket(client, server_side=True)
    except OSError:  # the client refused the certificate, or left
        client.close()
        return
    try:
        plain = socket.create_connection(("127.0.0.1", target))
    except OSError:
        secure.close()
        return
    threading.Thread(target=pump, args=(plain, secure), daemon=True).start()
    pump(secure, plain)


def forward(context, target):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def accept():
        while True:
            client, _ = listener.accept()
            threading.Thread(target=serve, args=(context, client, target), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def main():
    control = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    context, der = make_context()
    control.sendall(b"CERT " + base64.b64encode(der) + b"\n")
    for line in control.makefile("rb"):
        words = line.split()
        if len(words) == 2 and words[0] == b"FORWARD":
            control.sendall(b"PORT %d\n" % forward(context, int(words[1])))
    os._exit(0)  # the forwarding threads go with the process


if __name__ == "__main__":
    main()
