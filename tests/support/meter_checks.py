"""The editor's meters as a person reads them, for every format's window
test: where the bars, the lamp and the curve are (from editor_layout), how
far a bar is lit in a screenshot, where the lit part of the curve ends, and
the readings the host reports ("meters reading R bars ... holds ... over O
reach X marker X")."""

import math
import subprocess
import time

from editor_session import check

FLOOR_DB = -60.0
# The colours the editor draws them in (editor/meter_drawing.h).
INPUT_LIT, OUTPUT_LIT, HELD = (112, 160, 240), (96, 200, 120), (236, 240, 244)
OVER_ON, OVER_OFF, CURVE_LIT = (240, 56, 48), (74, 40, 40), (255, 230, 120)
CURVE_LIMIT = 2.0


def near_colour(p, c, tolerance=28):
    return max(abs(p[i] - c[i]) for i in range(3)) <= tolerance


class MeterLayout:
    """Bars (0 in L, 1 in R, 2 out L, 3 out R; mono 0 and 2), the lamp and
    the curve of an editor of this size, in screen pixels."""

    def __init__(self, tool, width, height, layout, origin=(0, 0)):
        out = subprocess.run([tool, str(width), str(height), layout], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
        self.bars = {}
        ox, oy = origin
        for line in out.splitlines():
            w = line.split()
            if w[0] == "meter":
                x0, y0, x1, y1 = (float(v) for v in w[2:6])
                self.bars[int(w[1])] = (x0 + ox, y0 + oy, x1 + ox, y1 + oy)
            elif w[0] in ("over", "curve"):
                x0, y0, x1, y1 = (float(v) for v in w[1:5])
                setattr(self, w[0], (x0 + ox, y0 + oy, x1 + ox, y1 + oy))

    def bar_x(self, meter, db):
        x0, _, x1, _ = self.bars[meter]
        t = (min(max(db, FLOOR_DB), 0.0) - FLOOR_DB) / -FLOOR_DB
        return x0 + t * (x1 - x0)

    def curve_x(self, x):
        x0, _, x1, _ = self.curve
        return x0 + (x + CURVE_LIMIT) / (2 * CURVE_LIMIT) * (x1 - x0)


def lit_length(shot, bar, colour):
    """Pixels lit from the bar's left end along its middle row (the held
    peak's tick ends where the level stands, so it counts)."""
    x0, y0, x1, y1 = bar
    y = int((y0 + y1) / 2)
    length = 0
    for x in range(int(math.ceil(x0)), int(x1)):
        p = shot.pixel(x, y)
        if not (near_colour(p, colour) or near_colour(p, HELD)):
            break
        length += 1
    return length


def bar_reads(shot, layout, meter, colour, db):
    """The bar is lit up to where db stands, to the pixel."""
    x0 = int(math.ceil(layout.bars[meter][0]))
    want = layout.bar_x(meter, db) - x0
    got = lit_length(shot, layout.bars[meter], colour)
    width = layout.bars[meter][2] - layout.bars[meter][0]
    shown_db = FLOOR_DB + got / width * -FLOOR_DB if got else FLOOR_DB
    # A pixel either way: where the window system rounds the bar's end.
    return abs(got - want) <= 1.5, got, want, shown_db


def curve_lit_end(shot, layout):
    """The largest x (screen pixels) of the curve's lit colour, or None."""
    x0, y0, x1, y1 = (int(v) for v in layout.curve)
    found = None
    for y in range(y0, y1):
        for x in range(x0, x1):
            if near_colour(shot.pixel(x, y), CURVE_LIT, 20):
                found = x if found is None else max(found, x)
    return found


def marker_centre(shot, layout, x_near, radius):
    """The centre of the held marker's pixels around x_near on the right
    half of the curve."""
    x0, y0, x1, y1 = (int(v) for v in layout.curve)
    xs = [x for y in range(y0, y1) for x in range(max(x0, int(x_near - radius)), min(x1, int(x_near + radius)))
          if near_colour(shot.pixel(x, y), HELD, 16)]
    return sum(xs) / len(xs) + 0.5 if xs else None


class Readout:
    def __init__(self, line):
        w = line.split()
        check(w[0] == "meters", "a meters line: %s" % line)
        self.reading = w[2] == "1"
        self.bars = [float(v) for v in w[4:8]]
        self.holds = [float(v) for v in w[9:13]]
        self.over = w[14] == "1"
        self.reach = float(w[16])
        self.marker = float(w[18])

    def __repr__(self):
        return "bars %s holds %s over %s reach %.4f marker %.4f" % (self.bars, self.holds, self.over, self.reach,
                                                                     self.marker)


def shot_until(screen, turn, condition, what, timeout=20.0):
    """Turns the host's loop until a screenshot satisfies condition(shot)
    (a frame drawn with the state the readout reported); that shot."""
    deadline = time.monotonic() + timeout
    while True:
        shot = screen.shot()
        if condition(shot):
            return shot
        check(time.monotonic() < deadline, what)
        turn()


def wait_for(read, turn, condition, what, timeout=20.0):
    """Turns the host's loop until condition(readout) holds; the last
    readout. read() asks the host for the meters, turn() runs its loop a
    little."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        turn()
        last = read()
        if last is not None and condition(last):
            return last
    check(False, "%s (last %s)" % (what, last))
