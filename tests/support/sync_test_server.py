#!/usr/bin/env python3
"""Loopback stand-in for the community web service, for the sync tests.

Usage: sync_test_server.py CONFIG LOG. Listens on 127.0.0.1 only, on a free port that it prints
as its first line. CONFIG (JSON, read again for every request) gives the replies; every request is
appended to LOG as one JSON line. The server stops by itself after "lifetime" seconds (default 300)
or "max_requests" requests (default 3000), and every reply loop is bounded.

CONFIG keys: "username" (reply to get_username), "taken" (names that set_username answers "Exists"),
"catalogue" (list of lines, each a list of fields, escaped field by field), "files" ({hash: payload}),
"misbehave" ({action: mode}) with the modes: "wait_only", "endless_wait" (WAIT lines every
"wait_interval" seconds for "wait_seconds"), "garbage", "plain_ok", "error:<text>", "drop" (closes
mid-transfer), "bomb" (inflates to "bomb_mib" MiB), "silent", "stall" (sends nothing for
"stall_seconds"), "stall_mid" (sends part of a reply, then nothing for "stall_seconds");
"misbehave_limit" ({action: n}): only the first n requests of that action misbehave.
"""
import base64, hashlib, http.server, json, os, sys, threading, time, urllib.parse, zlib

CONFIG, LOG = sys.argv[1], sys.argv[2]
started = time.monotonic()
lock = threading.Lock()
count = [0]


def b64(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def unb64(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def packed(text):
    raw = text.encode()
    return (b64(zlib.compress(raw, 9)) + "\n" + b64(hashlib.md5(raw).digest()) + "\n").encode()


def escape(field):
    return urllib.parse.quote_plus(field, safe="")


bombs = {}
misbehaved = {}


def bomb(mib):
    """A compressed reply that inflates to mib MiB, made once. After a full flush the deflate
    output of each further identical MiB is the same, so it is repeated rather than compressed."""
    with lock:
        if mib not in bombs:
            packer = zlib.compressobj(9)
            chunk = b"A" * (1 << 20)
            first = packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
            repeat = packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
            body = first + repeat * (mib - 1) + packer.flush()
            bombs[mib] = b64(body).encode() + b"\n" + b64(hashlib.md5(b"x").digest()).encode() + b"\n"
        return bombs[mib]


def config():
    with open(CONFIG) as f:
        return json.load(f)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_text(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        with lock:
            count[0] += 1
        length = min(int(self.headers.get("Content-Length", "0")), 64 << 20)
        form = urllib.parse.parse_qs(self.rfile.read(length).decode(), keep_blank_values=True)
        fields = list(form.keys())
        crc, data = form.get("crc0", [""])[0], form.get("data", [""])[0]
        text = zlib.decompress(unb64(data)).decode()
        zero = text.endswith("\0")
        text = text.rstrip("\0")
        pairs = [p.split("=", 1) for p in text.split("&")]
        entry = {"time": time.monotonic(), "fields": fields, "crc_ok": b64(hashlib.md5(text.encode()).digest()) == crc,
                 "zero": zero, "pairs": pairs, "path": self.path,
                 "content_type": self.headers.get("Content-Type", "")}
        with lock, open(LOG, "a") as f:
            f.write(json.dumps(entry) + "\n")
        cfg = config()
        action = pairs[0][1] if pairs and pairs[0][0] == "action" else ""
        args = dict(p for p in pairs if len(p) == 2)
        mode = cfg.get("misbehave", {}).get(action, "")
        limit = cfg.get("misbehave_limit", {}).get(action)
        if mode and limit is not None:
            with lock:
                misbehaved[action] = misbehaved.get(action, 0) + 1
                if misbehaved[action] > int(limit):
                    mode = ""
        if mode:
            return self.misbehave(mode, cfg)
        if action == "get_username":
            return self.send_text(packed("OK\n" + escape(cfg.get("username", "Unknown"))))
        if action == "set_username":
            taken = args.get("username", "") in cfg.get("taken", [])
            return self.send_text(packed("OK\n" + ("Exists" if taken else "Done")))
        if action == "queue":
            return self.send_text(packed("OK\nQueued"))
        if action == "get_db":
            lines = ["#".join(escape(f) for f in line) for line in cfg.get("catalogue", [])]
            return self.send_text(packed("OK\n" + "\n".join(lines)))
        if action == "get_file":
            payload = cfg.get("files", {}).get(args.get("file_hash", ""))
            if payload is None:
                return self.send_text(b"Error\nNo such file\n")
            return self.send_text(packed("OK\n" + payload))
        self.send_text(b"Error\nUnknown action\n")

    def misbehave(self, mode, cfg):
        if mode == "silent":
            return self.send_text(b"")
        if mode == "wait_only":
            return self.send_text(b"WAIT\n" * 5)
        if mode == "garbage":
            return self.send_text(b"this is\nnot\na reply\n")
        if mode == "plain_ok":
            return self.send_text(b"OK\npayload\n")
        if mode.startswith("error:"):
            return self.send_text(("Error\n" + mode[6:] + "\n").encode())
        if mode == "drop":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(packed("OK\n" + "x" * 5000)[:200])
            self.wfile.flush()
            self.connection.shutdown(2)
            return
        if mode == "stall":
            time.sleep(min(float(cfg.get("stall_seconds", 10)), 60))
            return
        self.send_response(200)
        self.end_headers()
        if mode == "stall_mid":
            try:
                self.wfile.write(packed("OK\n" + "x" * 5000)[:200])
                self.wfile.flush()
            except OSError:
                pass
            time.sleep(min(float(cfg.get("stall_seconds", 10)), 60))
        elif mode == "endless_wait":
            until = time.monotonic() + min(float(cfg.get("wait_seconds", 10)), 120)
            interval = float(cfg.get("wait_interval", 0.05))
            try:
                while time.monotonic() < until:
                    self.wfile.write(b"WAIT\n")
                    self.wfile.flush()
                    time.sleep(interval)
            except OSError:
                pass
        elif mode == "bomb":
            try:
                self.wfile.write(bomb(int(cfg.get("bomb_mib", 4096))))
            except OSError:
                pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    cfg = config()
    lifetime, max_requests = float(cfg.get("lifetime", 300)), int(cfg.get("max_requests", 3000))
    server = Server(("127.0.0.1", 0), Handler)
    server.timeout = 0.2
    print(server.server_address[1], flush=True)
    while time.monotonic() - started < lifetime and count[0] < max_requests and not os.path.exists(CONFIG + ".stop"):
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
