# Shared by callgrind_counts.sh and qemu_counts.sh: prints the table of
# instructions per frame of the baseline, the frame pipeline and the engine's
# entry points for every variant at a few modes (block of 512 frames), with
# the signal set-up, measured on its own, subtracted. The caller defines
# count VARIANT PATH MODE, which prints the instruction count of one driver
# run.
frames=65536

echo "| variant | mode | baseline instructions/frame | frame pipeline | engine | baseline/engine | frame pipeline/engine |"
echo "|---|---|---|---|---|---|---|"
for variant in stereo32 stereo64 mono32; do
    setup=$(count "$variant" none 0)
    for mode in 0 0.25 0.75 1; do
        base=$(count "$variant" baseline "$mode")
        frame=$(count "$variant" frame "$mode")
        engine=$(count "$variant" engine "$mode")
        awk -v v="$variant" -v m="$mode" -v b="$base" -v p="$frame" -v e="$engine" -v s="$setup" -v f="$frames" \
            'BEGIN { bb = (b - s) / f; pp = (p - s) / f; ee = (e - s) / f;
                     printf "| %s | %s | %.1f | %.1f | %.1f | %.2fx | %.2fx |\n", v, m, bb, pp, ee, bb / ee, pp / ee }'
    done
done
