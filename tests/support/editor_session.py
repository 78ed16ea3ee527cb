"""Support for the editor window tests of every format.

A test runs a format's editor test host (tests/clap/clap_gui_host.cpp is
the first) inside a virtual X server with Mesa's software OpenGL, looks at
screenshots and moves the mouse through XTest, as a person would:

    with VirtualScreen() as screen:
        host = HostProgram([...host command...], screen.env)
        width, height = host.opened          # the editor's size
        layout = EditorLayout(tool, width, height, "stereo")
        settle = host.settler(screen)
        settle()
        before = screen.shot()
        screen.drag(*layout.centre(1), dy=-40, between=settle)
        host.command("until ends 1")
        events = host.command("events")

Nothing waits for a fixed time: input is followed by a wait for a state
(the X server has delivered it and the editor has handled it and drawn
since, a size, a number of gestures, a value), with a generous timeout
that only fails the test, so a loaded machine changes no outcome.

The host protocol: one command a line on stdin, the answer's lines on
stdout ending with "ok" or "fail WHY"; the host opens the editor at the
screen's top left and first answers "open WIDTH HEIGHT". Commands every
host understands: run MS, until COND [within MS] (COND: settled, size W H,
ends N, value ID V, keys N), set ID VALUE, state ID=V,..., events,
value ID, size, scale S, resize W H, cycle N, second, drop-parent,
compare, quit.

Needs Xvfb, xdotool, xwininfo and ImageMagick (scripts/install-deps.sh
installs them).
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time


class TestFailure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise TestFailure(what)


class Image:
    """An RGB screenshot, top row first."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @staticmethod
    def from_ppm(data):
        # P6 header: magic, width, height, maximum, then one blank.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        check(fields[0] == b"P6" and int(fields[3]) == 255, "a screenshot in 8-bit PPM")
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, data[at + 1:at + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (int(y) * self.width + int(x)) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, rect):
        """The pixels of (x0, y0, x1, y1), clipped to the image."""
        x0, y0 = max(0, int(rect[0])), max(0, int(rect[1]))
        x1, y1 = min(self.width, int(rect[2])), min(self.height, int(rect[3]))
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]

    def colours(self, rect):
        return len(set(self.region(rect)))

    def changed(self, other, rect, tolerance=24):
        """The share of the region's pixels that differ between two shots."""
        a, b = self.region(rect), other.region(rect)
        check(a and len(a) == len(b), "regions of the same size")
        moved = sum(1 for p, q in zip(a, b) if max(abs(p[i] - q[i]) for i in range(3)) > tolerance)
        return moved / len(a)

    def crop(self, rect):
        x0, y0, x1, y1 = (int(v) for v in rect)
        rows = b"".join(self.pixels[(y * self.width + x0) * 3:(y * self.width + x1) * 3] for y in range(y0, y1))
        return Image(x1 - x0, y1 - y0, rows)

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.pixels

    def save_png(self, path, rect=None):
        part = self.crop(rect or (0, 0, self.width, self.height))
        subprocess.run(["convert", "ppm:-", "-strip", "png:" + path], input=part.ppm(), check=True)


class VirtualScreen:
    """Xvfb on a free display, with GLX through Mesa's software renderer."""

    def __init__(self, width=1280, height=800):
        self.size = (width, height)

    def __enter__(self):
        self.auth = tempfile.NamedTemporaryFile(prefix="velmora-xauth-", delete=False)
        self.auth.close()
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size,
             "+extension", "GLX", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), "Xvfb started")
        self.display = ":" + number.strip().decode()
        self.env = dict(os.environ, DISPLAY=self.display, LIBGL_ALWAYS_SOFTWARE="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait(timeout=30)
        os.unlink(self.auth.name)

    # Where Wine's editors are: Wine draws a child window's OpenGL into an
    # X window of its own, kept off the screen under a 1 x 1 parent at
    # (-1, -1), and does not show it in the parent here. A test of a
    # Windows host lists the origins of its editors (in the order opened),
    # and shot() puts those windows' pictures there.
    wine_origins = None

    def capture(self, window="root"):
        data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return Image.from_ppm(data)

    def wine_gl_windows(self):
        """Wine's off-screen OpenGL windows, oldest first."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, check=True, stdout=subprocess.PIPE,
                              text=True).stdout.splitlines()
        found, hidden_parent_depth = [], None
        for line in tree:
            depth = len(line) - len(line.lstrip())
            words = line.split()
            if not words or not words[0].startswith("0x"):
                continue
            if hidden_parent_depth is not None and depth <= hidden_parent_depth:
                hidden_parent_depth = None
            if "1x1+-1+-1" in line:
                hidden_parent_depth = depth
            elif hidden_parent_depth is not None and depth > hidden_parent_depth:
                found.append(int(words[0], 16))
        return sorted(found)

    def shot(self):
        image = self.capture()
        if self.wine_origins is not None:
            pixels = bytearray(image.pixels)
            for window, (x0, y0) in zip(self.wine_gl_windows(), self.wine_origins):
                part = self.capture(hex(window))
                for y in range(min(part.height, image.height - y0)):
                    width = min(part.width, image.width - x0)
                    at = ((y0 + y) * image.width + x0) * 3
                    pixels[at:at + width * 3] = part.pixels[y * part.width * 3:(y * part.width + width) * 3]
            image = Image(image.width, image.height, bytes(pixels))
        return image

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True)

    def move(self, x, y):
        self.xdotool("mousemove", int(x), int(y))

    def sync(self):
        """A round trip to the X server: what xdotool sent before is delivered."""
        subprocess.run(["xdotool", "getmouselocation"], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def drag(self, x, y, dx=0, dy=0, steps=8, shift=False, between=None):
        """Press at (x, y), move by (dx, dy) in steps, release; Shift held if
        asked. between() runs after the press and every step (a wait until
        the editor has handled them), so each step gets frames of its own."""
        between = between or (lambda: None)
        self.move(x, y)
        if shift:
            self.xdotool("keydown", "shift")
        self.xdotool("mousedown", 1)
        between()
        for i in range(1, steps + 1):
            self.move(x + dx * i / steps, y + dy * i / steps)
            between()
        self.xdotool("mouseup", 1)
        if shift:
            self.xdotool("keyup", "shift")
        between()

    def click(self, x, y, times=1):
        self.move(x, y)
        self.xdotool("click", "--repeat", times, "--delay", 60, 1)

    def wheel(self, x, y, notches, between=None):
        """Turns the wheel up (notches > 0) or down, between() after each notch."""
        self.move(x, y)
        for _ in range(abs(notches)):
            self.xdotool("click", 4 if notches > 0 else 5)
            if between:
                between()

    def type(self, text):
        # "--": a text may begin with "-" ("-6 dB").
        self.xdotool("type", "--delay", 40, "--", text)

    def key(self, *names):
        self.xdotool("key", *names)

    def windows_of_class(self, name):
        found = subprocess.run(["xdotool", "search", "--class", name], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return found.stdout.split()


class HostProgram:
    """A format's editor test host, spoken to line by line."""

    def __init__(self, command, env, timeout=120, first_timeout=300):
        """first_timeout covers a first start that sets things up (a new
        Wine prefix takes a minute or more)."""
        self.timeout = first_timeout
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, bufsize=0)
        self.pending = b""
        opened = self.answer()
        self.timeout = timeout
        size = [line for line in opened if line.startswith("open ")]
        check(size, "the host opened the editor: %s" % opened)
        self.opened = tuple(int(v) for v in size[0].split()[1:3])

    def send(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def answer(self):
        """The lines of one answer, without its closing "ok"; raises on "fail"."""
        lines, deadline = [], time.monotonic() + self.timeout
        while True:
            while b"\n" not in self.pending:
                left = deadline - time.monotonic()
                check(left > 0, "the host answered in time (so far %s)" % lines)
                ready, _, _ = select.select([self.process.stdout], [], [], left)
                chunk = os.read(self.process.stdout.fileno(), 65536) if ready else b""
                check(chunk or not ready, "the host is still running (it said %s)" % lines)
                self.pending += chunk
            line, self.pending = self.pending.split(b"\n", 1)
            line = line.decode(errors="replace").strip()
            if line == "ok":
                return lines
            check(not line.startswith("fail"), "host: %s (after %s)" % (line, lines))
            lines.append(line)

    def command(self, line):
        self.send(line)
        return self.answer()

    def while_running(self, ms, act):
        """Turns the host's loop for ms milliseconds while act() gives input."""
        self.send("run %d" % ms)
        act()
        return self.answer()

    def while_until(self, condition, act):
        """Turns the host's loop until condition holds while act() gives input
        (for input whose timing matters to the editor, a double-click)."""
        self.send("until %s" % condition)
        act()
        return self.answer()

    def settler(self, screen):
        """settle(): waits until the X server has delivered all input sent so
        far and the editor has handled it and drawn since."""
        def settle():
            screen.sync()
            self.command("until settled")
        return settle

    def close(self):
        if self.process.poll() is None:
            try:
                self.command("quit")
            except TestFailure:
                pass
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise TestFailure("the host ended after quit")
        rest = self.pending + self.process.stdout.read()
        return code, rest.decode(errors="replace")


def wait_for(settle, condition, what, rounds=200):
    """Settles until condition() holds (a window system that shows a window
    late); fails after many rounds."""
    for _ in range(rounds):
        settle()
        if condition():
            return
    raise TestFailure(what() if callable(what) else what)


class EditorLayout:
    """Where the editor of a size puts things (from the editor_layout tool)."""

    def __init__(self, tool, width, height, layout, origin=(0, 0)):
        out = subprocess.run([tool, str(width), str(height), layout], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
        self.controls, self.origin = {}, origin
        for line in out.splitlines():
            words = line.split()
            if words[0] == "control":
                v = [float(w) for w in words[3:7] + words[8:12] + words[13:17]]
                self.controls[int(words[1])] = {"area": self._at(v[0:4]), "dial": self._at(v[4:8]),
                                                "value": self._at(v[8:12])}
            elif words[0] == "curve":
                self.curve = self._at([float(w) for w in words[1:5]])
            elif words[0] == "grip":
                self.grip = self._at([float(w) for w in words[1:5]])
        self.size = (width, height)

    def _at(self, r):
        return (r[0] + self.origin[0], r[1] + self.origin[1], r[2] + self.origin[0], r[3] + self.origin[1])

    def rect(self, control, part="dial"):
        return self.controls[control][part]

    def centre(self, control, part="dial"):
        r = self.rect(control, part)
        return ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)

    def window(self):
        return (self.origin[0], self.origin[1], self.origin[0] + self.size[0], self.origin[1] + self.size[1])


def gestures(lines):
    """The host's event lines as (kind, id, value) tuples."""
    out = []
    for line in lines:
        words = line.split()
        if words[0] == "value":
            out.append(("value", int(words[1]), float(words[2])))
        elif words[0] in ("gesture_begin", "gesture_end"):
            out.append((words[0], int(words[1]), None))
    return out


def one_gesture(events, control):
    """The values of exactly one gesture on control, checked for its shape."""
    check(events and events[0] == ("gesture_begin", control, None), "a gesture begins on %d: %s" % (control, events))
    check(events[-1] == ("gesture_end", control, None), "the gesture on %d ends: %s" % (control, events))
    middle = events[1:-1]
    check(middle and all(e[0] == "value" and e[1] == control for e in middle),
          "only values of %d inside the gesture: %s" % (control, events))
    return [e[2] for e in middle]


def serve_screen(command, screen):
    """Runs COMMAND, a test host that checks an editor itself, and answers
    its requests for the screen; the host's other output passes through.
    A request is one line on the host's stdout, answered on its stdin:

        screen shot PATH X0 Y0 X1 Y1 [OX OY ...]
            the screen's rectangle (X0, Y0)-(X1, Y1) written to PATH as PPM,
            with Wine's off-screen editors put at the origins (OX, OY) given
            in the order they were opened (none for a native host);
        screen xdotool ARG...
            xdotool run with those arguments;
        screen sync
            a round trip to the X server (what was sent before is delivered);

    each answered "ok" or "fail WHY". Returns COMMAND's exit code."""
    process = subprocess.Popen(command, env=screen.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    for raw in process.stdout:
        words = raw.decode(errors="replace").split()
        if words[:1] != ["screen"]:
            sys.stdout.buffer.write(raw)
            sys.stdout.flush()
            continue
        try:
            if words[1:2] == ["shot"] and len(words) >= 7 and len(words) % 2 == 1:
                numbers = [int(w) for w in words[3:]]
                pairs = numbers[4:]
                screen.wine_origins = list(zip(pairs[0::2], pairs[1::2])) if pairs else None
                with open(words[2], "wb") as out:
                    out.write(screen.shot().crop(numbers[:4]).ppm())
            elif words[1:2] == ["xdotool"]:
                screen.xdotool(*words[2:])
            elif words[1:] == ["sync"]:
                screen.sync()
            else:
                raise TestFailure("no such request: %s" % " ".join(words))
            answer = b"ok\n"
        except (TestFailure, ValueError, OSError, subprocess.CalledProcessError) as failure:
            answer = b"fail %s\n" % str(failure).encode()
        try:
            process.stdin.write(answer)
            process.stdin.flush()
        except BrokenPipeError:
            break
    process.stdin.close()
    return process.wait()


def run_for_both_plugins(run_plugin, what, plugins):
    """The main of a CLAP editor test: argv is LAYOUT_TOOL SHOTS_DIR
    HOST_COMMAND..., and run_plugin(screen, host_command, tool, shots,
    plugin, layout_name) runs for each (plugin, layout_name) in one virtual
    screen (under Wine, inside the prefix's server). Returns the exit code."""
    tool, shots, host_command = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(shots, exist_ok=True)
    failed = 0
    wine = os.path.basename(host_command[0]).startswith("wine")
    if wine and shutil.which("wineserver"):
        # The prefix's server must start inside the virtual screen.
        subprocess.run(["wineserver", "-w"], check=False)
    with VirtualScreen() as screen:
        if wine:
            screen.wine_origins = [(0, 0)]
        for plugin, layout_name in plugins:
            try:
                run_plugin(screen, host_command, tool, shots, plugin, layout_name)
                print("%s %s ok" % (layout_name, what))
            except TestFailure as failure:
                print("FAIL %s %s: %s" % (layout_name, what, failure))
                failed += 1
    return 1 if failed else 0


def main(argv):
    """editor_session.py --input TEXT -- COMMAND...: runs COMMAND in a
    virtual screen with TEXT (\\n for new lines) on its stdin; its exit code.
    For checks that run a host under another tool, such as valgrind."""
    check(len(argv) > 3 and argv[1] == "--input" and argv[3] == "--", "usage: --input TEXT -- COMMAND...")
    text = argv[2].replace("\\n", "\n").encode()
    with VirtualScreen() as screen:
        return subprocess.run(argv[4:], input=text, env=screen.env).returncode


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv))
