#!/usr/bin/env bash
# The plug-in's speed and memory figures, measured through its VST 2.4 entry point with
# polyra-render: bench.sh [BUILD_DIR] (default build; build it first with scripts/build.sh).
#   (a) the default document, 8 held notes, 48 kHz, 512-sample blocks: CPU time over audio time
#   (b) the stress sound (tools/polyra-render/stress.txt), 32 held notes: CPU time over audio time
#   (c) the time to create an instance: first start (empty settings, the factory library
#       unpacked), a later start, and another instance in the same process
#   (d) the resident memory one more instance adds to a host process
#   (e) the longest host block while a preset load rebuilds all 19 waves
#   (f) the open editor, idle (no mouse), 8 notes held and rendered in real time, idle calls
#       every 20 ms: CPU time of the idle-call thread over real time (needs an X display; the
#       script runs the tool under xvfb-run when none is set)
#   (g) the cost of 64- and 32-sample host blocks over 512-sample ones, for (a) and (b): the sizes
#       alternate within each round, and the ratio is the median of the rounds' ratios
# Every run uses a temporary home folder, so the user's settings and presets stay untouched.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
render="$build/tools/polyra-render/polyra-render"
plugin="$build/Polyra2.so"
[ -x "$render" ] && [ -f "$plugin" ] || { echo "bench.sh: build first (scripts/build.sh $build)" >&2; exit 1; }
runs="${POLYRA_BENCH_RUNS:-5}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
run() { HOME="$home" XDG_CONFIG_HOME="$home/.config" "$render" --plugin "$plugin" --no-wav "$@"; }
field() { sed -n "$1" | head -n 1; }

# (c) first, while the home folder is still empty.
first="$(run --no-render | field 's/^instance 1: loaded and created in \([0-9.]*\) ms.*/\1/p')"
later="$(run --no-render | field 's/^instance 1: loaded and created in \([0-9.]*\) ms.*/\1/p')"
more="$(run --no-render --instances 3)"
second="$(echo "$more" | field 's/^instance 2: created in \([0-9.]*\) ms.*/\1/p')"
third="$(echo "$more" | field 's/^instance 3: created in \([0-9.]*\) ms.*/\1/p')"
# (d)
memCreate="$(echo "$more" | field 's/^instance 2: .*resident memory \([-+0-9.]*\) MB (.*/\1/p')"
memRender="$(echo "$more" | field 's/^instance 2: .*(\([-+0-9.]*\) MB after.*/\1/p')"

# (a) and (b): the median of several runs, after a warm-up that builds the wave tables.
a="$(run --held 8 --hold 4 --tail 1 --warmup 0.1 --rate 48000 --block 512 --repeat "$runs")"
aMedian="$(echo "$a" | field 's/^over .* median \([0-9.]*\) %.*/\1/p')"
aBest="$(echo "$a" | field 's/^over .* best \([0-9.]*\) %.*/\1/p')"
b="$(run --settings "$here/tools/polyra-render/stress.txt" --held 32 --hold 4 --tail 1 --warmup 0.1 --rate 48000 --block 512 --repeat "$runs")"
bMedian="$(echo "$b" | field 's/^over .* median \([0-9.]*\) %.*/\1/p')"
bBest="$(echo "$b" | field 's/^over .* best \([0-9.]*\) %.*/\1/p')"
bPeak="$(echo "$b" | field 's/^rendered .* peak \([0-9.]*\).*/\1/p')"
# The stress sound wrote polyphony 32 into the temporary settings; later runs go back to 12.
run --no-render --set Polyphony=12 >/dev/null

# (g) each round renders 512, 64 and 32 in turn, so a load that drifts over the run touches all three.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
blockRatios() {
    local label="$1"; shift
    local round size cost base rows=""
    for round in $(seq "$runs"); do
        for size in 512 64 32; do
            cost="$(run "$@" --hold 4 --tail 1 --warmup 0.1 --rate 48000 --block "$size" --repeat 3 | field 's/^over .* median \([0-9.]*\) %.*/\1/p')"
            [ "$size" = 512 ] && base="$cost"
            rows="$rows$size $cost $(awk -v c="$cost" -v b="$base" 'BEGIN { printf "%.3f", c / b }')"$'\n'
        done
    done
    for size in 512 64 32; do
        printf -v "${label}Cost$size" '%s' "$(echo "$rows" | awk -v s="$size" '$1 == s { print $2 }' | median)"
        printf -v "${label}Ratio$size" '%s' "$(echo "$rows" | awk -v s="$size" '$1 == s { print $3 }' | median)"
    done
}
blockRatios gDefault --held 8
blockRatios gStress --settings "$here/tools/polyra-render/stress.txt" --held 32
run --no-render --set Polyphony=12 >/dev/null

# (e) a chunk with every wave changed, loaded at 1 s into 8 held notes of the default document.
run --no-render --settings "$here/tools/polyra-render/waves-changed.txt" --save-chunk "$home/waves.chunk" >/dev/null
e="$(run --held 8 --hold 3 --warmup 0.1 --load-at 1.0 "$home/waves.chunk")"
eLoad="$(echo "$e" | field 's/^after the load .*: longest block \([0-9.]*\) ms CPU, \([0-9.]*\) ms wall.*/\1 ms CPU, \2 ms wall/p')"

# (f) on the X display, or a virtual one.
xdisplay=(env); [ -n "${DISPLAY:-}" ] || xdisplay=(xvfb-run -a -s "-screen 0 1280x1024x24")
f="$(HOME="$home" XDG_CONFIG_HOME="$home/.config" "${xdisplay[@]}" "$render" --plugin "$plugin" --no-render \
        --held 8 --idle-editor "${POLYRA_BENCH_IDLE_SECONDS:-20}")"
fIdle="$(echo "$f" | field 's/^idle editor CPU: .* idle thread \([0-9.]*\) % (\([0-9.]*\) % in the idle calls).*/\1 % of one core (\2 % in the idle calls)/p')"
fMedian="$(echo "$f" | field 's/^idle thread over \([0-9]*\) windows: median \([0-9.]*\) %.*/median \2 % over \1 windows/p')"
fAudio="$(echo "$f" | field 's/^idle editor CPU: audio thread \([0-9.]*\) %.*/\1/p')"

printf '\n%-64s %s\n' "figure" "measured"
printf '%-64s %s\n' "(a) default document, 8 held notes, 48 kHz, 512 blocks" "$aMedian % of one core (median of $runs; best $aBest %)"
printf '%-64s %s\n' "(b) stress: polyphony 32, 32 notes, 3 x 16 unison, 24 dB x 2" "$bMedian % of one core (median of $runs; best $bBest %; peak $bPeak)"
printf '%-64s %s\n' "(c) instance creation, first start (factory library unpacked)" "$first ms (with loading the library)"
printf '%-64s %s\n' "(c) instance creation, later start" "$later ms (with loading the library)"
printf '%-64s %s\n' "(c) another instance in the same process" "$second ms, then $third ms"
printf '%-64s %s\n' "(d) resident memory of one more instance" "$memCreate MB created, $memRender MB after 1 s of notes"
printf '%-64s %s\n' "(e) longest host block after a preset load rebuilding 19 waves" "$eLoad (budget 10.667 ms)"
printf '%-64s %s\n' "(f) open idle editor, 8 held notes, idle calls every 20 ms" "$fIdle; $fMedian; audio thread $fAudio %"
printf '%-64s %s\n' "(g) default document: 64 / 512 blocks, 32 / 512 blocks" "${gDefaultRatio64}x, ${gDefaultRatio32}x ($gDefaultCost512 %, $gDefaultCost64 %, $gDefaultCost32 %; median of $runs rounds)"
printf '%-64s %s\n' "(g) stress: 64 / 512 blocks, 32 / 512 blocks" "${gStressRatio64}x, ${gStressRatio32}x ($gStressCost512 %, $gStressCost64 %, $gStressCost32 %; median of $runs rounds)"
