"""The editor's Console page in a window test of any format: its tabs
clicked as a user would, what it draws, and that clicks on it change
nothing. Used inside an editor session that already runs
(editor_session.py), so it costs no start of its own.

    page = ConsolePage(tool, width, height, layout_name)
    check_console_page(screen, host, page, settle, controls_drawn, read)

read() (optional) returns the editor's console readout, the text of
Editor::consoleReadout, where the format's test extension gives it.
"""

import subprocess

from editor_session import TestFailure, check, gestures, wait_for

# The editor's background, and the tab in front (editor/console_drawing.h).
BACKGROUND = (22, 25, 29)
TAB_FRONT = (52, 59, 67)


class ConsolePage:
    """Where the tabs and the console's rows are (from editor_layout)."""

    def __init__(self, tool, width, height, layout, origin=(0, 0)):
        out = subprocess.run([tool, str(width), str(height), layout], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
        self.tabs, self.rows, self.dials, self.origin = {}, [], {}, origin
        for line in out.splitlines():
            words = line.split()
            if words[0] == "tab":
                self.tabs[words[1]] = self._at(words[2:6])
            elif words[0] == "row":
                self.rows.append({"area": self._at(words[2:6]), "name": self._at(words[7:11]),
                                  "role": self._at(words[12:16]), "meter": self._at(words[17:21])})
            elif words[0] == "finding":
                self.finding = self._at(words[1:5])
            elif words[0] == "control":
                self.dials[int(words[1])] = self._at(words[8:12])
        self.size = (width, height)

    def _at(self, r):
        r = [float(v) for v in r]
        return (r[0] + self.origin[0], r[1] + self.origin[1], r[2] + self.origin[0], r[3] + self.origin[1])

    @staticmethod
    def centre(r):
        return ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)

    def in_front(self, shot, tab):
        """The tab is drawn as the one in front (its fill, left of its word)."""
        r = self.tabs[tab]
        return shot.pixel(r[0] + 4, (r[1] + r[3]) / 2) == TAB_FRONT


def readout_lines(text):
    return [line.split("\t") for line in text.splitlines() if line]


def check_console_page(screen, host, page, settle, controls_drawn, shots_png=None, read=None, frames_while_quiet=None):
    """From the Controls page: Console in front on a click, its header and
    first row drawn and the knobs gone; a click and a drag on a row's role,
    on the name and where Cha/Bus was change no value and send no gesture;
    Controls back on a click. shots_png: where to save the console's
    picture. frames_while_quiet() (optional) returns the frames the editor
    draws over a while with nothing changing (None where the host cannot
    count them): none on a quiet Console page. The host speaks
    editor_session's protocol (events, value)."""
    values = lambda: [host.command("value %d" % c)[0] for c in (0, 1)]  # noqa: E731
    before_values = values()
    seen = len(gestures(host.command("events")))
    settle()
    check(page.in_front(screen.shot(), "controls") and not page.in_front(screen.shot(), "console"),
          "the Controls page is in front when the editor opens")
    if read:
        check(readout_lines(read())[0] == ["view", "controls"], "the readout says controls: %r" % read())

    screen.click(*page.centre(page.tabs["console"]))
    wait_for(settle, lambda: page.in_front(screen.shot(), "console"), "the Console tab comes to the front")
    shot = screen.shot()
    if shots_png:
        shot.save_png(shots_png, (page.origin[0], page.origin[1], page.origin[0] + page.size[0],
                                  page.origin[1] + page.size[1]))
    check(not page.in_front(shot, "controls"), "the Controls tab is behind")
    check(shot.colours(page.rows[0]["area"]) > 3, "the first row (or the line saying there is none) is drawn")
    check(all(p == BACKGROUND for p in shot.region(page.dials[1])), "the knobs are not drawn on the Console page")
    if frames_while_quiet:
        frames = frames_while_quiet()
        check(frames is None or frames == 0, "a quiet Console page draws nothing (%s frames)" % frames)
    rows = None
    if read:
        lines = readout_lines(read())
        check(lines[0] == ["view", "console"], "the readout says console: %r" % lines)
        rows = [line for line in lines if line[0] == "row"]

    for where in (page.rows[0]["role"], page.rows[0]["name"], page.dials[0]):
        x, y = page.centre(where)
        screen.click(x, y)
        settle()
        screen.drag(x, y, dx=40, dy=-30, between=settle)
        screen.wheel(x, y, 2, between=settle)
    settle()
    new = gestures(host.command("events"))[seen:]
    check(new == [], "clicks on the Console page send nothing: %s" % new)
    check(values() == before_values, "clicks on the Console page change no value")
    check(page.in_front(screen.shot(), "console"), "the Console page stays in front")
    if read:
        after = [line for line in readout_lines(read()) if line[0] == "row"]
        check([r[:5] for r in after] == [r[:5] for r in rows], "the rows are as before: %r, %r" % (rows, after))

    screen.click(*page.centre(page.tabs["controls"]))
    wait_for(settle, lambda: page.in_front(screen.shot(), "controls"), "the Controls tab comes back to the front")
    wait_for(settle, lambda: controls_drawn(screen.shot()), "the controls are drawn again")
    if read:
        check(readout_lines(read())[0] == ["view", "controls"], "the readout says controls again")
    return rows


__all__ = ["ConsolePage", "check_console_page", "readout_lines", "TestFailure"]
