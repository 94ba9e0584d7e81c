#!/usr/bin/env bash
# Where the render time goes: profile.sh default|stress|preset-load [BUILD_DIR] [extra polyra-render options]
# records polyra-render with perf (call graphs) in a temporary home folder and prints the
# functions that take the most time. Needs perf (linux-perf); the report stays in BUILD_DIR/profile.data.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
case="${1:-default}"; shift || true
build="$here/build"
if [ $# -gt 0 ] && [ -d "$1" ]; then build="$1"; shift; fi
render="$build/tools/polyra-render/polyra-render"
[ -x "$render" ] || { echo "profile.sh: build first (scripts/build.sh $build)" >&2; exit 1; }
command -v perf >/dev/null || { echo "profile.sh: perf is not installed" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
run() { HOME="$home" XDG_CONFIG_HOME="$home/.config" "$@"; }
common=(--plugin "$build/Polyra2.so" --no-wav --warmup 0.1 --rate 48000 --block 512)
case "$case" in
    default) options=(--held 8 --hold 8) ;;
    stress) options=(--settings "$here/tools/polyra-render/stress.txt" --held 32 --hold 8) ;;
    preset-load)
        run "$render" "${common[@]}" --no-render --settings "$here/tools/polyra-render/waves-changed.txt" \
            --save-chunk "$home/waves.chunk" >/dev/null
        options=(--held 8 --hold 3 --load-at 1.0 "$home/waves.chunk") ;;
    *) echo "profile.sh: the case is default, stress or preset-load" >&2; exit 2 ;;
esac

run perf record -q -g -o "$build/profile.data" -- "$render" "${common[@]}" "${options[@]}" "$@" | grep -E "processing|longest|after the load"
perf report -i "$build/profile.data" --stdio --no-children --percent-limit 0.5 2>/dev/null | grep -E '^ +[0-9.]+%' | head -n 30
