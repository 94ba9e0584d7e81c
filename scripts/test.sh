#!/usr/bin/env bash
# Builds and runs every test: the layer check, the release build, then the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the thread tests (label "thread")
# under ThreadSanitizer. Fails when any test fails, and when a build finds no test at all.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
scripts/setup.sh
scripts/check-layers.sh

jobs="${POLYRA_JOBS:-$(nproc)}"
# The tests are switched on whatever an earlier configure (the demo's, for one) cached.
scripts/build.sh build -DBUILD_TESTING=ON
(cd build && xvfb-run -a ctest --output-on-failure --no-tests=error --parallel "$jobs")

if [ "${POLYRA_SKIP_SANITIZERS:-0}" != "1" ]; then
    scripts/build.sh build-asan -DBUILD_TESTING=ON -DPOLYRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd build-asan && xvfb-run -a ctest --output-on-failure --no-tests=error --parallel "$jobs" -LE no-sanitizer)
    # The thread tests: threads against each other, editors opening and closing under load.
    scripts/build.sh build-tsan -DBUILD_TESTING=ON -DPOLYRA_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    (cd build-tsan && xvfb-run -a ctest --output-on-failure --no-tests=error --parallel "$jobs" -L thread)
fi
