#!/usr/bin/env bash
# chunk_portability.sh WORK_DIR NAME=VALIDATOR=PLUGIN ...
# Each build saves a chunk of the validator's probe values; every other
# build restores it, must read back the same values and save the same bytes.
set -u
work="$1"; shift
mkdir -p "$work"
names=(); validators=(); plugins=()
for build in "$@"; do
	names+=("${build%%=*}"); rest="${build#*=}"
	# The validator's command may hold '=' itself (qemu's -E VAR=VALUE).
	validators+=("${rest%=*}"); plugins+=("${rest##*=}")
done
status=0; pairs=0
for ((s = 0; s < ${#names[@]}; s++)); do
	file="$work/${names[$s]}.chunk"
	rm -f "$file"
	# shellcheck disable=SC2086 # the validator may be "wine program.exe"
	if ! ${validators[$s]} "${plugins[$s]}" save-chunk "$file"; then
		echo "FAIL: ${names[$s]} cannot save a chunk"; status=1; continue
	fi
	for ((d = 0; d < ${#names[@]}; d++)); do
		[ "$d" -ne "$s" ] || continue
		pairs=$((pairs + 1))
		# shellcheck disable=SC2086
		if ${validators[$d]} "${plugins[$d]}" load-chunk "$file" > "$work/load.log" 2>&1; then
			echo "chunk from ${names[$s]} restored by ${names[$d]}: same values, same bytes"
		else
			echo "FAIL: chunk from ${names[$s]} restored by ${names[$d]}:"; cat "$work/load.log"; status=1
		fi
	done
done
echo "chunk portability: $pairs pairs between ${#names[@]} builds"
exit $status
