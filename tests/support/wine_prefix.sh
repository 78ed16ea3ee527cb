#!/usr/bin/env bash
# wine_prefix.sh start|stop: the build's Wine prefix (WINEPREFIX) for the
# Windows test programs. "start" makes the prefix and keeps one Wine server
# running for it until "stop". Without it each program's own server starts
# and stops with it, and a program started while another's server is going
# away can fail to start ("ShellExecuteEx failed"); a server kept running
# also spares every program the wait for its server to end.
set -eu
case "${1:-}" in
  start)
    wineboot --init >/dev/null 2>&1
    wineserver -w
    # Detached, with nothing of ctest's open, so the test ends at once.
    setsid wineserver -p </dev/null >/dev/null 2>&1 &
    # Wine's services started once, with their output away from ctest.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k || true
    ;;
  *) echo "usage: wine_prefix.sh start|stop" >&2; exit 2 ;;
esac
