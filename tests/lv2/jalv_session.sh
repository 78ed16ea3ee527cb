# Sourced by the jalv tests once their tools are there: a scratch folder
# ($work, jalv's output in $work/jalv.log), fail MESSAGE (prints it with
# jalv's output and exits 1), and a JACK dummy server of the test's own,
# under a server name of its own so parallel runs and other JACK users keep
# apart. The server and jalv ($jalv_pid, when set) are stopped on exit.
work=$(mktemp -d)
jack_pid="" jalv_pid=""
cleanup() {
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2> /dev/null
  [ -n "$jack_pid" ] && kill "$jack_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- jalv:" >&2
  cat "$work/jalv.log" >&2 2> /dev/null
  exit 1
}

export JACK_DEFAULT_SERVER="velmora_jalv_$$"
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jack_pid=$!
