"""on_virtual_screen.py [--serve-screen] COMMAND...: runs COMMAND on a
virtual X screen of its own (Xvfb on a display the server picks itself, as
the editor tests' support starts it) and exits with COMMAND's exit code.
With --serve-screen, COMMAND may ask for screenshots and xdotool input
(editor_session.serve_screen), as a Windows host under Wine does."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import editor_session  # noqa: E402

serve = sys.argv[1:2] == ["--serve-screen"]
command = sys.argv[2:] if serve else sys.argv[1:]
if not command:
    sys.exit("usage: on_virtual_screen.py [--serve-screen] COMMAND...")
if os.path.basename(command[0]).startswith("wine") and shutil.which("wineserver"):
    # The prefix's Wine server (and its desktop, bound to the display it
    # first saw) must be gone before Wine starts inside this screen: one
    # left from the run before refuses windows here ("no driver").
    subprocess.run(["wineserver", "-w"], check=False)
with editor_session.VirtualScreen() as screen:
    if serve:
        code = editor_session.serve_screen(command, screen)
    else:
        code = subprocess.run(command, env=screen.env).returncode
sys.exit(code if code >= 0 else 128 - code)
