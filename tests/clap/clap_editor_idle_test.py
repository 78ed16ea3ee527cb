#!/usr/bin/env python3
"""What an open CLAP editor costs through our CLAP host, in a virtual screen.

clap_editor_idle_test.py idle|rate HOST_COMMAND...
(HOST_COMMAND is clap_gui_host and the .clap, or wine, clap_gui_host64.exe
and the Windows .clap; the plug-in id is added.)

idle: the editor open, no input and no changes, the host's loop asleep
between the timers and window events it was given: after 2 s to settle,
the process uses less than 0.2 % of a core over 10 s (the lowest of up to
three such windows, as other work on the machine can only add to a
figure), and draws no frame.
rate: the host automates Cha/Bus at every block for 5 s: the editor shows
the changes, at most 30 frames a second.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_session import HostProgram, TestFailure, VirtualScreen, check  # noqa: E402

STEREO = "com.larkspire.velmora4"
MODE = 0
IDLE_LIMIT = 0.2    # per cent of one core
FRAME_LIMIT = 30.0  # frames a second
SHOWN_AT_LEAST = 5.0


def idle(host):
    """Percentage of a core and frames shown over one `idle` command."""
    words = host.command("idle 10000")[0].split()
    check(words[0] == "cpu" and words[2] == "frames", "an idle figure: %s" % words)
    return float(words[1]), int(words[3])


def check_idle(host):
    host.command("idle 2000")
    figures = []
    for _ in range(3):
        figures.append(idle(host))
        print("idle: %.3f %% of a core, %d frames in 10 s" % figures[-1])
        if figures[-1][0] < IDLE_LIMIT:
            break
    counted = [frames for _, frames in figures if frames >= 0]
    check(all(frames == 0 for frames in counted), "no frame drawn while nothing changes: %s" % figures)
    lowest = min(cpu for cpu, _ in figures)
    check(lowest < IDLE_LIMIT, "idle below %.1f %% of a core: %s" % (IDLE_LIMIT, figures))


def check_rate(host):
    host.command("idle 1000")
    words = host.command("automate %d 5000" % MODE)[0].split()
    check(words[0] == "frames", "a frame count: %s" % words)
    frames = int(words[1])
    if frames < 0:
        print("frames cannot be counted by this host")
        return
    rate = frames / 5.0
    print("automated: %.1f frames a second" % rate)
    check(rate >= SHOWN_AT_LEAST, "the automation is drawn (%.1f frames a second)" % rate)
    check(rate <= FRAME_LIMIT, "at most %d frames a second, not %.1f" % (FRAME_LIMIT, rate))


def main():
    mode, host_command = sys.argv[1], sys.argv[2:]
    check(mode in ("idle", "rate"), "usage: clap_editor_idle_test.py idle|rate HOST_COMMAND...")
    wine = os.path.basename(host_command[0]).startswith("wine")
    if wine and shutil.which("wineserver"):
        subprocess.run(["wineserver", "-w"], check=False)
    with VirtualScreen() as screen:
        # The pointer far from the editor: hovering is a change.
        screen.move(screen.size[0] - 10, screen.size[1] - 10)
        host = HostProgram(host_command + [STEREO], screen.env)
        try:
            (check_idle if mode == "idle" else check_rate)(host)
        except TestFailure as failure:
            print("FAIL %s: %s" % (mode, failure))
            host.close()
            return 1
        code, rest = host.close()
        check(code == 0, "the host ended well (%d): %s" % (code, rest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
