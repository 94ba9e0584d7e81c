#!/usr/bin/env bash
# Builds and runs every test: the release build, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails when any test fails.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
scripts/setup.sh

jobs="$(nproc)"
scripts/build.sh build
(cd build && xvfb-run -a ctest --output-on-failure --parallel "$jobs")

if [ "${POLYRA_SKIP_SANITIZERS:-0}" != "1" ]; then
    scripts/build.sh build-asan -DPOLYRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd build-asan && xvfb-run -a ctest --output-on-failure --parallel "$jobs" -LE no-sanitizer)
fi
