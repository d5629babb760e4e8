#!/usr/bin/python3
"""The web build in headless Chromium and headless Firefox, against the
desktop binary.

    tests/web/browser_test.py DIR BINARY

DIR holds the web build (index.html, beatmarch.js, beatmarch.wasm); BINARY is
the desktop beatmarch executable. Checks that single frames rendered by the
page match the desktop's, the demo's and those of production folders served
with the page (beside it, and in a folder that ?production= names), that the
demo plays in real time without GL errors, and that addresses it cannot take
stop it with their cause: the same cases in both engines. Prints one FAIL
line per failed check and exits non-zero then.

With BEATMARCH_WEB_ARTIFACTS set to a folder, a frame that does not match is
saved there as the desktop PNG, the browser PNG and an amplified difference.

Needs Chromium, Firefox ESR and Debian's python3-websocket and python3-pil,
hence the
system Python in the first line rather than whichever python3 is first on
the path.
"""

import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

# No __pycache__ left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bidi import Firefox  # noqa: E402
from devtools import Browser, BrowserError, StaticServer  # noqa: E402

# Each case runs in each engine: Chromium on SwiftShader over the DevTools
# protocol, Firefox on Mesa over WebDriver BiDi.
ENGINES = [("Chromium", Browser), ("Firefox", Firefox)]

# One beat in each world.
FRAME_BEATS = [20, 150, 330]
WIDTH, HEIGHT = 320, 180

# Productions served with the page (serve_productions): what `beatmarch
# --new` writes, beside index.html, and examples/lattice_tunnel in lattice/.
# A frame of each: the case, the query that plays it, its folder in the
# page's, the beat.
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
PRODUCTION_FRAMES = [
    ("beside the page", "", ".", 6),
    ("?production=lattice", "production=lattice&", "lattice", 20),
]

# Frames compared to the desktop: the largest mean absolute difference per
# channel, and the least share of pixels whose channels all lie within
# PIXEL_TOLERANCE of the desktop's.
MAX_MEAN_DIFFERENCE = 2.0
PIXEL_TOLERANCE = 8
MIN_SHARE_WITHIN = 0.99

# SwiftShader compiles every program on the CPU: loading takes tens of
# seconds. These only bound a hang; every wait ends as soon as it can.
LOAD_TIMEOUT = 240
FIRST_FRAME_TIMEOUT = 240
WATCH_SECONDS = 5
ADVANCE_TIMEOUT = 120

failures = []
# Whether the web build's folder holds the soundtrack (tools/web copies it
# there when the repository's folder has it).
music_present = False


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


def render_desktop(binary, beat, folder, production=None, name="demo"):
    """The desktop's picture of a beat, of the demo or of a production
    folder, rendered offscreen once for every engine."""
    out = os.path.join(folder, "desktop-%s-%s.png" % (name, beat))
    if os.path.exists(out):
        with Image.open(out) as image:
            return image.convert("RGB")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    options = ["--production", production] if production else []
    run = subprocess.run([binary, *options, "--frame", str(beat), "--size", "%dx%d" % (WIDTH, HEIGHT),
                          "--out", out], env=env, capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        raise RuntimeError("desktop --frame %s exited %d: %s"
                           % (beat, run.returncode, run.stderr.strip()))
    with Image.open(out) as image:
        return image.convert("RGB")


def compare(expected, actual):
    """Mean absolute difference per channel, largest difference, and the
    share of pixels with every channel within PIXEL_TOLERANCE."""
    difference = ImageChops.difference(expected, actual)
    means = ImageStat.Stat(difference).mean
    largest = max(high for _, high in difference.getextrema())
    # A pixel is off when any of its channels is: the lightest of the three
    # thresholded channels marks it.
    off = [band.point(lambda v: 255 if v > PIXEL_TOLERANCE else 0) for band in difference.split()]
    off = ImageChops.lighter(ImageChops.lighter(off[0], off[1]), off[2])
    share_within = off.histogram()[0] / (expected.width * expected.height)
    return means, largest, share_within, difference


def save_artifacts(engine, case, expected, actual, difference):
    folder = os.environ.get("BEATMARCH_WEB_ARTIFACTS")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    name = "%s-%s" % (file_name(case), engine.lower())
    expected.save(os.path.join(folder, name + "-desktop.png"))
    actual.save(os.path.join(folder, name + "-web.png"))
    # Small differences are invisible as they are; eight times brighter they show.
    difference.point(lambda v: min(255, v * 8)).save(os.path.join(folder, name + "-diff.png"))
    print("  saved %s-{desktop,web,diff}.png in %s" % (name, folder))


def file_name(case):
    return "".join(c if c.isalnum() else "-" for c in case)


def check_frame(engine, open_browser, server, binary, beat, scratch, production=None, name="demo", query=""):
    """One beat rendered by the page (with `query` before its own) matches
    the desktop's rendering of the demo, or of the production folder."""
    case = "frame %s" % beat if production is None else "%s frame %s" % (name, beat)
    try:
        expected = render_desktop(binary, beat, scratch, production, file_name(name))
    except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
        fail("%s %s: %s" % (engine, case, error))
        return
    if expected.size != (WIDTH, HEIGHT):
        fail("%s %s: the desktop wrote %dx%d" % ((engine, case) + expected.size))
        return

    done = "frame %s done" % beat
    url = server.url("index.html?%sframe=%s&size=%dx%d" % (query, beat, WIDTH, HEIGHT))
    started = time.monotonic()
    with open_browser(url) as browser:
        title = wait(browser, "title %r" % done,
                     "(document.title === %r || document.title.startsWith('beatmarch: '))"
                     " && document.title" % done, LOAD_TIMEOUT)
        seconds = time.monotonic() - started
        if title != done:
            fail("%s %s: the page says %r" % (engine, case, title))
            return
        png = browser.screenshot(0, 0, WIDTH, HEIGHT)
        errors = [m for m in browser.messages if is_error_message(m)]
    if errors:
        fail("%s %s: %d error messages in the console, the first: %s" % (engine, case, len(errors), errors[0]))
    actual = Image.open(io.BytesIO(png)).convert("RGB")
    if actual.size != expected.size:
        fail("%s %s: the screenshot is %dx%d" % ((engine, case) + actual.size))
        return

    means, largest, share_within, difference = compare(expected, actual)
    print("%s %s: mean difference R %.2f G %.2f B %.2f, largest %d, %.2f %% within %d, "
          "done after %.1f s" % (engine, case, *means, largest, 100 * share_within, PIXEL_TOLERANCE, seconds))
    if max(means) > MAX_MEAN_DIFFERENCE or share_within < MIN_SHARE_WITHIN:
        fail("%s %s differs from the desktop (mean up to %.2f, %.2f %% within %d)"
             % (engine, case, max(means), 100 * share_within, PIXEL_TOLERANCE))
        save_artifacts(engine, case, expected, actual, difference)


def is_error_message(text):
    """The demo's own error reports, WebGL's and the GL driver's errors,
    Firefox's WebGL warnings, and uncaught exceptions; Chromium's performance
    notes and the like pass."""
    if text.startswith("beatmarch: ") and "error" in text.lower():
        return True
    if text.startswith("uncaught exception: "):
        return True
    if re.search(r"GL_INVALID|GL ERROR|CONTEXT_LOST", text):
        return True
    # Firefox warns only of a call it refused or had to work around slowly,
    # and the demo makes none.
    if text.startswith("WebGL warning: "):
        return True
    return "WebGL" in text and re.search(r"error|invalid|lost", text, re.IGNORECASE) is not None


def playing_state(browser):
    """The page's state object; stops a wait early when the demo failed."""
    state = browser.evaluate("window.beatmarch || null") or {}
    if state.get("state") == "error":
        raise BrowserError("the demo reports an error: " + browser.evaluate("document.title"))
    return state


def first_frame_shown(browser):
    state = playing_state(browser)
    return state if state.get("state") == "playing" and state.get("frames", 0) >= 1 else None


def moved_past(browser, earlier):
    """The state once both frames and beat are past earlier's, else None."""
    state = playing_state(browser)
    moved = (state.get("frames", 0) > earlier.get("frames", 0)
             and state.get("beat", 0) > earlier.get("beat", 0))
    return state if moved else None


def check_real_time(engine, open_browser, server):
    """After a click the demo plays: frames and beat advance, no errors."""
    url = server.url("index.html?size=%dx%d" % (WIDTH, HEIGHT))
    with open_browser(url) as browser:
        wait(browser, "state 'ready'", lambda: playing_state(browser).get("state") == "ready",
             LOAD_TIMEOUT)
        # The start screen promises sound only while the music can load.
        if not music_present:
            wait(browser, "the start screen to say it plays silent",
                 lambda: browser.evaluate("document.getElementById('sound').textContent")
                 == "full screen, silent (no music)", LOAD_TIMEOUT)
        width, height = browser.evaluate("[innerWidth, innerHeight]")
        browser.click(width / 2, height / 2)
        first = wait(browser, "the first frame after the click",
                     lambda: first_frame_shown(browser), FIRST_FRAME_TIMEOUT)
        watch_start = time.monotonic()
        time.sleep(WATCH_SECONDS)

        # Still going after the watch, not just at its start: a frame and a
        # beat newer than those seen at its end. A frame may take longer
        # than the watch on a slow machine, so this waits on and fails only
        # on a hang.
        seen = playing_state(browser)
        try:
            last = browser.wait_for(lambda: moved_past(browser, seen), ADVANCE_TIMEOUT)
        except TimeoutError:
            last = playing_state(browser)
        seconds = time.monotonic() - watch_start
        errors = [m for m in browser.messages if is_error_message(m)]

    frames = last.get("frames", 0) - first["frames"]
    beats = last.get("beat", 0) - first["beat"]
    print("%s real time: loaded in %.0f ms, first frame after %.0f ms, %.2f frames/s and "
          "%.2f beats/s over %.1f s" % (engine, last.get("loadMs", 0), last.get("firstFrameMs", 0),
                                        frames / seconds, beats / seconds, seconds))
    if last.get("frames", 0) <= seen.get("frames", 0):
        fail("%s real time: frames stopped at %s" % (engine, seen.get("frames")))
    if last.get("beat", 0) <= seen.get("beat", 0):
        fail("%s real time: the beat stopped at %s" % (engine, seen.get("beat")))
    if last.get("state") != "playing":
        fail("%s real time: state %r while playing" % (engine, last.get("state")))
    if errors:
        fail("%s real time: %d error messages in the console, the first: %s" % (engine, len(errors), errors[0]))
        for message in errors[1:10]:
            print("  " + message)


# Addresses the page refuses, and the cause it gives: a value it cannot take,
# one holding a NUL (shown whole, escaped), a parameter given twice.
BAD_ADDRESSES = [
    ("size=0x5&frame=20", 'size: "0x5" is not WxH with two whole numbers from 1 to 65536'),
    ("size=1%00x2", 'size: "1\\x00x2" is not WxH with two whole numbers from 1 to 65536'),
    ("size=64x36&size=32x18", "size: given more than once; give it once"),
    # A production only from inside the page's folder, and one that is there.
    ("production=../build", 'production: "../build" is not a folder inside the page\'s folder '
                            '(give it relative to the page, with /)'),
    ("production=nothing", "nothing/production.toml: no such file: a production folder holds a production.toml"),
]


def check_bad_address(engine, open_browser, server, query, cause):
    """A value the page cannot take stops it with the cause, as the command
    line does: in the title, on the page and in the console."""
    url = server.url("index.html?" + query)
    expected = "beatmarch: " + cause
    with open_browser(url) as browser:
        title = wait(browser, "an error title", "document.title.startsWith('beatmarch: ') && document.title",
                     LOAD_TIMEOUT)
        state = browser.evaluate("window.beatmarch.state")
        shown = browser.evaluate("document.getElementById('message').textContent")
        logged = [m for m in browser.messages if m.startswith("beatmarch: ")]
    if title != expected:
        fail("%s ?%s: the title is %r, expected %r" % (engine, query, title, expected))
    if state != "error" or shown != cause:
        fail("%s ?%s: state %r, the page shows %r" % (engine, query, state, shown))
    if logged != [expected]:
        fail("%s ?%s: the console holds %r" % (engine, query, logged))


def serve_productions(web_build, binary, scratch):
    """A folder holding the page, `beatmarch --new`'s production beside it
    and lattice_tunnel in lattice/; None, after a FAIL line, when it cannot
    be made."""
    folder = os.path.join(scratch, "productions")
    run = subprocess.run([binary, "--new", folder], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        fail("--new for the served production exited %d: %s" % (run.returncode, run.stderr.strip()))
        return None
    for name in ("index.html", "beatmarch.js", "beatmarch.wasm"):
        shutil.copy(os.path.join(web_build, name), folder)
    shutil.copytree(os.path.join(EXAMPLES, "lattice_tunnel"), os.path.join(folder, "lattice"))
    return folder


def wait(browser, what, condition, timeout):
    """browser.wait_for, with what it waited for in the timeout's message."""
    try:
        return browser.wait_for(condition, timeout)
    except TimeoutError as error:
        raise TimeoutError("waiting for %s: %s" % (what, error)) from None


def run_case(name, case, engine, *args):
    """Runs one case; a hang or a broken browser fails that case only."""
    try:
        case(engine, *args)
    except (BrowserError, TimeoutError, OSError) as error:
        fail("%s %s: %s" % (engine, name, error))


def main(argv):
    if len(argv) != 3:
        print("usage: %s DIR BINARY" % argv[0], file=sys.stderr)
        return 2
    folder, binary = argv[1], os.path.abspath(argv[2])
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print("%s has no index.html" % folder, file=sys.stderr)
        return 2
    global music_present
    music_present = os.path.isfile(os.path.join(folder, "marvolt4.mp3"))

    # A SIGTERM (from timeout(1), say) unwinds like an exception, so that
    # each browser is ended; by default Chromium and Firefox would outlive us.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    started = time.monotonic()
    with tempfile.TemporaryDirectory() as scratch:
        productions = serve_productions(folder, binary, scratch)
        with StaticServer(folder) as server, StaticServer(productions or scratch) as production_server:
            for engine, open_browser in ENGINES:
                for beat in FRAME_BEATS:
                    run_case("frame %s" % beat, check_frame, engine, open_browser, server, binary, beat, scratch)
                for name, query, production, beat in PRODUCTION_FRAMES if productions else []:
                    run_case(name, check_frame, engine, open_browser, production_server, binary, beat, scratch,
                             os.path.join(productions, production), name, query)
                run_case("real time", check_real_time, engine, open_browser, server)
                for query, cause in BAD_ADDRESSES:
                    run_case("?" + query, check_bad_address, engine, open_browser, server, query, cause)
    print("browser tests took %.0f s" % (time.monotonic() - started))

    if failures:
        print("browser tests: %d failed" % len(failures))
        return 1
    print("browser tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
