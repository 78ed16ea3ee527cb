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
host automation and a state load redraw the right controls; the Console
tab shows the console page, where clicks change nothing; keys the
editor does not use reach the host's window; it scales and resizes; and
a second instance's editor, repeated opening and closing and a host window
that goes away leave no stray window. The screenshots land in SHOTS_DIR.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_session import (EditorLayout, HostProgram, TestFailure, check, gestures,  # noqa: E402
                            one_gesture, run_for_both_plugins, wait_for)
from console_checks import ConsolePage, check_console_page  # noqa: E402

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
        settle = host.settler(screen)

        def drawn(image, where):
            try:
                check_drawn(image, where, controls)
                return True
            except TestFailure:
                return False

        def shot_when_drawn(where, what):
            # Wine shows an OpenGL child window some time after it was drawn.
            wait_for(settle, lambda: drawn(screen.shot(), where), what)
            return screen.shot()

        def ends():
            return sum(1 for e in gestures(host.command("events")) if e[0] == "gesture_end")

        first = shot_when_drawn(layout, "the editor is drawn at its place")
        first.save_png(os.path.join(shots, "clap_%s.png" % layout_name), layout.window())
        check_drawn(first, layout, controls)
        seen = 0

        # A drag up on Smooth: one gesture, rising values, the last one kept.
        x, y = layout.centre(SMOOTH)
        ended = ends()
        screen.drag(x, y, dy=-40, between=settle)
        host.command("until ends %d" % (ended + 1))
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
        ended = ends()
        screen.drag(x, y, dy=50, shift=True, between=settle)
        host.command("until ends %d" % (ended + 1))
        new, seen = events_since(host, seen)
        values = one_gesture(new, FADER)
        check(near(values[-1], 1.0 - 50 / 200 * 0.1, 1e-5), "a Shift drag moves Fader a tenth: %s" % values)

        # The wheel: a step per notch; a double-click: the default.
        before = value(host, MODE)
        screen.wheel(*layout.centre(MODE), 3, between=settle)
        host.command("until value %d %.9g" % (MODE, before + 0.03))
        settle()
        new, seen = events_since(host, seen)
        check(new and all(e[1] == MODE for e in new), "wheel events on Cha/Bus only: %s" % new)
        check(near(value(host, MODE), before + 0.03, 1e-5), "three notches up move Cha/Bus by 0.03")
        reset = SMOOTH
        screen.move(*layout.centre(reset))
        settle()
        # The two clicks' timing makes them a double-click: the loop turns
        # while they arrive.
        host.while_until("ends %d" % (ends() + 1), lambda: screen.click(*layout.centre(reset), times=2))
        settle()
        new, seen = events_since(host, seen)
        check(("value", reset, 0.5) in new and near(value(host, reset), 0.5), "a double-click resets Smooth: %s" % new)

        # A typed value, read as the formats read text (the stereo editor
        # a number, the mono one the Fader's words); a word leaves it be.
        typed_text, typed_value = ("0.25", 0.25) if layout_name == "stereo" else ("-6 dB", 10 ** (-6 / 20))
        # The field takes the keyboard when it opens and gives it back to
        # the host's window when Return closes it: both waited for.
        ended = ends()
        screen.click(*layout.centre(FADER, "value"))
        host.command("until typing")
        settle()
        screen.type(typed_text)
        screen.key("Return")
        host.command("until ends %d" % (ended + 1))
        host.command("until not-typing")
        settle()
        new, seen = events_since(host, seen)
        typed = one_gesture(new, FADER)
        check(len(typed) == 1 and near(typed[0], typed_value), "typing %s is one edit: %s" % (typed_text, new))
        screen.click(*layout.centre(FADER, "value"))
        host.command("until typing")
        settle()
        screen.type("loud")
        screen.key("Return")
        host.command("until not-typing")
        settle()
        new, seen = events_since(host, seen)
        check(new == [] and near(value(host, FADER), typed_value), "a word typed changes nothing: %s" % new)

        # Keys the editor does not use go to the host's window.
        keys_before = int(host.command("keys")[0])
        screen.move(*layout.centre(SMOOTH))
        screen.key("space", "a")
        host.command("until keys %d" % (keys_before + 2))

        # Edits while the host does not process come by flush.
        host.command("processing off")
        x, y = layout.centre(SMOOTH)
        ended = ends()
        screen.drag(x, y, dy=20, between=settle)
        host.command("until ends %d" % (ended + 1))
        host.command("processing on")
        settle()
        new, seen = events_since(host, seen)
        check(near(one_gesture(new, SMOOTH)[-1], 0.5 - 20 / 200), "a drag while not processing: %s" % new)

        # A host that neither processes nor flushes (a stopped track): the
        # editor shows the edits as made, and the plug-in reports them;
        # the host gets them, in order, once it flushes or processes.
        host.command("processing off")
        host.command("flushing off")
        settle()
        waiting_before = screen.shot()
        x, y = layout.centre(SMOOTH)
        screen.drag(x, y, dy=-30, between=settle)
        screen.wheel(*layout.centre(FADER), 2, between=settle)
        settle()
        waiting = screen.shot()
        waiting.save_png(os.path.join(shots, "clap_%s_waiting.png" % layout_name), layout.window())
        new, seen = events_since(host, seen)
        check(new == [], "nothing reaches the host before it flushes: %s" % new)
        check(waiting.changed(waiting_before, layout.rect(SMOOTH)) > 0.02, "the waiting Smooth edit is drawn")
        check(waiting.changed(waiting_before, layout.rect(FADER)) > 0.0, "the waiting Fader edit is drawn")
        check(near(value(host, SMOOTH), 0.4 + 30 / 200), "the plug-in reports the waiting Smooth edit")
        check(near(value(host, FADER), typed_value + 0.02, 1e-5), "the plug-in reports the waiting Fader edit")
        ended = ends()
        host.command("flushing on")
        host.command("until ends %d" % (ended + 3))
        settle()
        new, seen = events_since(host, seen)
        smooth = [e for e in new if e[1] == SMOOTH]
        check(near(one_gesture(smooth, SMOOTH)[-1], 0.4 + 30 / 200), "the drag arrives by the flush: %s" % new)
        fader = [e for e in new if e[1] == FADER]
        notches = [one_gesture(fader[i:i + 3], FADER) for i in range(0, len(fader), 3)]
        check(new == smooth + fader and len(notches) == 2 and near(notches[0][0], typed_value + 0.01, 1e-5) and
              near(notches[1][0], typed_value + 0.02, 1e-5), "the wheel's two notches follow, in order: %s" % new)
        flushed = screen.shot()
        for c in (SMOOTH, FADER):
            check(flushed.changed(waiting, layout.rect(c)) == 0, "control %d stays as the editor showed it" % c)

        # A host's change and a state load made while an edit waits win.
        host.command("flushing off")
        screen.drag(x, y, dy=20, between=settle)
        check(near(value(host, SMOOTH), 0.45), "the drag waits")
        host.command("set %d 0.8" % SMOOTH)
        settle()
        check(near(value(host, SMOOTH), 0.8), "the host's change wins over the waiting edit")
        screen.drag(x, y, dy=20, between=settle)
        check(near(value(host, SMOOTH), 0.7), "the next drag waits")
        waiting = screen.shot()
        host.command("state %d=0.3,%d=0.27" % (SMOOTH, FADER))
        settle()
        check(near(value(host, SMOOTH), 0.3), "the state load wins over the waiting edit")
        check(screen.shot().changed(waiting, layout.rect(SMOOTH)) > 0.02, "the editor shows the loaded state")
        host.command("flushing on")
        host.command("processing on")
        settle()
        check(near(value(host, SMOOTH), 0.3), "the superseded edit is not applied later")
        new, seen = events_since(host, seen)
        split = [i for i, e in enumerate(new) if e[0] == "gesture_end"]
        check(len(split) == 2 and near(one_gesture(new[:split[0] + 1], SMOOTH)[-1], 0.45) and
              new[split[0] + 1:] == [("gesture_begin", SMOOTH, None), ("gesture_end", SMOOTH, None)],
              "the first drag reached the host by its flush, of the superseded one only its gesture: %s" % new)

        # The output equals the same values given by a host at the same blocks.
        compared = host.command("compare")
        check(compared and compared[0].startswith("streams equal"), "the streams compare: %s" % compared)

        # The host's changes redraw the right places.
        settle()
        before = screen.shot()
        host.command("set %d 1.0" % MODE)
        settle()
        after = screen.shot()
        check(after.changed(before, layout.rect(MODE)) > 0.05, "automation redraws Cha/Bus")
        check(after.changed(before, layout.curve) > 0.01, "automation redraws the curve")
        check(after.changed(before, layout.rect(SMOOTH)) == 0, "automation leaves Smooth as it was")
        host.command("state %d=0.5,%d=0.3" % (MODE, FADER))
        settle()
        loaded = screen.shot()
        check(loaded.changed(after, layout.rect(FADER)) > 0.02, "a state load redraws Fader")
        check(near(value(host, FADER), 0.3, 1e-6), "the state's Fader")
        compared = host.command("compare")
        check(compared and compared[0].startswith("streams equal"), "the streams compare after automation")

        # The Console page: its tab, what it draws, clicks that change
        # nothing, and the Controls page back.
        def frames_while_quiet():
            # Until the main meters have come to rest and the last input's
            # fast timer has run out: a second without a frame.
            for _ in range(12):
                frames = int(host.command("idle 1000")[0].split()[3])
                if frames <= 0:
                    break
            return None if frames < 0 else frames

        check_console_page(screen, host, ConsolePage(tool, *host.opened, layout_name), settle,
                           lambda shot: drawn(shot, layout),
                           os.path.join(shots, "clap_%s_console.png" % layout_name),
                           frames_while_quiet=frames_while_quiet)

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

            wait_for(settle, redrawn_and_fitting,
                     lambda: "at %d x %d: %s" % (width, height, text_overflow(screen.shot(), sized, controls)))
            shown = screen.shot()
            shown.save_png(os.path.join(shots, "clap_%s_%s.png" % (layout_name, name)), sized.window())
        host.command("resize 600 360")
        settle()

        # Scale 200 %: twice the size, the same layout, sharp text.
        size = host.command("scale 2")[0].split()
        check(size == ["1200", "720"], "200 %% is 1200 x 720, not %s" % size)
        big_layout = EditorLayout(tool, 1200, 720, layout_name)
        big = shot_when_drawn(big_layout, "the editor is drawn at 200 %")
        big.save_png(os.path.join(shots, "clap_%s_200.png" % layout_name), big_layout.window())
        host.command("scale 1")
        # A host's resize keeps the aspect ratio and the limits.
        check(host.command("resize 900 700")[0] == "900 540", "900 x 700 is adjusted to 900 x 540")
        check(host.command("resize 100 100")[0] == "450 270", "the smallest size is 450 x 270")
        host.command("resize 600 360")
        settle()
        # The corner grip asks the host for a size of the editor's shape.
        gx, gy = ((layout.grip[0] + layout.grip[2]) / 2, (layout.grip[1] + layout.grip[3]) / 2)
        screen.drag(gx, gy, dx=150, dy=10, between=settle)
        host.command("until size 750 450 within 20000")
        host.command("resize 600 360")
        settle()

        # Two instances' editors at once, then many openings.
        host.command("second")
        if screen.wine_origins is not None:
            screen.wine_origins = [(0, 0), (620, 0)]
        beside = EditorLayout(tool, 600, 360, layout_name, origin=(620, 0))
        both = shot_when_drawn(beside, "the second editor is drawn beside the first")
        check_drawn(both, layout, controls)
        host.command("cycle 20")
        wait_for(settle, lambda: len(editor_windows(screen)) == 2, "two editors' windows after the cycles")
        # The host's window goes away in the middle of a drag: the gesture ends.
        x, y = layout.centre(SMOOTH)
        screen.move(x, y)
        screen.xdotool("mousedown", 1)
        settle()
        for i in range(1, 6):
            screen.move(x, y - 4 * i)
            settle()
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
    return run_for_both_plugins(run_plugin, "editor", ((STEREO, "stereo"), (MONO, "mono")))


if __name__ == "__main__":
    sys.exit(main())
