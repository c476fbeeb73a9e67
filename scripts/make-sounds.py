#!/usr/bin/env python3
"""Writes the short named sounds (16-bit mono WAV) into
src/Platform/sounds. Each sound is made here from sine tones with a soft
attack and an exponential decay, so nothing is taken from elsewhere."""
import math
import os
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "Platform", "sounds")


def tone(freqs, length, decay, volume=0.5, start=0.0):
    """(start, samples): partials at `freqs` with a decay time constant."""
    n = int(length * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.004) * math.exp(-t / decay)
        v = sum(math.sin(2 * math.pi * f * t) / (k + 1) for k, f in enumerate(freqs))
        out.append(volume * env * v / len(freqs))
    return start, out


def mix(parts, length):
    buf = [0.0] * int(length * RATE)
    for start, samples in parts:
        off = int(start * RATE)
        for i, s in enumerate(samples):
            if off + i < len(buf):
                buf[off + i] += s
    return buf


def write(name, samples):
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        peak = max(1e-9, max(abs(s) for s in samples))
        scale = min(1.0, 0.9 / peak)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * scale)) * 32767)) for s in samples))


SOUNDS = {
    # keep: a light high tick
    "Tink": mix([tone([2200, 4400], 0.12, 0.025)], 0.15),
    # trash: a low dull knock
    "Basso": mix([tone([110, 220, 330], 0.35, 0.09, 0.7)], 0.4),
    # link: a bright bell
    "Glass": mix([tone([1320, 2640, 3960], 0.6, 0.18)], 0.65),
    # sort: three short beeps
    "Morse": mix([tone([880], 0.06, 0.04, start=s) for s in (0.0, 0.1, 0.2)], 0.32),
    # exclude: a hollow pop
    "bottle": mix([tone([420, 840], 0.25, 0.06)], 0.3),
    # undo: a falling pair
    "Funk": mix([tone([660, 990], 0.15, 0.05), tone([440, 660], 0.2, 0.06, start=0.1)], 0.35),
    # level complete: a rising arpeggio
    "Hero": mix([tone([f, 2 * f], 0.5, 0.2, start=i * 0.11) for i, f in enumerate((523, 659, 784, 1047))], 1.0),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, samples in SOUNDS.items():
        write(name, samples)
