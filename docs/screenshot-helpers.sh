# Shared by the screenshot scripts, which source it: the program to show,
# the virtual X server they run under, finding a window of the program,
# taking its picture, and starting it on a copy of the samples.
# Each script sets `usage_name` first; the program is its first argument or
# `default_program`.

program="${1:-$default_program}"
if [[ ! -x "$program" ]]; then
  echo "$usage_name: $program is not an executable; build pchdupes-gui first or give its path" >&2
  exit 1
fi
# The script runs itself again inside a virtual X server of the given size.
if [[ -z "${PCHDUPES_SCREENSHOTS_IN_XVFB:-}" ]]; then
  export PCHDUPES_SCREENSHOTS_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${screen_size}x24 -dpi 96" "$0" "$program"
fi
export QT_QPA_PLATFORM=xcb

# The program's window with the given title, waiting for it to map.
window_of() {
  local id=""
  for _ in $(seq 1 100); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  [[ -n "$id" ]] || { echo "$usage_name: no window named '$1'" >&2; exit 1; }
  echo "$id"
}

# Grabs a window's area from the screen: without a window manager there is
# no frame, so this is the client area as a person sees it.
shoot() {
  local id="$1" out="$2"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
  echo "wrote $out (${WIDTH}x${HEIGHT})"
}

# Starts a copy of the program in a scratch folder with a copy of samples/
# typed in as the folder to search, so that the reports go there and the
# paths in the picture are short. Sets `scratch`, `pid` and `main` (the main
# window); both go when the script exits.
start_on_samples() {
  scratch="$(mktemp -d)"
  pid=""
  trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/bin"
  cp "$program" "$scratch/bin/"
  cp -r "$docs/../samples" "$scratch/samples"
  cd "$scratch"
  XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" "$scratch/bin/$(basename "$program")" &
  pid=$!
  main="$(window_of 'Search duplicate patches')"
  xdotool mousemove --window "$main" 300 42 click 1
  xdotool key --window "$main" ctrl+a
  xdotool type --window "$main" --delay 1 "samples"
}
