#!/usr/bin/env python3
"""texmint ytd against zlib on the same bytes: list, pack and fit, in interleaved rounds.

The references run zlib in this process (Python's zlib module is the C library): inflating the
samples' bodies; deflating (level 6) the bytes pack compresses (the dictionary's pages, read
back from what pack wrote); inflating and deflating a 48 MiB dictionary's body once. Each round times ours and the reference one after the other; the
figure is the median ratio over the rounds, with the lowest and highest beside it.
"""
import argparse
import glob
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HEADER = 16


def body_of(path):
    with open(path, "rb") as f:
        data = f.read()
    return data[HEADER:]


def timed(fn):
    """Wall seconds, and CPU seconds of this process and its children (the figure that holds
    on a machine shared with other work)."""
    start, cpu = time.perf_counter(), os.times()
    fn()
    end = os.times()
    used = (end.user - cpu.user) + (end.system - cpu.system) + \
        (end.children_user - cpu.children_user) + (end.children_system - cpu.children_system)
    return time.perf_counter() - start, used


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def inflate_all(bodies):
    for body in bodies:
        zlib.decompress(body, -15)


def deflate6(data):
    compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def report(name, ours, reference, goal):
    """The wall-time ratio (the goal's figure) and the CPU-time ratio, medians over the rounds."""
    ok = True
    for kind, k in (("wall", 0), ("cpu", 1)):
        ratios = [o[k] / r[k] for o, r in zip(ours, reference)]
        median = statistics.median(ratios)
        verdict = "met" if median <= goal else "not met"
        if k == 0:
            ok = median <= goal
        print(f"{name:<44} {kind:>4} {median:5.2f}x  (rounds {min(ratios):.2f}-{max(ratios):.2f}; "
              f"ours {statistics.median(o[k] for o in ours) * 1000:7.1f} ms, "
              f"zlib {statistics.median(r[k] for r in reference) * 1000:7.1f} ms)"
              f"  goal <= {goal:.1f}x: {verdict}")
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--texmint", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    texmint = args.texmint
    samples = sorted(glob.glob(os.path.join(args.samples, "*.ytd")))
    work = tempfile.mkdtemp(prefix="texmint-ytd-bench-")
    try:
        # Corpus: every sample unpacked; the 40 largest DDS files for pack; a 48 MiB
        # dictionary of four 4096x2048 BC3 textures (a 32 MiB page and a 16 MiB one) for fit.
        dds = []
        for i, sample in enumerate(samples):
            out = os.path.join(work, "unpacked", str(i))
            run([texmint, "ytd", "unpack", sample, "-o", out])
            dds += glob.glob(os.path.join(out, "*.dds"))
        dds.sort(key=lambda p: (-os.path.getsize(p), p))
        folder40 = os.path.join(work, "forty")
        os.makedirs(folder40)
        for n, path in enumerate(dds[:40]):
            shutil.copy(path, os.path.join(folder40, f"t{n:02d}.dds"))
        big = dds[0]
        folder48 = os.path.join(work, "big")
        os.makedirs(folder48)
        for name in ("a", "b", "c", "d"):
            shutil.copy(big, os.path.join(folder48, name + ".dds"))
        big_ytd = os.path.join(work, "big.ytd")
        run([texmint, "ytd", "pack", folder48, "-o", big_ytd])
        with open(big_ytd, "rb") as f:
            graphics = struct.unpack_from("<I", f.read(16), 12)[0]

        forty_bytes = b"".join(open(p, "rb").read() for p in sorted(glob.glob(os.path.join(folder40, "*.dds"))))
        packed = os.path.join(work, "packed.ytd")
        run([texmint, "ytd", "pack", folder40, "-o", packed])
        pack_body = zlib.decompress(body_of(packed), -15)
        bodies = [body_of(s) for s in samples]
        big_body = body_of(big_ytd)
        print(f"corpus: {len(samples)} samples ({sum(map(len, bodies)) / 2**20:.1f} MiB compressed), "
              f"40 DDS files ({len(forty_bytes) / 2**20:.1f} MiB; {len(pack_body) / 2**20:.1f} MiB of pages), a dictionary of "
              f"{len(zlib.decompress(big_body, -15)) / 2**20:.0f} MiB")

        list_ours, list_ref, pack_ours, pack_ref, fit_ours, fit_ref = [], [], [], [], [], []
        for r in range(args.rounds):
            list_ours.append(timed(lambda: run([texmint, "ytd", "list", *samples])))
            list_ref.append(timed(lambda: inflate_all(bodies)))
            out = os.path.join(work, f"packed{r}.ytd")
            pack_ours.append(timed(lambda: run([texmint, "ytd", "pack", folder40, "-o", out])))
            pack_ref.append(timed(lambda: deflate6(pack_body)))
            fitted = os.path.join(work, f"fitted{r}")
            fit_ours.append(timed(lambda: run([texmint, "ytd", "fit", big_ytd, "-o", fitted])))
            fit_ref.append(timed(lambda: deflate6(zlib.decompress(big_body, -15))))

        # Size: our file against the header plus zlib level 6 over the same body.
        ours_size = os.path.getsize(packed)
        zlib_size = HEADER + len(deflate6(pack_body))
        ok = [
            report("list, all samples / zlib inflate of bodies", list_ours, list_ref, 1.0),
            report("pack, 40 DDS files / zlib deflate 6", pack_ours, pack_ref, 0.6),
            report("fit, 48 MiB dictionary / inflate + deflate 6", fit_ours, fit_ref, 1.5),
        ]
        size_ok = ours_size <= zlib_size
        print(f"{'pack file size / zlib level 6':<44} {ours_size / zlib_size:5.3f}x  "
              f"({ours_size} bytes against {zlib_size})  goal <= 1.0x: {'met' if size_ok else 'not met'}")
        print(f"(dictionary for fit: {graphics:#x} graphics flags; {args.rounds} interleaved rounds)")
        return 0 if all(ok) and size_ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
