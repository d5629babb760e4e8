"""Headless Chromium driven over the DevTools protocol, and a static file
server for the web build.

Chromium runs WebGL2 on SwiftShader (no GPU is needed). The protocol is
spoken synchronously: each command waits for its reply, and the events that
arrive meanwhile (console messages, log entries, crashes) are recorded on
the way, so no reader thread is needed.

Needs Debian's python3-websocket and python3-pil.
"""

import base64
import functools
import http.server
import itertools
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

CHROMIUM = os.environ.get("BEATMARCH_CHROMIUM", "/usr/bin/chromium")

# WebGL2 on SwiftShader without a GPU, audio that may start without a user
# gesture, one CSS pixel to one screenshot pixel, and sRGB output so that
# screenshots hold the colours the page drew.
FLAGS = [
    "--headless=new",
    "--no-sandbox",
    "--enable-unsafe-swiftshader",
    "--use-angle=swiftshader",
    "--autoplay-policy=no-user-gesture-required",
    "--force-device-scale-factor=1",
    "--force-color-profile=srgb",
    "--mute-audio",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--remote-debugging-port=0",
]


class BrowserError(Exception):
    """Chromium could not be started or driven, or the page crashed."""


class Browser:
    """One Chromium process showing one page.

    Use as a context manager so that the process group and the profile
    folder are gone whatever happens:

        with Browser(url) as browser:
            browser.wait_for("document.title == 'done'", 60)
    """

    # Headless Chromium takes about 143 pixels of the window's height for
    # browser UI it does not draw, and makes windows at least 500 wide: an
    # 800x600 window gives an 800x457 viewport.
    def __init__(self, url, window=(800, 600), start_timeout=60, command_timeout=240):
        self.messages = []       # console lines, exceptions and log entries, as text
        self.stderr_lines = []   # Chromium's own stderr, for diagnosis
        self.crashed = False
        self._ids = itertools.count(1)
        self._command_timeout = command_timeout
        self._ws = None
        self._profile = tempfile.mkdtemp(prefix="beatmarch-chromium-")
        self._process = None
        try:
            port = self._start(window, start_timeout)
            self._connect(port, start_timeout)
            for domain in ("Runtime", "Log", "Page", "Inspector"):
                self.send(domain + ".enable")
            self.send("Page.navigate", url=url)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Start-up

    def _start(self, window, timeout):
        """Starts Chromium on a blank page and returns its DevTools port."""
        args = [CHROMIUM, *FLAGS,
                "--window-size=%d,%d" % window,
                "--user-data-dir=" + self._profile,
                "about:blank"]
        # Its own process group, so that close() ends the GPU, renderer and
        # other helper processes with it.
        self._process = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True, errors="replace",
            start_new_session=True)
        port_found = threading.Event()
        port = []

        # Stderr is read to its end, not just up to the port line: a pipe
        # nobody empties would stall Chromium once it fills.
        def read_stderr():
            for line in self._process.stderr:
                self.stderr_lines.append(line.rstrip("\n"))
                if not port and line.startswith("DevTools listening on ws://"):
                    port.append(int(line.split("ws://", 1)[1].split("/", 1)[0].rsplit(":", 1)[1]))
                    port_found.set()
            port_found.set()

        threading.Thread(target=read_stderr, daemon=True).start()
        if not port_found.wait(timeout) or not port:
            raise BrowserError("Chromium did not open its DevTools port:\n"
                               + "\n".join(self.stderr_lines[-20:]))
        return port[0]

    def _connect(self, port, timeout):
        """Connects to the page target's websocket."""
        deadline = time.monotonic() + timeout
        try:
            while True:
                with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port,
                                            timeout=10) as reply:
                    targets = json.load(reply)
                pages = [t for t in targets if t.get("type") == "page"]
                if pages:
                    break
                if time.monotonic() > deadline:
                    raise BrowserError("Chromium shows no page target")
                time.sleep(0.1)
            # Chromium refuses websocket connections whose Origin header it
            # does not know; websocket-client sends none with suppress_origin.
            self._ws = websocket.create_connection(
                pages[0]["webSocketDebuggerUrl"], timeout=self._command_timeout,
                suppress_origin=True)
        except (OSError, websocket.WebSocketException) as error:
            raise BrowserError("cannot connect to Chromium: %s" % error) from error

    # Protocol

    def send(self, method, **params):
        """Sends one command and returns its result, recording the events
        that arrive before the reply."""
        if self.crashed:
            raise BrowserError("the page crashed")
        command_id = next(self._ids)
        self._ws.send(json.dumps({"id": command_id, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self._ws.recv())
            except websocket.WebSocketTimeoutException:
                raise BrowserError("no reply to %s within %d s" % (method, self._command_timeout))
            except websocket.WebSocketConnectionClosedException:
                raise BrowserError("Chromium closed the connection during %s" % method)
            if message.get("id") == command_id:
                if "error" in message:
                    raise BrowserError("%s failed: %s" % (method, message["error"].get("message")))
                return message.get("result", {})
            self._record_event(message)
            # A crashed page answers nothing more.
            if self.crashed:
                raise BrowserError("the page crashed during %s" % method)

    def _record_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(_remote_object_text(arg) for arg in params.get("args", []))
            self.messages.append(text)
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            exception = details.get("exception", {})
            text = exception.get("description") or details.get("text", "exception")
            self.messages.append("uncaught exception: " + text)
        elif method == "Log.entryAdded":
            self.messages.append(params.get("entry", {}).get("text", ""))
        elif method == "Inspector.targetCrashed":
            self.crashed = True

    # Page access

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page, as JSON data."""
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError("evaluating %r threw %s" % (expression, text))
        return result.get("result", {}).get("value")

    def wait_for(self, condition, timeout, interval=0.2):
        """Polls until condition is truthy and returns its value.

        condition is a JavaScript expression or a Python function of no
        arguments. Raises TimeoutError, naming the last value seen, when
        timeout seconds pass first."""
        check = condition if callable(condition) else functools.partial(self.evaluate, condition)
        deadline = time.monotonic() + timeout
        while True:
            value = check()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("still %r after %g s" % (value, timeout))
            time.sleep(interval)

    def click(self, x, y):
        """A real left click at (x, y) CSS pixels, as a user gesture."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y,
                      button="none" if kind == "mouseMoved" else "left",
                      clickCount=0 if kind == "mouseMoved" else 1)

    def screenshot(self, x, y, width, height):
        """PNG bytes of the composited page in the given CSS-pixel rectangle."""
        result = self.send("Page.captureScreenshot", format="png", fromSurface=True,
                           clip={"x": x, "y": y, "width": width, "height": height, "scale": 1})
        return base64.b64decode(result["data"])

    # Shut-down

    def close(self):
        """Ends Chromium's process group and removes its profile folder."""
        if self._ws is not None:
            try:
                self._ws.close()
            except Exception:
                pass
            self._ws = None
        if self._process is not None:
            _end_process_group(self._process)
            self._process = None
        shutil.rmtree(self._profile, ignore_errors=True)


def _remote_object_text(obj):
    """A console argument as console.log would print it."""
    if "value" in obj:
        value = obj["value"]
        return value if isinstance(value, str) else json.dumps(value)
    return obj.get("description") or obj.get("unserializableValue") or obj.get("type", "")


def _end_process_group(process):
    """SIGTERM to the group Chromium leads, then SIGKILL if it lingers."""
    for sig, grace in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            break
        try:
            process.wait(grace)
            break
        except subprocess.TimeoutExpired:
            continue
    # Helpers may outlive the leader after SIGTERM; after SIGKILL they
    # linger for a moment as zombies until their parents reap them.
    deadline = time.monotonic() + 5
    try:
        os.killpg(process.pid, signal.SIGKILL)
        while time.monotonic() < deadline:
            time.sleep(0.1)
            os.killpg(process.pid, 0)
    except ProcessLookupError:
        pass


class _Handler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly.instantiateStreaming insists on this type.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        # Cross-origin isolation, so that a build using threads gets its
        # SharedArrayBuffer; every file here is same-origin, so it costs
        # nothing otherwise.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


class StaticServer:
    """Serves a folder on 127.0.0.1 at a free port, from a thread.

        with StaticServer(folder) as server:
            url = server.url("index.html?size=320x180")
    """

    def __init__(self, folder):
        handler = functools.partial(_Handler, directory=os.fspath(folder))
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self._server.server_address[1], path)

    def close(self):
        self._server.shutdown()
        self._server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
