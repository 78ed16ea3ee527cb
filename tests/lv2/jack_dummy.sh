# Sourced by the jalv tests: a JACK dummy server of the test's own, under a
# server name of its own so parallel runs and other JACK users keep apart.
# start_jack_dummy LOG starts it and sets jack_pid; the caller stops it.
start_jack_dummy() {
  export JACK_DEFAULT_SERVER="velmora_jalv_$$"
  jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 > "$1" 2>&1 &
  jack_pid=$!
}
