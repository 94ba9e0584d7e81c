#!/usr/bin/env bash
# Builds the plug-in and renders the demo phrase through its VST 2.4 entry point to demo.wav.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
scripts/setup.sh
scripts/build.sh build -DBUILD_TESTING=OFF
build/tools/polyra-render/polyra-render --plugin build/Polyra2.so --out demo.wav "$@"
