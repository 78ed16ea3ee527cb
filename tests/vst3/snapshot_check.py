"""snapshot_check.py HOST BUNDLE VST2_BINARY SNAPSHOT_DIR OUT_DIR [--write]:
renders the editor's snapshots through the VST 3 test host on a virtual
screen (vst3_host ... --snapshots) into OUT_DIR and compares each with the
committed PNG of the same name in SNAPSHOT_DIR: the same size exactly, and
pixels within a small tolerance for Mesa's differences. With --write it
puts the renders into SNAPSHOT_DIR instead (scripts/vst3-snapshots.sh)."""

import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import editor_session  # noqa: E402

# A pixel differs when a channel is further off than anti-aliasing moves it;
# a snapshot is stale when more than this share of its pixels differ.
CHANNEL_TOLERANCE = 32
DIFFERING_SHARE = 0.005


def png_image(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    return editor_session.Image.from_ppm(ppm)


def differing_pixels(a, b):
    count = 0
    pa, pb = a.pixels, b.pixels
    for i in range(0, len(pa), 3):
        if (abs(pa[i] - pb[i]) > CHANNEL_TOLERANCE or abs(pa[i + 1] - pb[i + 1]) > CHANNEL_TOLERANCE
                or abs(pa[i + 2] - pb[i + 2]) > CHANNEL_TOLERANCE):
            count += 1
    return count


def main(argv):
    if len(argv) not in (6, 7) or (len(argv) == 7 and argv[6] != "--write"):
        sys.exit(__doc__)
    host, bundle, vst2, snapshot_dir, out_dir = argv[1:6]
    write = len(argv) == 7
    os.makedirs(out_dir, exist_ok=True)
    for old in glob.glob(os.path.join(out_dir, "*_snapshot*.p?m")):
        os.remove(old)
    with editor_session.VirtualScreen() as screen:
        if subprocess.run([host, bundle, vst2, out_dir, "--snapshots"], env=screen.env).returncode != 0:
            print("FAIL: the host could not render the editor's snapshots")
            return 1
    renders = sorted(glob.glob(os.path.join(out_dir, "*_snapshot*.ppm")))
    if len(renders) != 2:
        print("FAIL: the host wrote %d snapshots, not 2" % len(renders))
        return 1
    stale = []
    for render in renders:
        name = os.path.basename(render)[:-len(".ppm")] + ".png"
        fresh_png = os.path.join(out_dir, name)
        subprocess.run(["convert", render, "-strip", fresh_png], check=True)
        committed = os.path.join(snapshot_dir, name)
        if write:
            subprocess.run(["convert", render, "-strip", committed], check=True)
            print("wrote " + committed)
            continue
        if not os.path.exists(committed):
            stale.append("%s is missing" % name)
            continue
        with open(render, "rb") as f:
            fresh = editor_session.Image.from_ppm(f.read())
        kept = png_image(committed)
        if (fresh.width, fresh.height) != (kept.width, kept.height):
            stale.append("%s is %d x %d, the editor now %d x %d" % (name, kept.width, kept.height, fresh.width,
                                                                     fresh.height))
            continue
        differing = differing_pixels(fresh, kept)
        share = differing / float(fresh.width * fresh.height)
        print("%s: %d of %d pixels differ" % (name, differing, fresh.width * fresh.height))
        if share > DIFFERING_SHARE:
            stale.append("%s differs from the editor in %.1f %% of its pixels (the render: %s)" %
                         (name, 100.0 * share, fresh_png))
    if write:
        return 0
    if stale:
        for line in stale:
            print("FAIL: " + line)
        print("FAIL: the snapshots in %s are stale: run scripts/vst3-snapshots.sh and commit them" % snapshot_dir)
        return 1
    print("snapshots ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
