#!/usr/bin/env python3
"""Synthesises the game's background music as a 16-bit mono 22.05 kHz WAV loop.

    tools/make_music.py [--out DIR]      (default: assets/sounds next to this tool)

Writes music.wav: 30 seconds (eight bars at 64 beats per minute) of a soft pad, a low bass, a
bell arpeggio and a few slow melody notes over a calm chord progression that leads back to its
first chord. The piece is a circle: every note that rings past the end goes on at the start,
and the filter and the echo run round the loop, so the file plays on in a loop without a seam.
The output is deterministic, so running it again reproduces the committed file byte for byte.
Standard library only; it takes a few seconds.
"""

import argparse
import math
import os

from wavfile import write_wav

RATE = 22050
BPM = 64
BEAT = 60.0 / BPM
BAR = 4 * BEAT
BARS = 8
LENGTH = int(round(BARS * BAR * RATE))  # samples in the loop
PEAK = 0.6  # the game plays it quietly under the effects; this leaves headroom for the mix

# One chord per bar, as MIDI note numbers (60 is middle C): Cmaj7 Am7 Fmaj7 G6 Em7 Am7 Dm7
# G7sus4, which leans back into Cmaj7 at the top of the loop.
CHORDS = [
    (60, 64, 67, 71),
    (57, 60, 64, 67),
    (53, 57, 60, 64),
    (55, 59, 62, 64),
    (52, 55, 59, 62),
    (57, 60, 64, 67),
    (50, 53, 57, 60),
    (55, 60, 62, 65),
]
BASS = [48, 45, 41, 43, 40, 45, 38, 43]  # the roots, an octave down (D2 to C3)
# Arpeggio over each bar in eighth notes: indices into the chord, an octave up.
ARPEGGIO = [0, 1, 2, 3, 2, 1, 2, 1]
# (bar, beat, MIDI note, beats held): a slow line over the second half.
MELODY = [
    (4, 0.0, 79, 3.0), (5, 0.0, 76, 2.0), (5, 2.0, 79, 2.0),
    (6, 0.0, 77, 3.0), (7, 0.0, 74, 2.0), (7, 2.5, 72, 1.5),
]


def hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def add_note(out, start, seconds, freq, amp, partials, attack, release, decay=None, vibrato=0.0):
    """Adds one note to the loop `out`, wrapping past its end to the start.

    `partials` are (harmonic, level) pairs. The envelope rises over `attack` seconds (raised
    cosine), holds (or falls off exponentially with time constant `decay`) and fades out over
    `release` seconds at the end, so every note starts and ends at silence.
    """
    n = int(seconds * RATE)
    first = int(round(start * RATE))
    step = 2 * math.pi * freq / RATE
    phase = 0.0
    for i in range(n):
        t = i / RATE
        if t < attack:
            e = 0.5 - 0.5 * math.cos(math.pi * t / attack)
        else:
            e = 1.0
        if decay is not None:
            e *= math.exp(-t / decay)
        tail = seconds - t
        if tail < release:
            e *= 0.5 - 0.5 * math.cos(math.pi * tail / release)
        if vibrato:
            phase += step * (1 + vibrato * math.sin(2 * math.pi * 4.8 * t))
        else:
            phase += step
        s = 0.0
        for h, level in partials:
            s += level * math.sin(h * phase)
        out[(first + i) % LENGTH] += amp * e * s


def pad(out):
    # Each chord swells in over its bar and fades into the next; two voices a hair apart in
    # pitch give it a slow shimmer.
    for bar, chord in enumerate(CHORDS):
        for note in chord:
            for detune in (0.9985, 1.0015):
                add_note(out, bar * BAR - 0.4, BAR + 1.6, hz(note) * detune, 0.045,
                         ((1, 1.0), (2, 0.12)), attack=1.2, release=1.4)


def bass(out):
    for bar, root in enumerate(BASS):
        for beat in (0, 2):
            add_note(out, bar * BAR + beat * BEAT, 2 * BEAT + 0.3, hz(root), 0.26,
                     ((1, 1.0), (2, 0.25), (3, 0.05)), attack=0.03, release=0.35, decay=1.1)


def bells(out):
    for bar, chord in enumerate(CHORDS):
        for k, index in enumerate(ARPEGGIO):
            # A touch louder on the beat, softer in between.
            amp = 0.11 if k % 2 == 0 else 0.075
            add_note(out, bar * BAR + k * BEAT / 2, 1.6, hz(chord[index] + 12), amp,
                     ((1, 1.0), (2, 0.22), (3, 0.06), (4.2, 0.03)), attack=0.004,
                     release=0.3, decay=0.42)


def melody(out):
    for bar, beat, note, beats in MELODY:
        add_note(out, bar * BAR + beat * BEAT, beats * BEAT + 0.6, hz(note), 0.085,
                 ((1, 1.0), (2, 0.08), (3, 0.03)), attack=0.25, release=0.6, vibrato=0.003)


def circular_lowpass(samples, cutoff):
    """A one-pole low-pass run twice round the loop, so its state at the start is the state it
    reaches at the end and the loop point stays seamless."""
    a = math.exp(-2 * math.pi * cutoff / RATE)
    y = 0.0
    for s in samples:
        y = (1 - a) * s + a * y
    out = []
    for s in samples:
        y = (1 - a) * s + a * y
        out.append(y)
    return out


def circular_echo(samples, delays):
    """Soft feedback echoes (delay in seconds, feedback) run twice round the loop, so the
    echoes of the end sound at the start. In the first round the start hears the dry end;
    the second hears the echoed one, and what the first round got wrong has died away
    (feedback to the power of some forty repeats) long before the loop comes round."""
    out = list(samples)
    for delay, feedback in delays:
        d = int(delay * RATE)
        buf = list(out)
        for _ in range(2):
            for i in range(LENGTH):
                buf[i] = out[i] + feedback * buf[(i - d) % LENGTH]
        out = buf
    return out


def make():
    out = [0.0] * LENGTH
    pad(out)
    bass(out)
    bells(out)
    melody(out)
    out = circular_echo(out, [(0.75 * BEAT, 0.28), (1.5 * BEAT, 0.18)])
    return circular_lowpass(out, 4200.0)


def write(path, samples):
    write_wav(path, samples, RATE, PEAK)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "assets", "sounds")))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    write(os.path.join(args.out, "music.wav"), make())


if __name__ == "__main__":
    main()
