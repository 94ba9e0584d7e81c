#!/usr/bin/env python3
"""Loopback stand-in for the community web service, for the sync tests.

Usage: sync_test_server.py CONFIG LOG. Listens on 127.0.0.1 only, on a free port that it prints
as its first line. CONFIG (JSON, read again for every request) gives the replies; every request is
appended to LOG as one JSON line. The server stops by itself after "lifetime" seconds (default 300)
or "max_requests" requests (default 3000), and every reply loop is bounded.

CONFIG keys: "username" (reply to get_username), "taken" (names that set_username answers "Exists"),
"catalogue" (list of lines, each a list of fields), "bulk_presets" (that many generated preset rows
after the first presets header), "files" ({hash: payload}; get_file refuses any other hash with
"Unknown file."), "encoding" (how the text after "OK" is escaped, as a whole: "whole" percent-encodes
everything but letters, digits and "_.-~", space as "+"; "minimal" encodes only "%", "+", CR and LF),
"line_end" (ending every line the server writes, default LF), "keep_alive" (WAIT lines before each
compressed reply), "unsafe_fields" (let "#", CR and LF into catalogue
fields; a conforming service replaces them with spaces),
"misbehave" ({action: mode}) with the modes: "wait_only", "endless_wait" (WAIT lines every
"wait_interval" seconds for "wait_seconds"), "garbage", "plain_ok", "error:<text>", "drop" (closes
mid-transfer), "bomb" (inflates to "bomb_mib" MiB), "silent", "stall" (sends nothing for
"stall_seconds"), "stall_mid" (sends part of a reply, then nothing for "stall_seconds"), "slow" (the catalogue sent in
pieces over "slow_seconds");
"misbehave_limit" ({action: n}): only the first n requests of that action misbehave.
Events follow the requests in LOG: {"event": "replying", "action": action} when a slow reply starts,
{"event": "replied", ...} once a reply has been written.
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


def packed(text, cfg=None):
    """The compressed two-line reply, after "keep_alive" WAIT lines, its lines ending in "line_end"."""
    cfg = cfg or {}
    end = cfg.get("line_end", "\n")
    raw = text.encode()
    return ("WAIT" + end).encode() * int(cfg.get("keep_alive", 0)) + \
        (b64(zlib.compress(raw, 9)) + end + b64(hashlib.md5(raw).digest()) + end).encode()


def escape(text, cfg):
    if cfg.get("encoding", "whole") == "minimal":
        return text.replace("%", "%25").replace("+", "%2B").replace("\r", "%0D").replace("\n", "%0A")
    return urllib.parse.quote_plus(text, safe="")


def catalogue_text(cfg):
    clean = (lambda f: f) if cfg.get("unsafe_fields") else (lambda f: f.replace("#", " ").replace("\r", " ").replace("\n", " "))
    lines = ["#".join(clean(str(f)) for f in line) for line in cfg.get("catalogue", [])]
    bulk = int(cfg.get("bulk_presets", 0))
    if bulk:
        at = next((i + 1 for i, line in enumerate(cfg.get("catalogue", [])) if len(line) > 1 and line[1] == "table:presets"), 0)
        lines[at:at] = ["h%d##Bulk %d#alice#2024-01-02#untagged#untagged#300#0#1#1#0" % (i, i) for i in range(bulk)]
    return cfg.get("line_end", "\n").join(lines)


catalogues = {}


def catalogue_reply(cfg):
    """The packed get_db reply, made once per configuration (a large one takes seconds)."""
    key = json.dumps([cfg.get(k) for k in ("catalogue", "bulk_presets", "encoding", "line_end", "unsafe_fields", "keep_alive")])
    with lock:
        if key not in catalogues:
            catalogues.clear()
            catalogues[key] = packed("OK" + cfg.get("line_end", "\n") + escape(catalogue_text(cfg), cfg), cfg)
        return catalogues[key]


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


def log_event(event, action):
    with lock, open(LOG, "a") as f:
        f.write(json.dumps({"event": event, "action": action, "time": time.monotonic()}) + "\n")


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
        if mode == "slow":
            return self.send_slowly(catalogue_reply(cfg), float(cfg.get("slow_seconds", 5)), action)
        if mode:
            return self.misbehave(mode, cfg)
        end = cfg.get("line_end", "\n")
        ok = lambda text: self.send_text(packed("OK" + end + escape(text, cfg), cfg))
        if action == "get_username":
            ok(cfg.get("username", "Unknown"))
        elif action == "set_username":
            ok("Exists" if args.get("username", "") in cfg.get("taken", []) else "Done")
        elif action == "queue":
            ok("Queued")
        elif action == "get_db":
            self.send_text(catalogue_reply(cfg))
        elif action == "get_file":
            payload = cfg.get("files", {}).get(args.get("file_hash", ""))
            if payload is None:
                self.send_text(("Error" + end + escape("Unknown file.", cfg) + end).encode())
            else:
                ok(payload)
        else:
            self.send_text(b"Error\nUnknown action\n")
        log_event("replied", action)

    def send_slowly(self, body, seconds, action):
        self.send_response(200)
        self.end_headers()
        log_event("replying", action)
        pieces = 50
        step = -(-len(body) // pieces)
        try:
            for i in range(0, len(body), step):
                self.wfile.write(body[i:i + step])
                self.wfile.flush()
                time.sleep(min(seconds, 60) / pieces)
        except OSError:
            pass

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
