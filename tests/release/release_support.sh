# Shared by the release checks (sourced): the expected file lists and the
# comparison of a listing with them.
expected_files_list="$(dirname "${BASH_SOURCE[0]}")/expected_files.txt"

# expected_files <section> [machine]: the section's paths, sorted.
expected_files() {
  awk -v section="[$1]" '/^\[/ { on = ($0 == section); next } on && !/^#/ && NF' "$expected_files_list" |
    sed "s/{machine}/${2:-x86_64}/g" | LC_ALL=C sort
}

# same_files <what> <section> <machine> <listing file>: fails, showing the
# difference, unless the listing (one path a line) is the expected list.
same_files() {
  if ! diff -u <(expected_files "$2" "$3") <(LC_ALL=C sort "$4") >"$4.diff"; then
    echo "FAIL: $1 differs from the [$2] list of expected_files.txt:" >&2
    cat "$4.diff" >&2
    return 1
  fi
  echo "ok: $1 holds the expected files"
}

# in_private_root <scratch> <command> [<arg> ...]: runs the command in a
# private mount namespace where /usr, /etc and /var are overlays whose
# writes land in <scratch> (outside those three), so whatever the command
# installs or removes, the machine is left as it was.
in_private_root() {
  local scratch="$1"
  shift
  unshare --mount --propagation private bash -c '
    set -e
    scratch="$1"; shift
    for dir in usr etc var; do
      mkdir -p "$scratch/overlay/$dir/upper" "$scratch/overlay/$dir/work"
      mount -t overlay overlay \
        -o "lowerdir=/$dir,upperdir=$scratch/overlay/$dir/upper,workdir=$scratch/overlay/$dir/work" "/$dir"
    done
    exec "$@"' in_private_root "$scratch" "$@"
}

# scratch_folder: a new folder outside /usr, /etc and /var, removed on exit.
scratch_folder() {
  scratch="$(mktemp -d /tmp/velmora4-release.XXXXXX)"
  trap 'rm -rf "$scratch"' EXIT
}

# a_test_input <file>: two seconds of a stereo 32-bit float chord at 48 kHz.
a_test_input() {
  sox -n -r 48000 -c 2 -e floating-point -b 32 "$1" synth 2 sine 220 sine 331 remix 1 2 gain -3
}
