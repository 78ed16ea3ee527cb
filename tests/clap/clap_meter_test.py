#!/usr/bin/env python3
"""The CLAP plug-ins' meters and lit curve through our CLAP host, as a
user sees them.

clap_meter_test.py LAYOUT_TOOL SHOTS_DIR HOST_COMMAND...
(HOST_COMMAND is clap_gui_host and the .clap, or wine, clap_gui_host64.exe
and the Windows .clap.)

For the stereo and the mono plug-in, with the editor open at 200 %: a sine
at -6 dBFS (dry, so in and out alike) reads -6.0 dB +- 0.1 on every bar as
the editor reads it, and the screenshot's bars are lit to that level, to
the pixel; silence brings the bars down to the floor; a sine above full
scale lights the over lamp, which stays lit after the signal is back
below, until it is clicked; on the bus side the lit part of the curve ends
at the input's peak, with the held marker there. Every step waits for the
state it checks. The screenshots land in SHOTS_DIR.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_session import HostProgram, check, run_for_both_plugins  # noqa: E402
from meter_checks import (FLOOR_DB, INPUT_LIT, OUTPUT_LIT, OVER_OFF, OVER_ON, MeterLayout, Readout,  # noqa: E402
                          bar_reads, curve_lit_end, marker_centre, near_colour, shot_until, wait_for)

STEREO, MONO = "com.larkspire.velmora4", "com.larkspire.velmora4.mono"
MODE, SMOOTH, PAN, FADER = 0, 1, 2, 3
SCALE = 2.0


def run_plugin(screen, host_command, tool, shots, plugin, layout_name):
    meters = [0, 1, 2, 3] if layout_name == "stereo" else [0, 2]
    if screen.wine_origins is not None:
        screen.wine_origins = [(0, 0)]
    host = HostProgram(host_command + [plugin], screen.env)
    try:
        host.command("scale %g" % SCALE)
        size = tuple(int(v) for v in host.command("size")[0].split())
        check(size == (1200, 720), "200 %% is 1200 x 720, not %s" % (size,))
        layout = MeterLayout(tool, size[0], size[1], layout_name)
        read = lambda: Readout(host.command("meters")[0])  # noqa: E731
        turn = lambda: host.command("run 50")  # noqa: E731

        # Dry at unity: what enters the shaper and what leaves are the input.
        for control, v in ((MODE, 0.5), (PAN, 0.5), (FADER, 1.0)):
            if control != PAN or layout_name == "stereo":
                host.command("set %d %g" % (control, v))
        first = read()
        check(not first.reading and all(b == FLOOR_DB for b in first.bars), "no levels before any: %s" % first)

        host.command("input sine -6 1000")
        r = wait_for(read, turn, lambda r: r.reading and all(abs(r.bars[m] + 6.0) <= 0.1 for m in meters),
                     "every bar reads -6.0 dB")
        check(all(abs(r.holds[m] + 6.0) <= 0.1 for m in meters), "the held peaks at -6 dB: %s" % r)
        lit = lambda m, shot: bar_reads(shot, layout, m, OUTPUT_LIT if m >= 2 else INPUT_LIT, -6.0)  # noqa: E731
        shot = shot_until(screen, turn, lambda s: all(lit(m, s)[0] for m in meters), "a frame with the bars at -6 dB")
        shot.save_png(os.path.join(shots, "clap_meters_%s.png" % layout_name), (0, 0) + size)
        for m in meters:
            ok, got, want, shown = bar_reads(shot, layout, m, OUTPUT_LIT if m >= 2 else INPUT_LIT, -6.0)
            check(ok, "bar %d lit %d pixels (%.2f dB), for -6 dB %.1f" % (m, got, shown, want))
        check(near_colour(shot.pixel(*lamp_point(layout)), OVER_OFF), "the over lamp dark")

        # Silence: the bars fall to the floor and leave nothing lit.
        host.command("input silence")
        wait_for(read, turn, lambda r: all(r.bars[m] == FLOOR_DB and r.holds[m] == FLOOR_DB for m in meters),
                 "silence brings every bar to the floor", timeout=30.0)
        unlit = lambda s: all(bar_reads(s, layout, m, OUTPUT_LIT if m >= 2 else INPUT_LIT, FLOOR_DB)[1] == 0  # noqa: E731
                              for m in meters)
        shot_until(screen, turn, unlit, "a frame with every bar unlit in silence")

        # Above full scale: the lamp lights and holds until clicked.
        host.command("input sine 3 1000")
        wait_for(read, turn, lambda r: r.over, "an over lights the lamp")
        host.command("input sine -6 1000")
        r = wait_for(read, turn, lambda r: all(abs(r.bars[m] + 6.0) <= 0.1 for m in meters) and
                     all(r.holds[m] < -5.9 for m in meters), "the bars back at -6 dB", timeout=30.0)
        check(r.over, "the lamp held after the over: %s" % r)
        shot = shot_until(screen, turn, lambda s: near_colour(s.pixel(*lamp_point(layout)), OVER_ON) and
                          all(lit(m, s)[0] for m in meters), "the over lamp lit on the screen")
        shot.save_png(os.path.join(shots, "clap_over_%s.png" % layout_name), (0, 0) + size)
        host.while_running(600, lambda: screen.click(*centre(layout.over)))
        r = wait_for(read, turn, lambda r: not r.over, "a click clears the lamp")
        shot_until(screen, turn, lambda s: near_colour(s.pixel(*lamp_point(layout)), OVER_OFF),
                   "the over lamp dark again")

        # The bus side takes the input itself: the lit curve ends at its
        # peak, 10^(-6/20), where the held marker sits.
        host.command("set %d 1" % MODE)
        peak = 10 ** (-6 / 20)
        # The lit part falls between blocks as a bar does: within a bar's
        # 0.1 dB; the held marker exactly at the peak.
        r = wait_for(read, turn, lambda r: r.reach > 0 and abs(20 * math.log10(r.reach / peak)) < 0.1 and
                     abs(r.marker - peak) < 1e-4,
                     "the curve lit to the input's peak")
        want = layout.curve_x(peak)
        # A frame with the curve lit (the earlier frames had it lit on the
        # dry side's straight line, the marker higher).
        shot = shot_until(screen, turn, lambda s: (marker_centre(s, layout, want, 8 * SCALE) or -99) > want - 1.5 and
                          (marker_centre(s, layout, want, 8 * SCALE) or 99) < want + 1.5, "the marker drawn at the peak")
        shot.save_png(os.path.join(shots, "clap_curve_%s.png" % layout_name), (0, 0) + size)
        end = curve_lit_end(shot, layout)
        marker = marker_centre(shot, layout, want, 8 * SCALE)
        check(end is not None and want - 6 * SCALE <= end <= want + 2 * SCALE,
              "the lit curve ends at the peak: x %s, want %.1f" % (end, want))
        check(marker is not None and abs(marker - want) <= 1.5, "the marker at the peak: x %s, want %.1f" % (marker,
                                                                                                         want))
        check(curve_lit_end_left(shot, layout, want), "the curve lit from the negative peak on")
    finally:
        code, rest = host.close()
    check(code == 0, "the host ended well (%d): %s" % (code, rest[-500:]))


def lamp_point(layout):
    """Inside the lamp, clear of its label."""
    return (layout.over[0] + 2 * SCALE, (layout.over[1] + layout.over[3]) / 2)


def centre(rect):
    return ((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)


def curve_lit_end_left(shot, layout, want_right):
    """Lit pixels well left of the centre: the lit part spans -peak..peak."""
    x_mid = layout.curve_x(0.0)
    left = layout.curve_x(-0.4)
    x0, y0, x1, y1 = (int(v) for v in layout.curve)
    return any(near_colour(shot.pixel(int(left), y), (255, 230, 120), 20) for y in range(y0, y1)) and \
        any(near_colour(shot.pixel(int(x_mid), y), (255, 230, 120), 20) for y in range(y0, y1))


def main():
    return run_for_both_plugins(run_plugin, "meters", ((STEREO, "stereo"), (MONO, "mono")))


if __name__ == "__main__":
    sys.exit(main())
