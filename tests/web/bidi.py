"""Headless Firefox driven over WebDriver BiDi, with the calls of
devtools.Browser, so that the browser test runs the same cases in a second
engine.

Debian's Firefox ESR renders WebGL2 through Mesa (llvmpipe, no GPU is
needed) when its profile sets webgl.force-enabled and the environment
MOZ_WEBGL_FORCE_EGL=1. Each Firefox gets a fresh profile whose user.js sets
that and keeps it from reaching out anywhere. The protocol is JSON over a
websocket, spoken synchronously as in devtools.py: each command waits for
its reply, and the events that arrive meanwhile (console messages, uncaught
exceptions) are recorded on the way. WebGL's own warnings reach only
Firefox's output, which a thread reads into the same list.

Needs Debian's firefox-esr and python3-websocket.
"""

import base64
import functools
import itertools
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websocket

from devtools import BrowserError, _end_process_group

FIREFOX = os.environ.get("BEATMARCH_FIREFOX", "/usr/bin/firefox-esr")

# WebGL on Mesa without a GPU; one CSS pixel to one screenshot pixel; audio
# that may start without a user gesture, as Chromium's flags allow it. The
# rest keeps a test browser quiet: no first-run pages, updates, telemetry,
# experiments, safe-browsing lists or connectivity checks, and every request
# that is not for this machine goes to a proxy port where nothing listens, so
# that nothing leaves it (the test's own server is on 127.0.0.1, which
# Firefox never sends through a proxy).
PREFERENCES = {
    "webgl.force-enabled": True,
    "layout.css.devPixelsPerPx": "1.0",
    "media.autoplay.default": 0,
    "media.autoplay.blocking_policy": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "toolkit.telemetry.server": "",
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.search.update": False,
    "browser.region.update.enabled": False,
    "browser.region.network.url": "",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.trr.mode": 5,
    "dom.push.connection.enabled": False,
    "services.settings.server": "http://127.0.0.1:1/",
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 1,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 1,
}

# Firefox prints WebGL's warnings (a GL error included) as
#   JavaScript warning: URL, line N: WebGL warning: CALL: CAUSE
# on its standard output, and nowhere in the protocol.
WEBGL_LINE = re.compile(r"^JavaScript (?:error|warning): .*?(WebGL (?:warning|error).*)$")


class Firefox:
    """One Firefox process showing one page: the calls and attributes of
    devtools.Browser (messages, evaluate, wait_for, click, screenshot, close).

        with Firefox(url) as browser:
            browser.wait_for("document.title == 'done'", 60)
    """

    def __init__(self, url, window=(800, 600), start_timeout=60, command_timeout=240):
        self.messages = []       # console lines, exceptions and WebGL warnings, as text
        self.output_lines = []   # Firefox's own output, for diagnosis
        self._ids = itertools.count(1)
        self._command_timeout = command_timeout
        self._ws = None
        self._process = None
        self._profile = tempfile.mkdtemp(prefix="beatmarch-firefox-")
        try:
            self._write_preferences()
            port = self._start(window, start_timeout)
            self._connect(port)
            self.send("session.new", capabilities={})
            self.send("session.subscribe", events=["log.entryAdded"])
            self._context = self.send("browsingContext.getTree")["contexts"][0]["context"]
            self.send("browsingContext.setViewport", context=self._context,
                      viewport={"width": window[0], "height": window[1]})
            self.send("browsingContext.navigate", context=self._context, url=url, wait="none")
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Start-up

    def _write_preferences(self):
        with open(os.path.join(self._profile, "user.js"), "w") as prefs:
            for name, value in PREFERENCES.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))

    def _start(self, window, timeout):
        """Starts Firefox on a blank page and returns its BiDi port."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(MOZ_WEBGL_FORCE_EGL="1", MOZ_HEADLESS="1",
                   MOZ_HEADLESS_WIDTH=str(window[0]), MOZ_HEADLESS_HEIGHT=str(window[1]))
        args = [FIREFOX, "--headless", "--no-remote", "--profile", self._profile,
                "--remote-debugging-port", "0", "about:blank"]
        # Its own process group, so that close() ends its content processes too.
        self._process = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            text=True, errors="replace", env=env, start_new_session=True)
        port_found = threading.Event()
        port = []

        # Read to the end, not just up to the port line: a pipe nobody
        # empties would stall Firefox once it fills.
        def read_output():
            for line in self._process.stdout:
                line = line.rstrip("\n")
                self.output_lines.append(line)
                match = re.search(r"WebDriver BiDi listening on ws://[^:]+:(\d+)", line)
                if match and not port:
                    port.append(int(match.group(1)))
                    port_found.set()
                webgl = WEBGL_LINE.match(line)
                if webgl:
                    self.messages.append(webgl.group(1))
            port_found.set()

        threading.Thread(target=read_output, daemon=True).start()
        if not port_found.wait(timeout) or not port:
            raise BrowserError("Firefox did not open its BiDi port:\n" + "\n".join(self.output_lines[-20:]))
        return port[0]

    def _connect(self, port):
        try:
            # Firefox refuses connections that carry an Origin header.
            self._ws = websocket.create_connection("ws://127.0.0.1:%d/session" % port,
                                                   timeout=self._command_timeout, suppress_origin=True)
        except (OSError, websocket.WebSocketException) as error:
            raise BrowserError("cannot connect to Firefox: %s" % error) from error

    # Protocol

    def send(self, method, **params):
        """Sends one command and returns its result, recording the events
        that arrive before the reply."""
        command_id = next(self._ids)
        self._ws.send(json.dumps({"id": command_id, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self._ws.recv())
            except websocket.WebSocketTimeoutException:
                raise BrowserError("no reply to %s within %d s" % (method, self._command_timeout))
            except websocket.WebSocketConnectionClosedException:
                raise BrowserError("Firefox closed the connection during %s" % method)
            if message.get("id") == command_id:
                if message.get("type") == "error":
                    raise BrowserError("%s failed: %s: %s" % (method, message.get("error"), message.get("message")))
                return message.get("result", {})
            if message.get("method") == "log.entryAdded":
                self._record_entry(message.get("params", {}))

    def _record_entry(self, entry):
        text = entry.get("text") or ""
        if entry.get("type") == "javascript":
            self.messages.append("uncaught exception: " + text)
        else:
            self.messages.append(text)

    # Page access

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page, as JSON data."""
        result = self.send("script.evaluate", expression="JSON.stringify((%s))" % expression,
                           target={"context": self._context}, awaitPromise=False)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise BrowserError("evaluating %r threw %s" % (expression, details.get("text")))
        value = result.get("result", {})
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def wait_for(self, condition, timeout, interval=0.2):
        """Polls until condition is truthy and returns its value; as
        devtools.Browser.wait_for."""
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
        self.send("input.performActions", context=self._context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])

    def screenshot(self, x, y, width, height):
        """PNG bytes of the page's viewport in the given CSS-pixel rectangle."""
        result = self.send("browsingContext.captureScreenshot", context=self._context, origin="viewport",
                           clip={"type": "box", "x": x, "y": y, "width": width, "height": height})
        return base64.b64decode(result["data"])

    # Shut-down

    def close(self):
        """Ends Firefox's process group and removes its profile folder."""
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
