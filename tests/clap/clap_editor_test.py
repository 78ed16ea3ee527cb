#!/usr/bin/env python3
"""The CLAP plug-ins' editors through our CLAP host, as a user sees them.

clap_editor_test.py LAYOUT_TOOL SHOTS_DIR HOST_COMMAND...
(HOST_COMMAND is clap_gui_host and the .clap, or wine, clap_gui_host64.exe
and the Windows .clap.)

For the stereo and the mono plug-in: the editor opens at its size and
draws its controls where they belong; a drag, a fine drag with Shift, the
wheel, a double-click and a typed value (a number or the control's words)
reach the host as one gesture
each, with the values the plug-in then has, and the output stream equals a
fresh instance's that the host gave the same values at the same blocks;
host automation and a state load redraw the right controls; keys the
editor does not use reach the host's window; it scales and resizes; and
a second instance's editor, repeated opening and closing and a host window
that goes away leave no stray window. The screenshots land in SHOTS_DIR.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_session import (EditorLayout, HostProgram, TestFailure, VirtualScreen, check, gestures,  # noqa: E402
                            one_gesture)

STEREO, MONO = "com.larkspire.velmora4", "com.larkspire.velmora4.mono"
MODE, SMOOTH, PAN, FADER = 0, 1, 2, 3
WINDOW_CLASS = "larkspire.Velmora4.clap"
# The editor's background, where nothing is drawn.
BACKGROUND = (22, 25, 29)


def events_since(host, seen):
    all_events = gestures(host.lines("events")) if hasattr(host, "lines") else gestures(host.command("events"))
    return all_events[seen:], len(all_events)


def value(host, control):
    return float(host.command("value %d" % control)[0])


def near(a, b, tolerance=1e-6):
    return abs(a - b) <= tolerance


def check_drawn(shot, layout, controls):
    """The window: its corner is background, and it is not blank: text,
    the curve and every control's dial in many colours."""
    check(shot.pixel(layout.window()[0] + 2, layout.window()[3] - 3) == BACKGROUND, "the background at the corner")
    check(shot.colours(layout.window()) > 200, "the editor is drawn, not blank")
    check(shot.colours(layout.curve) > 20, "the transfer curve is drawn")
    for c in controls:
        dial = shot.region(layout.rect(c))
        drawn = sum(1 for p in dial if p != BACKGROUND) / len(dial)
        check(drawn > 0.3 and shot.colours(layout.rect(c)) >= 3, "control %d is drawn (%.2f)" % (c, drawn))


def wait_for(host, condition, what, timeout=60):
    """Turns the host's loop until condition() holds (a state, not a time:
    the deadline only ends a test that would hang)."""
    deadline = time.monotonic() + timeout
    while not condition():
        check(time.monotonic() < deadline, what() if callable(what) else what)
        host.command("run 50")


def text_overflow(shot, layout, controls):
    """What keeps a value box from holding its text (no text drawn in it,
    or text in the background just beside it); None when each holds its."""
    for c in controls:
        x0, y0, x1, y1 = layout.rect(c, "value")
        if sum(1 for p in shot.region((x0 + 2, y0 + 2, x1 - 2, y1 - 2)) if p[0] > 150) < 10:
            return "no text in the box of control %d" % c
        for strip in ((x0 - 4, y0, x0 - 1, y1), (x1 + 1, y0, x1 + 4, y1)):
            if any(p != BACKGROUND for p in shot.region(strip)):
                return "the text of control %d runs out of its box" % c
    return None


def editor_windows(screen):
    """The editors' windows on the screen: ours by their class, Wine's by
    its off-screen OpenGL windows."""
    if screen.wine_origins is not None:
        return screen.wine_gl_windows()
    return screen.windows_of_class(WINDOW_CLASS)


def run_plugin(screen, host_command, tool, shots, plugin, layout_name):
    controls = [MODE, SMOOTH, PAN, FADER] if layout_name == "stereo" else [MODE, SMOOTH, FADER]
    if screen.wine_origins is not None:
        screen.wine_origins = [(0, 0)]
    host = HostProgram(host_command + [plugin], screen.env)
    try:
        check(host.opened == (600, 360), "the default size 600 x 360, not %s" % (host.opened,))
        layout = EditorLayout(tool, *host.opened, layout_name)
        host.command("run 400")
        first = screen.shot()
        first.save_png(os.path.join(shots, "clap_%s.png" % layout_name), layout.window())
        check_drawn(first, layout, controls)
        seen = 0

        # A drag up on Smooth: one gesture, rising values, the last one kept.
        x, y = layout.centre(SMOOTH)
        host.while_running(900, lambda: screen.drag(x, y, dy=-40))
        host.command("run 200")
        new, seen = events_since(host, seen)
        values = one_gesture(new, SMOOTH)
        check(values == sorted(values) and len(values) >= 2, "Smooth rises while dragged: %s" % values)
        check(near(values[-1], 0.5 + 40 / 200), "40 pixels up move Smooth by 0.2: %s" % values)
        check(near(value(host, SMOOTH), values[-1]), "the plug-in keeps the dragged value")
        dragged = screen.shot()
        check(dragged.changed(first, layout.rect(SMOOTH)) > 0.02, "the Smooth knob redrawn after the drag")
        check(dragged.changed(first, layout.rect(FADER)) == 0, "the Fader knob untouched by the drag")

        # Shift: a tenth as far.
        x, y = layout.centre(FADER)
        host.while_running(900, lambda: screen.drag(x, y, dy=50, shift=True))
        host.command("run 200")
        new, seen = events_since(host, seen)
        values = one_gesture(new, FADER)
        check(near(values[-1], 1.0 - 50 / 200 * 0.1, 1e-5), "a Shift drag moves Fader a tenth: %s" % values)

        # The wheel: a step per notch; a double-click: the default.
        before = value(host, MODE)
        host.while_running(600, lambda: screen.wheel(*layout.centre(MODE), 3))
        host.command("run 200")
        new, seen = events_since(host, seen)
        check(new and all(e[1] == MODE for e in new), "wheel events on Cha/Bus only: %s" % new)
        check(near(value(host, MODE), before + 0.03, 1e-5), "three notches up move Cha/Bus by 0.03")
        reset = SMOOTH
        host.while_running(600, lambda: screen.click(*layout.centre(reset), times=2))
        host.command("run 200")
        new, seen = events_since(host, seen)
        check(("value", reset, 0.5) in new and near(value(host, reset), 0.5), "a double-click resets Smooth: %s" % new)

        # A typed value, read as the formats read text (the stereo editor
        # a number, the mono one the Fader's words); a word leaves it be.
        typed_text, typed_value = ("0.25", 0.25) if layout_name == "stereo" else ("-6 dB", 10 ** (-6 / 20))
        host.while_running(900, lambda: (screen.click(*layout.centre(FADER, "value")), time.sleep(0.2),
                                         screen.type(typed_text), screen.key("Return")))
        wait_for(host, lambda: near(value(host, FADER), typed_value),
                 lambda: "typing %s sets Fader to %s, not %s" % (typed_text, typed_value, value(host, FADER)))
        new, seen = events_since(host, seen)
        typed = one_gesture(new, FADER)
        check(len(typed) == 1 and near(typed[0], typed_value), "typing %s is one edit: %s" % (typed_text, new))
        host.while_running(900, lambda: (screen.click(*layout.centre(FADER, "value")), time.sleep(0.2),
                                         screen.type("loud"), screen.key("Return")))
        host.command("run 200")
        new, seen = events_since(host, seen)
        check(new == [] and near(value(host, FADER), typed_value), "a word typed changes nothing: %s" % new)

        # Keys the editor does not use go to the host's window.
        keys_before = int(host.command("keys")[0])
        host.while_running(400, lambda: (screen.move(*layout.centre(SMOOTH)), screen.key("space", "a")))
        check(int(host.command("keys")[0]) >= keys_before + 2, "the host's window got the keys")

        # Edits while the host does not process come by flush.
        host.command("processing off")
        x, y = layout.centre(SMOOTH)
        host.while_running(900, lambda: screen.drag(x, y, dy=20))
        host.command("run 200")
        host.command("processing on")
        host.command("run 100")
        new, seen = events_since(host, seen)
        check(near(one_gesture(new, SMOOTH)[-1], 0.5 - 20 / 200), "a drag while not processing: %s" % new)

        # The output equals the same values given by a host at the same blocks.
        compared = host.command("compare")
        check(compared and compared[0].startswith("streams equal"), "the streams compare: %s" % compared)

        # The host's changes redraw the right places.
        host.command("run 200")
        before = screen.shot()
        host.command("set %d 1.0" % MODE)
        host.command("run 300")
        after = screen.shot()
        check(after.changed(before, layout.rect(MODE)) > 0.05, "automation redraws Cha/Bus")
        check(after.changed(before, layout.curve) > 0.01, "automation redraws the curve")
        check(after.changed(before, layout.rect(SMOOTH)) == 0, "automation leaves Smooth as it was")
        host.command("state %d=0.5,%d=0.3" % (MODE, FADER))
        host.command("run 300")
        loaded = screen.shot()
        check(loaded.changed(after, layout.rect(FADER)) > 0.02, "a state load redraws Fader")
        check(near(value(host, FADER), 0.3, 1e-6), "the state's Fader")
        compared = host.command("compare")
        check(compared and compared[0].startswith("streams equal"), "the streams compare after automation")

        # The widest texts stay inside their boxes, at 100 % and at the
        # smallest size.
        widest = {MODE: 0.001, SMOOTH: 0.999, PAN: 0.001, FADER: 1e-6}
        shown = screen.shot()
        for c in controls:
            host.command("set %d %r" % (c, widest[c]))
        for width, height, name in ((600, 360, "texts"), (450, 270, "texts_small")):
            check(host.command("resize %d %d" % (width, height))[0] == "%d %d" % (width, height),
                  "the editor takes %d x %d" % (width, height))
            sized = EditorLayout(tool, width, height, layout_name)
            before = shown

            def redrawn_and_fitting():
                shot = screen.shot()
                return shot.changed(before, sized.rect(MODE, "value")) > 0.02 and \
                    text_overflow(shot, sized, controls) is None

            wait_for(host, redrawn_and_fitting,
                     lambda: "at %d x %d: %s" % (width, height, text_overflow(screen.shot(), sized, controls)))
            shown = screen.shot()
            shown.save_png(os.path.join(shots, "clap_%s_%s.png" % (layout_name, name)), sized.window())
        host.command("resize 600 360")
        host.command("run 200")

        # Scale 200 %: twice the size, the same layout, sharp text.
        size = host.command("scale 2")[0].split()
        check(size == ["1200", "720"], "200 %% is 1200 x 720, not %s" % size)
        host.command("run 400")
        big = screen.shot()
        big_layout = EditorLayout(tool, 1200, 720, layout_name)
        check_drawn(big, big_layout, controls)
        big.save_png(os.path.join(shots, "clap_%s_200.png" % layout_name), big_layout.window())
        host.command("scale 1")
        # A host's resize keeps the aspect ratio and the limits.
        check(host.command("resize 900 700")[0] == "900 540", "900 x 700 is adjusted to 900 x 540")
        check(host.command("resize 100 100")[0] == "450 270", "the smallest size is 450 x 270")
        host.command("resize 600 360")
        # The corner grip asks the host for a size of the editor's shape.
        gx, gy = ((layout.grip[0] + layout.grip[2]) / 2, (layout.grip[1] + layout.grip[3]) / 2)
        host.while_running(800, lambda: screen.drag(gx, gy, dx=150, dy=10))
        host.command("run 200")
        check(host.command("size")[0] == "750 450", "the grip dragged 150 pixels right: 750 x 450, not %s"
              % host.command("size"))
        host.command("resize 600 360")
        host.command("run 200")

        # Two instances' editors at once, then many openings.
        host.command("second")
        if screen.wine_origins is not None:
            screen.wine_origins = [(0, 0), (620, 0)]
        host.command("run 400")
        both = screen.shot()
        beside = EditorLayout(tool, 600, 360, layout_name, origin=(620, 0))
        check_drawn(both, beside, controls)
        check_drawn(both, layout, controls)
        host.command("cycle 20")
        host.command("run 300")
        check(len(editor_windows(screen)) == 2, "two editors' windows after the cycles")
        # The host's window goes away in the middle of a drag: the gesture ends.
        x, y = layout.centre(SMOOTH)
        screen.move(x, y)
        screen.xdotool("mousedown", 1)
        host.while_running(400, lambda: [screen.move(x, y - 4 * i) for i in range(1, 6)])
        host.command("drop-parent")
        screen.xdotool("mouseup", 1)
        new, seen = events_since(host, seen)
        begins = [e for e in new if e[0] == "gesture_begin"]
        check(len(begins) == 1 and new[-1] == ("gesture_end", SMOOTH, None),
              "the drag's gesture ends when the window goes: %s" % new)
        check(len(editor_windows(screen)) <= 1, "no stray window after the host's window went")
    finally:
        code, rest = host.close()
    check(code == 0, "the host ended well (%d): %s" % (code, rest))
    check(not editor_windows(screen), "no editor window left")


def main():
    tool, shots, host_command = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(shots, exist_ok=True)
    failed = 0
    wine = os.path.basename(host_command[0]).startswith("wine")
    if wine:
        # Wine's server of the prefix must start inside the virtual screen.
        if shutil.which("wineserver"):
            subprocess.run(["wineserver", "-w"], check=False)
    with VirtualScreen() as screen:
        if wine:
            screen.wine_origins = [(0, 0)]
        for plugin, layout_name in ((STEREO, "stereo"), (MONO, "mono")):
            try:
                run_plugin(screen, host_command, tool, shots, plugin, layout_name)
                print("%s editor ok" % layout_name)
            except TestFailure as failure:
                print("FAIL %s editor: %s" % (layout_name, failure))
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
