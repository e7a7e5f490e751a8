#!/bin/sh
# Runs the window tests under Wine on a virtual display of their own (Xvfb),
# in a Wine installation of their own, so that the other tests' Wine session,
# which has no display, is never asked to show a window:
#   run_window_tests.sh PREFIX DPI PROGRAM [ARGUMENTS...]
# DPI is the display's (96 is 100%, 144 150%, 192 200%); the tests read it
# from PCHDUPES_TEST_DPI.
set -e
prefix=$1
export PCHDUPES_TEST_DPI=$2
shift 2
mkdir -p "$prefix"
# Wine's debugger off, as for the other tests: a crash fails the run.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
# The session ends with the display: the Wine server and its system
# processes are stopped, whatever the tests did.
# The screen grows with the DPI, as a monitor set to 150% or 200% has more
# pixels: 1280 x 1024 at 100%. PCHDUPES_TEST_SCREEN (WIDTHxHEIGHT) gives one
# that does not, where a window's first size is too large for it.
width=$((1280 * PCHDUPES_TEST_DPI / 96))
height=$((1024 * PCHDUPES_TEST_DPI / 96))
display=$((100 + PCHDUPES_TEST_DPI))
if [ -n "${PCHDUPES_TEST_SCREEN:-}" ]; then
  width=${PCHDUPES_TEST_SCREEN%x*}
  height=${PCHDUPES_TEST_SCREEN#*x}
  display=$((display + 500))
fi
# Each DPI and screen looks for a free display from a number of its own, so
# that runs started at the same moment do not take the same one.
exec xvfb-run -a -n $display -s "-screen 0 ${width}x${height}x24" sh -c '
  wine wineboot </dev/null >/dev/null 2>&1
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$PCHDUPES_TEST_DPI" /f \
    </dev/null >/dev/null 2>&1
  status=0
  wine "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status' sh "$@"
