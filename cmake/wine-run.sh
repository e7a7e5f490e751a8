#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PROGRAM ARGUMENTS...
# The first program of a Wine session starts the wine server and Wine's
# system processes, which keep its output open while the session lasts:
# ctest and ninja would then take the program for running until every
# other one had ended too. So when no session is running (waiting for the
# server to end does not time out at once), one is started here first,
# apart from the program's output; the lock keeps programs started together
# from racing to start it.
set -e
mkdir -p "$WINEPREFIX"
(
  flock 9
  if timeout 0.1 wineserver -w; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX/.session-lock"
exec wine "$@"
