"""Writes 16-bit mono PCM WAV files for the sound tools (make_sounds.py, make_music.py).

Standard library only. The samples are floats; the loudest one is scaled to `peak` of full
scale, so the same samples always give the same file byte for byte.
"""

import struct
import wave


def write_wav(path, samples, rate, peak):
    """Writes `samples` (floats) to `path` at `rate` Hz, the loudest at `peak` of full scale."""
    loudest = max(abs(s) for s in samples) or 1.0
    scale = peak / loudest * 32767
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    print(f"{path}: {len(samples) / rate:.3f} s")
