#!/usr/bin/env bash
# Installs the Debian package in a fresh minimal Debian root as a user
# would (apt install ./THE.deb, recommended packages included), starts the
# program from its menu entry's Exec line under Xvfb, parses a page served
# on loopback and opens the listen window, then removes the package and
# checks that nothing of it is left. Debian 12 (bookworm), then Debian 13
# (trixie), each in a root of its own.
#
#   cmake --build build --target package
#   scripts/fresh_package_test.sh build/varnoke_1.0.0_amd64.deb
#   scripts/fresh_package_test.sh --release trixie build/varnoke_1.0.0_amd64.deb
#
# Needs root and the package registry (scripts/fresh_root.sh); each root is
# removed at the end whatever happened.
set -euo pipefail
source "$(dirname "$0")/fresh_root.sh"
take_release_option "$@"
package=$(realpath "${arguments[0]:?usage: fresh_package_test.sh [--release bookworm|trixie] PACKAGE.deb}")
for release in "${releases[@]}"; do
  (
    make_fresh_root "$release"
    cp "$package" "$root/varnoke.deb"
    run_in_root "$(cat <<'CHECK'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq /varnoke.deb > /dev/null
dpkg-query -L varnoke > /package-files
# What the check itself needs, after the package brought its own.
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool python3 > /dev/null

mkdir -p /srv/echo/sound
cd /srv/echo
printf 'ID3 not really a sound' > sound.mp3
cat > sound/1 <<'PAGE'
<h1 class="s_name"  title="fresh">fresh</h1>
<div class="voice-wp-left fl book_radio" data-url="http://127.0.0.1:8000/sound.mp3">
<span class="hide">00:03</span>
<div class="voice-cover-bg" style="background-image:url(http://127.0.0.1:8000/cover-500);"></div>
</div>
PAGE
python3 -m http.server --bind 127.0.0.1 8000 2> /tmp/served.log &
server=$!
# The root shares the machine's network: a server left behind by a failed
# check would answer the next one's requests.
trap 'kill "$server" 2> /dev/null || true' EXIT

# The package's own menu entry: other packages bring entries of their own.
exec_line=$(sed -n 's/^Exec=//p' $(grep '^/usr/share/applications/.*\.desktop$' /package-files))
echo "starting from the menu entry: $exec_line"
cd /tmp
cat > /tmp/drive.sh <<'DRIVE'
set -euo pipefail
# The first visible window whose name matches $1, within 30 seconds.
wait_for() {
  for _ in $(seq 120); do
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 && return
    sleep 0.25
  done
  echo "no window named $1" >&2
  return 1
}
$EXEC_LINE &
program=$!
main=$(wait_for '^Varnoke - ')
xdotool windowfocus --sync "$main" type --delay 10 'http://127.0.0.1:8000/sound/1'
xdotool key --delay 30 Tab space
# The window drops keys while the parse waits for the page, and the first
# fetch also loads the HTTP layer: go on once the page was served.
for _ in $(seq 120); do grep -q 'GET /sound/1' /tmp/served.log && break; sleep 0.25; done
sleep 2
xdotool key --delay 30 Tab space
wait_for '^正在试听：fresh - ' > /dev/null
for _ in $(seq 40); do grep -q 'GET /sound.mp3' /tmp/served.log && break; sleep 0.25; done
kill "$program"
DRIVE
EXEC_LINE=$exec_line xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash /tmp/drive.sh
kill "$server"
grep -q 'GET /sound/1' /tmp/served.log || { echo "the page was never fetched" >&2; exit 1; }
grep -q 'GET /sound.mp3' /tmp/served.log || { echo "the player never asked for the sound" >&2; exit 1; }
echo "parsed the page and played from the listen window"

apt-get remove -y -qq varnoke > /dev/null
if dpkg-query -W varnoke 2> /dev/null; then
  echo "apt remove left the package's record" >&2
  exit 1
fi
left=$(while read -r path; do if [[ -f $path ]]; then echo "$path"; fi; done < /package-files)
if [[ -n $left ]]; then
  echo "apt remove left: $left" >&2
  exit 1
fi
echo "apt remove left nothing of the package"
CHECK
)"
  )
  echo "fresh $release: the package installs, runs from its menu entry and leaves nothing when removed"
done
