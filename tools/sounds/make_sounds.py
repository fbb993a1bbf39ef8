#!/usr/bin/env python3
"""Synthesises the app's sound clips as WAV files (22050 Hz, mono, 16-bit PCM).

Every clip is made from sines, noise and envelopes with a fixed seed, so the same script
always writes the same bytes. Usage: make_sounds.py OUTPUT_DIR
"""
import math
import random
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tone(freq, length, volume=1.0, decay=0.0, attack=0.004, sweep_to=None, harmonics=(1.0,)):
    """A sine (with optional overtones and a linear frequency sweep) under an envelope."""
    n = int(RATE * length)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if sweep_to is None else freq + (sweep_to - freq) * (i / max(1, n - 1))
        phase += 2.0 * math.pi * f / RATE
        s = sum(a * math.sin(phase * (k + 1)) for k, a in enumerate(harmonics))
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay > 0:
            env *= math.exp(-t * decay)
        env *= min(1.0, (n - i) / (RATE * 0.004))  # no click at the end
        out.append(s * env * volume)
    return out


def noise(length, volume, decay, seed):
    rng = random.Random(seed)
    n = int(RATE * length)
    return [rng.uniform(-1.0, 1.0) * volume * math.exp(-(i / RATE) * decay) for i in range(n)]


def mix(*parts):
    """Sums (offset_seconds, samples) parts into one clip."""
    length = max(int(off * RATE) + len(s) for off, s in parts)
    out = [0.0] * length
    for off, s in parts:
        start = int(off * RATE)
        for i, v in enumerate(s):
            out[start + i] += v
    return out


def normalise(samples, peak=0.85):
    top = max(1e-9, max(abs(v) for v in samples))
    return [v * peak / top for v in samples]


def clips():
    bell = (1.0, 0.35, 0.15)
    return {
        # A short tick for buttons.
        "Click": mix((0, tone(1800, 0.045, decay=90, attack=0.001)), (0, noise(0.01, 0.3, 400, 1))),
        # The play button: a bright upward pair.
        "Play": mix((0, tone(660, 0.09, decay=30, attack=0.002, harmonics=bell)),
                    (0.07, tone(990, 0.16, decay=20, attack=0.002, harmonics=bell))),
        # A button that leads to a reward (an advert for a prize): a quick sparkle.
        "Reward": mix(*[(0.045 * i, tone(f, 0.18, decay=22, attack=0.002, harmonics=bell))
                        for i, f in enumerate((1047, 1319, 1568))]),
        # Two quick steps for the switches.
        "Switch": mix((0, tone(900, 0.04, decay=70, attack=0.001)), (0.05, tone(1350, 0.05, decay=60, attack=0.001))),
        # A block leaves the board: a rising chirp.
        "Select": tone(420, 0.14, decay=18, sweep_to=980, harmonics=(1.0, 0.25)),
        # A block lands in the tray: a soft knock.
        "Place": mix((0, tone(180, 0.12, decay=35, sweep_to=120)), (0, noise(0.02, 0.2, 250, 2))),
        # Three blocks merge: a bright major arpeggio.
        "Match": mix((0, tone(784, 0.25, decay=12, harmonics=bell)),
                     (0.05, tone(988, 0.25, decay=12, harmonics=bell)),
                     (0.10, tone(1175, 0.35, decay=9, harmonics=bell))),
        # Level won: a rising fanfare.
        "LevelComplete": mix(*[(0.13 * i, tone(f, 0.5 if i < 4 else 0.9, decay=5 if i < 4 else 3, harmonics=bell))
                               for i, f in enumerate((523, 659, 784, 1047, 1319))]),
        # Level lost: a falling minor line.
        "LevelFailed": mix(*[(0.18 * i, tone(f, 0.45, decay=5, harmonics=(1.0, 0.5, 0.25)))
                             for i, f in enumerate((392, 349, 311, 262))]),
        # Confetti: a crackle of small bursts.
        "Confetti": mix(*[(0.06 * i + 0.01 * (i % 3), noise(0.05, 0.6, 60, 10 + i)) for i in range(12)]),
        # The progress skin fills: a shimmering rise.
        "SkinFull": mix(*[(0.05 * i, tone(880 * 2 ** (i / 12.0), 0.3, decay=10, harmonics=bell)) for i in range(0, 13, 2)]),
    }


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in samples))


def main(argv):
    if len(argv) != 2:
        print("usage: make_sounds.py OUTPUT_DIR", file=sys.stderr)
        return 2
    out = Path(argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, samples in clips().items():
        write(out / f"{name}.wav", normalise(samples))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
