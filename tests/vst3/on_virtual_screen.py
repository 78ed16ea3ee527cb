"""on_virtual_screen.py COMMAND...: runs COMMAND on a virtual X screen of
its own (Xvfb on a display the server picks itself, as the editor tests'
support starts it) and exits with COMMAND's exit code."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import editor_session  # noqa: E402

if len(sys.argv) < 2:
    sys.exit("usage: on_virtual_screen.py COMMAND...")
with editor_session.VirtualScreen() as screen:
    code = subprocess.run(sys.argv[1:], env=screen.env).returncode
sys.exit(code if code >= 0 else 128 - code)
