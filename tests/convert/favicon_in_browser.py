#!/usr/bin/env python3
"""A real browser reads the favicon set the converter writes.

    favicon_in_browser.py CONVERTER

Makes the set of a small SVG, serves it on 127.0.0.1 with a page whose head
holds favicon.html's <link> tags, loads the page in headless Chromium, which
must fetch icon.svg for the tab of its own accord before favicon.ico, and
asks it, through the DevTools protocol, for the page's manifest
(Page.getAppManifest): it must be found and parsed without an error. The
page then fetches and decodes every icon, which must come out at its size.
Exits 77 (skipped) when Chromium is not installed, 1 on any failure.
"""

import base64
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SKIP = 77

LOGO = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
        '<circle cx="32" cy="32" r="28" fill="#2980b9"/><path d="M20 34 L29 43 L45 22" fill="none" '
        'stroke="#ffffff" stroke-width="6"/></svg>')


def browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        if shutil.which(name):
            return shutil.which(name)
    return None


class DevTools:
    """Just enough of a WebSocket client for the DevTools protocol: text
    frames out, masked as a client must; text frames in, unfragmented or
    not."""

    def __init__(self, url):
        host_port, path = url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("DevTools closed the connection during the handshake")
            reply += chunk
        if b" 101 " not in reply.split(b"\r\n", 1)[0]:
            raise RuntimeError("DevTools refused the WebSocket: " + reply.split(b"\r\n", 1)[0].decode())
        self.buffer = reply.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _frame(self):
        first, second = self._read(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        return first, self._read(length)

    def call(self, method, **params):
        self.next_id += 1
        payload = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        else:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        message = b""
        while True:
            first, data = self._frame()
            message += data
            if not first & 0x80:
                continue
            answer = json.loads(message)
            message = b""
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]


def main():
    converter = sys.argv[1]
    chromium = browser()
    if not chromium:
        print("skipped: no Chromium (Debian's chromium)")
        return SKIP
    work = tempfile.mkdtemp(prefix="yzicon-favicon-")
    server = process = None
    try:
        site = os.path.join(work, "site")
        with open(os.path.join(work, "logo.svg"), "w") as f:
            f.write(LOGO)
        subprocess.run([converter, "--favicon", site, "--background", "FFFFFF", os.path.join(work, "logo.svg")],
                       check=True)
        with open(os.path.join(site, "favicon.html")) as f:
            links = f.read()
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write(f"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>icons</title>\n{links}</head>"
                    "<body>icons</body></html>\n")

        requested = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site, **kwargs)

            def log_message(self, *args):
                requested.append(self.path)

        http.server.SimpleHTTPRequestHandler.extensions_map[".webmanifest"] = "application/manifest+json"
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        page = f"http://127.0.0.1:{server.server_address[1]}/index.html"

        profile = os.path.join(work, "profile")
        # Chromium keeps things of its own in the home folder (a certificate
        # database, caches) and the temporary one whatever its profile: both
        # are the work folder here, removed with it.
        home = os.path.join(work, "home")
        os.mkdir(home)
        environment = dict(os.environ, HOME=home, TMPDIR=work, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local"))
        process = subprocess.Popen([chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
                                    "--no-first-run", "--remote-debugging-port=0", f"--user-data-dir={profile}",
                                    page], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if time.monotonic() > deadline or process.poll() is not None:
                raise RuntimeError("Chromium did not start its DevTools server")
            time.sleep(0.1)
        port = open(port_file).read().split("\n")[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=30))
        target = next(t for t in targets if t.get("type") == "page" and t.get("url", "").startswith(page[:-10]))
        tools = DevTools(target["webSocketDebuggerUrl"])
        # The page as loaded, not the blank document the tab starts with.
        tools.call("Page.enable")
        state = "location.href + ' ' + document.readyState"
        while tools.call("Runtime.evaluate", expression=state)["result"]["value"] != page + " complete":
            if time.monotonic() > deadline:
                raise RuntimeError("the page did not load")
            time.sleep(0.1)

        # The icon the browser chose for the tab, fetched of its own accord
        # once the page has loaded: the SVG first. Chromium may fetch
        # favicon.ico afterwards as well (it did so under load), which is
        # not a choice against the SVG.
        while "/icon.svg" not in requested and time.monotonic() < deadline:
            time.sleep(0.1)
        chosen = list(requested)
        print("requested by the browser itself:", chosen)
        failures = []

        manifest = tools.call("Page.getAppManifest")
        print("manifest url:", manifest.get("url"))
        print("manifest errors:", manifest.get("errors"))
        if not manifest.get("url", "").endswith("/site.webmanifest"):
            failures.append("the page's manifest was not found")
        if manifest.get("errors"):
            failures.append(f"the manifest has errors: {manifest['errors']}")
        parsed = json.loads(manifest.get("data") or "{}")
        if [icon.get("src") for icon in parsed.get("icons", [])] != [
                "icon-192.png", "icon-512.png", "icon-512-maskable.png"]:
            failures.append(f"the manifest Chromium read names other icons: {parsed.get('icons')}")

        tab_icons = [path for path in chosen if path in ("/icon.svg", "/favicon.ico")]
        if not tab_icons or tab_icons[0] != "/icon.svg":
            failures.append(f"the browser chose another icon than the SVG for the tab: it asked for {chosen}")

        # Every icon fetched and decoded by the browser itself; the SVG as
        # an image, which is how a page shows one.
        sizes = tools.call("Runtime.evaluate", awaitPromise=True, returnByValue=True, expression="""
            Promise.all([...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
                .map(l => l.href).concat(['/icon-192.png', '/icon-512.png', '/icon-512-maskable.png'])
                .map(u => (u.endsWith('.svg')
                    ? new Promise((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = fail; i.src = u; })
                        .then(i => ({width: i.naturalWidth, height: i.naturalHeight}))
                    : fetch(u).then(r => r.blob()).then(createImageBitmap))
                    .then(b => new URL(u, location).pathname + ' ' + b.width + 'x' + b.height)))""")
        decoded = sizes.get("result", {}).get("value")
        print("decoded:", decoded)
        expected = ["/favicon.ico", "/icon.svg 64x64", "/apple-touch-icon.png 180x180", "/icon-192.png 192x192",
                    "/icon-512.png 512x512", "/icon-512-maskable.png 512x512"]
        if not decoded or [d.split(" ")[0] for d in decoded] != [e.split(" ")[0] for e in expected] or \
                any(" " in e and d != e for d, e in zip(decoded, expected)):
            failures.append(f"the browser decoded {decoded}, not {expected}")
        if "/site.webmanifest" not in requested:
            failures.append(f"the manifest was never requested: {requested}")
        for failure in failures:
            print("FAILED:", failure)
        return 1 if failures else 0
    finally:
        if process:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        if server:
            server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
