#!/usr/bin/python3
"""A loopback HTTPS update service for the updater tests.

Serves "update/check" (POST) and "update/download" (GET) on 127.0.0.1 from a scenario file that is
read at every request, so one server serves a whole table of cases:

  {"id": "any text; a new id restarts the answer sequence",
   "check": [{"status": 500}, {"status": 200, "json": {...}, "body": "raw text", "token": "t"}],
   "download": {"hex": "...", "mode": "plain|chunked|slow|flood"}}

Check answers are used in order (the last one repeats). The check's "token" header must be the MD5
of the current UTC hour stamp followed by the body (else 403); the download's "token" header must be
the one the check answer gave (else 403). Every request is appended to "<scenario>.requests" as one
JSON line. Prints the port, serves until its standard input ends, never longer than 300 s.
"""
import datetime
import os
import hashlib
import http.server
import json
import ssl
import sys
import threading
import time

cert, key, scenario_path = sys.argv[1], sys.argv[2], sys.argv[3]
state = {"id": None, "count": 0, "token": None}
lock = threading.Lock()


def scenario():
    with open(scenario_path) as f:
        s = json.load(f)
    with lock:
        if s.get("id") != state["id"]:
            state.update(id=s.get("id"), count=0, token=None)
    return s


def stamps():
    now = datetime.datetime.now(datetime.timezone.utc)
    for delta in (0, -1, 1):
        t = now + datetime.timedelta(hours=delta)
        yield t.strftime("%Y-%m-%dT%H:00:00.000Z")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        with open(scenario_path + ".requests", "a") as f:
            f.write(json.dumps({"method": self.command, "path": self.path, "token": self.headers.get("token"),
                                "agent": self.headers.get("User-Agent"),
                                "type": self.headers.get("Content-Type"),
                                "body": body.decode("utf-8", "replace")}) + "\n")

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, 1 << 20))
        self.record(body)
        s = scenario()
        if self.path != "/update/check":
            return self.answer(404)
        token = self.headers.get("token", "")
        if not any(hashlib.md5(st.encode() + body).hexdigest() == token for st in stamps()):
            return self.answer(403, b"bad token")
        with lock:
            answers = s.get("check", [])
            a = answers[min(state["count"], len(answers) - 1)] if answers else {"status": 204}
            state["count"] += 1
        status = a.get("status", 200)
        if status == 204:
            self.send_response(204)
            self.end_headers()
            return
        text = a["body"].encode() if "body" in a else json.dumps(a.get("json", {})).encode()
        headers = [("Content-Type", "application/json")]
        if "location" in a:
            headers.append(("Location", a["location"]))
        if "token" in a:
            headers.append(("token", a["token"]))
            with lock:
                state["token"] = a["token"]
        self.answer(status, text, headers)

    def do_GET(self):
        self.record(b"")
        s = scenario()
        if self.path != "/update/download":
            return self.answer(404)
        with lock:
            expected = state["token"]
        if expected is None or self.headers.get("token") != expected:
            return self.answer(403, b"bad token")
        d = s.get("download", {})
        data = bytes.fromhex(d.get("hex", ""))
        mode = d.get("mode", "plain")
        if mode == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 1000):
                part = data[i:i + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
            return
        if mode == "flood":  # far more than announced: the client must stop reading
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + (16 << 20)))
            self.end_headers()
            try:
                self.wfile.write(data)
                for _ in range(256):
                    self.wfile.write(bytes(1 << 16))
            except OSError:
                pass
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if mode == "slow":
            self.wfile.write(data[:len(data) // 2])
            self.wfile.flush()
            for _ in range(200):  # at most 10 s, then the rest
                time.sleep(0.05)
        self.wfile.write(data if mode != "slow" else data[len(data) // 2:])


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.minimum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
deadline = threading.Timer(300, lambda: os._exit(0))
deadline.daemon = True
deadline.start()
sys.stdin.read()
server.shutdown()
