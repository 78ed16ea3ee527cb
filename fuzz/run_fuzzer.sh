#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SECONDS WORK_DIR SEED_DIR
# Runs a libFuzzer target for a bounded time from the seed corpus; new inputs
# go to WORK_DIR/corpus, a crashing input to WORK_DIR. Prints how many
# inputs were run. Exit code: the fuzzer's (0 when it found nothing).
set -u
fuzzer="$1"; seconds="$2"; work="$3"; seeds="$4"
[ -x "$fuzzer" ] || { echo "run_fuzzer.sh: $fuzzer not built" >&2; exit 2; }
mkdir -p "$work/corpus"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 -artifact_prefix="$work/" \
	"$work/corpus" "$seeds" > "$work/fuzz.log" 2>&1
rc=$?
grep -E '^(INFO: seed corpus|stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+(INITED|DONE))' "$work/fuzz.log"
if [ $rc -ne 0 ]; then
	echo "---- the fuzzer stopped with exit code $rc; the end of its log:"
	tail -n 60 "$work/fuzz.log"
	ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null
fi
exit $rc
