"""Listens to a click track the way a person checking sync would.

    click_onsets.py TRACK.mp3 SCENE_START_BEAT...

Decodes the MP3 with ffmpeg, finds every click's onset, and checks that there
is one click per beat at 146 BPM, each on its beat, and that each click is the
right kind of sound for its beat: a scene start where a scene begins, a
downbeat on every other fourth beat, a plain beat elsewhere, each kind louder
than the one before. Prints what it heard on success; prints each fault and
exits 1 otherwise.
"""
import array
import subprocess
import sys

RATE = 44100
BEATS = 408
BEAT_SECONDS = 60 / 146
ON_BEAT_SECONDS = 0.002
# The beats are measured from the first click. That one must be at the very
# start too: ffmpeg, like the demo's decoder, drops the delay that the
# encoder records in the file, so a track that starts late was made late.
MOST_DELAY_SECONDS = 0.005
# A click starts where the signal first reaches a tenth of full scale (the
# quietest click peaks near a quarter); a click and its ringing are over well
# within 200 ms, and beats are 411 ms apart.
THRESHOLD = 3277
CLICK_SECONDS = 0.2
# The kinds from quietest to loudest, with the pitch range each must have,
# from the zero crossings of the first 10 ms: 1 kHz, 1.6 kHz, and the two
# partials at 2.5 and 3.7 kHz, which cross as a tone of about 3.5 kHz.
KINDS = [("beat", 900, 1100), ("downbeat", 1450, 1750), ("scene start", 2500, 5000)]
PITCH_SECONDS = 0.01
# Each kind peaks at least this much above every click of the kind before
# (2 dB): louder at a glance, not by a rounding.
LOUDER = 1.25
PEAK_SECONDS = 0.03
CLIPPING = 32000


def decode(path):
    pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", str(RATE), "-"],
                         check=True, stdout=subprocess.PIPE).stdout
    samples = array.array("h")
    samples.frombytes(pcm)
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def onsets(samples):
    """The first sample of every click; silence is skipped a block at a time."""
    found, n, block = [], 0, 64
    while n < len(samples):
        part = samples[n:n + block]
        if max(part) < THRESHOLD and -min(part) < THRESHOLD:
            n += block
            continue
        n += next(i for i, v in enumerate(part) if abs(v) >= THRESHOLD)
        found.append(n)
        n += int(CLICK_SECONDS * RATE)
    return found


def pitch(samples, start):
    window = samples[start:start + int(PITCH_SECONDS * RATE)]
    crossings = sum(1 for a, b in zip(window, window[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / PITCH_SECONDS


def heard_kind(frequency):
    return next((name for name, low, high in KINDS if low <= frequency <= high), "an unknown sound")


def expected_kind(beat, scene_starts):
    if beat in scene_starts:
        return "scene start"
    return "downbeat" if beat % 4 == 0 else "beat"


def main():
    path, scene_starts = sys.argv[1], {int(beat) for beat in sys.argv[2:]}
    samples = decode(path)
    starts = onsets(samples)
    if len(starts) != BEATS:
        print(f"heard {len(starts)} clicks, expected {BEATS}")
        return 1
    faults = []
    delay = starts[0] / RATE
    if delay > MOST_DELAY_SECONDS:
        faults.append(f"the first click comes {delay * 1000:.1f} ms after the start")
    worst = 0.0
    peaks = {name: [] for name, _, _ in KINDS}
    for beat, start in enumerate(starts):
        off = start / RATE - delay - beat * BEAT_SECONDS
        worst = max(worst, abs(off))
        if abs(off) > ON_BEAT_SECONDS:
            faults.append(f"beat {beat}: the click is {off * 1000:+.2f} ms off the beat")
        frequency = pitch(samples, start)
        peak = max(abs(v) for v in samples[start:start + int(PEAK_SECONDS * RATE)])
        heard, expected = heard_kind(frequency), expected_kind(beat, scene_starts)
        if heard != expected:
            faults.append(f"beat {beat}: expected a {expected}, heard {heard} ({frequency:.0f} Hz, peak {peak})")
        elif heard in peaks:
            peaks[heard].append(peak)
    for (quieter, _, _), (louder, _, _) in zip(KINDS, KINDS[1:]):
        if peaks[quieter] and peaks[louder] and max(peaks[quieter]) * LOUDER > min(peaks[louder]):
            faults.append(f"a {quieter} peaks at {max(peaks[quieter])}, too close to the quietest {louder} "
                          f"({min(peaks[louder])})")
    if max(map(abs, samples)) >= CLIPPING:
        faults.append(f"the track reaches {max(map(abs, samples))}, clipping")
    for fault in faults[:10]:
        print(fault)
    if len(faults) > 10:
        print(f"... {len(faults)} faults in all")
    if faults:
        return 1
    counts = ", ".join(f"{len(peaks[name])} {name}s peaking {min(peaks[name])}-{max(peaks[name])}"
                       for name, _, _ in KINDS)
    print(f"{len(starts)} clicks, the first {delay * 1000:.2f} ms in, each within {worst * 1000:.2f} ms "
          f"of its beat; {counts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
