#!/usr/bin/env python3
"""Synthesises the game's sound effects as 16-bit mono 44.1 kHz WAV files.

    tools/make_sounds.py [--out DIR]      (default: assets/sounds next to this tool)

Writes pop.wav, win.wav, fail.wav and enemy_removed.wav. The output is deterministic, so
running it again reproduces the committed files byte for byte. Standard library only.
"""

import argparse
import math
import os

from wavfile import write_wav

RATE = 44100
PEAK = 0.7  # about -3 dBFS, leaves headroom when several sounds overlap


def env(t, attack, decay, length, release=0.006):
    """Attack ramp (raised cosine), exponential decay, and a short fade to silence at the end."""
    if t < 0 or t >= length:
        return 0.0
    a = 0.5 - 0.5 * math.cos(math.pi * t / attack) if t < attack else 1.0
    d = math.exp(-(t - attack) / decay) if t >= attack else 1.0
    tail = length - t
    r = 0.5 - 0.5 * math.cos(math.pi * tail / release) if tail < release else 1.0
    return a * d * r


class Osc:
    """A phase-accumulating oscillator, so frequency glides stay click-free."""

    def __init__(self):
        self.phase = 0.0

    def step(self, freq, harmonics=(1.0,)):
        self.phase += 2 * math.pi * freq / RATE
        return sum(h * math.sin((i + 1) * self.phase) for i, h in enumerate(harmonics))


def pop():
    # A bubble: a quick upward chirp with a soft body, gone in 80 ms.
    length = 0.08
    osc, body = Osc(), Osc()
    out = []
    for n in range(int(length * RATE)):
        t = n / RATE
        f = 380 * math.exp(t / length * math.log(1500 / 380))
        s = 0.8 * osc.step(f, (1.0, 0.18)) + 0.25 * body.step(f * 0.5)
        out.append(s * env(t, 0.0015, 0.022, length))
    return out


def win():
    # A rising major arpeggio (C5 E5 G5 C6) of bell-like notes; the last one rings out.
    notes = [523.25, 659.25, 783.99, 1046.50]
    step = 0.14
    length = 1.05
    out = [0.0] * int(length * RATE)
    for k, f in enumerate(notes):
        start = k * step
        dur = length - start
        decay = 0.12 if k < len(notes) - 1 else 0.28
        osc, shimmer = Osc(), Osc()
        for n in range(int(dur * RATE)):
            t = n / RATE
            vib = 1 + 0.004 * math.sin(2 * math.pi * 5.5 * t) * min(1.0, t / 0.15)
            s = osc.step(f * vib, (1.0, 0.35, 0.12, 0.05)) + 0.08 * shimmer.step(f * 4.01)
            i = int(start * RATE) + n
            if i < len(out):
                out[i] += 0.45 * s * env(t, 0.004, decay, dur)
    return out


def fail():
    # A falling, wobbling "wah-wah": a minor-third slide down to an octave below, with vibrato.
    length = 0.8
    osc = Osc()
    out = []
    for n in range(int(length * RATE)):
        t = n / RATE
        f = 392.0 * math.exp(-t / length * math.log(2.0))
        vib = 1 + 0.012 * math.sin(2 * math.pi * 6.0 * t)
        # Odd harmonics falling off: a soft, hollow, triangle-like voice.
        s = osc.step(f * vib, (1.0, 0.0, 0.12, 0.0, 0.04))
        wah = 0.75 + 0.25 * math.cos(2 * math.pi * 2.5 * t)
        out.append(s * wah * env(t, 0.012, 0.45, length, release=0.05))
    return out


def enemy_removed():
    # A zap sweeping down, with two high sparkles on top.
    length = 0.3
    zap = Osc()
    pings = [(0.02, 2637.0, Osc()), (0.09, 3136.0, Osc())]
    out = []
    for n in range(int(length * RATE)):
        t = n / RATE
        f = 1800 * math.exp(-t / 0.12 * math.log(3.0))
        s = 0.6 * zap.step(f, (1.0, 0.25)) * env(t, 0.002, 0.06, length)
        for start, pf, osc in pings:
            if t >= start:
                s += 0.35 * osc.step(pf) * env(t - start, 0.002, 0.05, length - start)
        out.append(s)
    return out


def write(path, samples):
    write_wav(path, samples, RATE, PEAK)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "assets", "sounds")))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, make in [("pop", pop), ("win", win), ("fail", fail),
                       ("enemy_removed", enemy_removed)]:
        write(os.path.join(args.out, name + ".wav"), make())


if __name__ == "__main__":
    main()
