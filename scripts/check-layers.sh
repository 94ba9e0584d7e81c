#!/usr/bin/env bash
# Fails on an include that runs upward or sideways between the source folders:
#   core/ -> synth/, presets/, state/ -> controls/ -> editor/ -> plugin/
# A folder may include its own files and those of the folders below it (synth/, presets/ and
# state/ not each other). tests/ and tools/ may include anything.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

allowed_for() {
    case "$1" in
        core) echo "core" ;;
        synth) echo "core synth" ;;
        presets) echo "core presets" ;;
        state) echo "core state" ;;
        controls) echo "core synth presets state controls" ;;
        editor) echo "core synth presets state controls editor" ;;
        plugin) echo "core synth presets state controls editor plugin" ;;
    esac
}

folders="core synth presets state controls editor plugin"
failed=0
for folder in $folders; do
    allowed=" $(allowed_for "$folder") "
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        target="$(sed -E 's/^[^"]*"([^"]+)".*$/\1/' <<<"${rest#*:}")"
        top="${target%%/*}"
        if [ "$top" = "$target" ]; then
            continue # a file beside the includer
        fi
        case " $folders " in
            *" $top "*) ;;
            *) continue ;; # not one of the source folders
        esac
        case "$allowed" in
            *" $top "*) ;;
            *)
                echo "$file:$line: $folder/ must not include $target" >&2
                failed=1
                ;;
        esac
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" --include='*.h' --include='*.cpp' || true)
done

if [ "$failed" != "0" ]; then
    echo "Layer check failed: includes must run downward only." >&2
    exit 1
fi
echo "Layer check passed."
