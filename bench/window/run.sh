#!/usr/bin/env bash
# The window's figures for bench/README.md: the run scene at 720x1280 on
# Mesa's llvmpipe with two threads, beside a window that only clears and
# swaps; the start-up to the menu, the menu and the store; then (with
# --memory SECONDS) the resident memory of a paced autopilot session. Needs a
# Release build (build/release).
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/release/bench/window
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" LP_NUM_THREADS="${LP_NUM_THREADS:-2}" SDL_AUDIODRIVER=dummy
"$bin/vorkan_clear_swap" 720 1280 3000
"$bin/vorkan_window_bench" --frames 1200
"$bin/vorkan_menu_bench" --frames 600
if [ "${1:-}" = "--memory" ]; then "$bin/vorkan_window_bench" --memory "${2:-600}"; fi
