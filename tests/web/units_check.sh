#!/usr/bin/env bash
# The units of the web page, as systemd reads them: tarnwell-web.service
# (websockify), tarnwell-raw.socket and tarnwell-raw@.service. Checks them
# with `systemd-analyze verify` (with man-db and without), prints the exposure figure that
# `systemd-analyze security --offline=yes` gives each service, and fails when
# the door's service rates above 2.0 or websockify's above 1.5. Then stages
# `cmake --install` of the build and finds the page and the units in it.
# Usage: units_check.sh BUILD_DIR INSTALLED_SERVE BUILT_SERVE
# Exits 77 (skipped) without systemd-analyze or websockify.
set -euo pipefail
build=$1 installed_serve=$2 built_serve=$3
units=$build/systemd

command -v systemd-analyze >/dev/null || { echo "skipped: no systemd-analyze"; exit 77; }
websockify=$(sed -n 's|^ExecStart=\([^ ]*\).*|\1|p' "$units/tarnwell-web.service")
[ -x "$websockify" ] || { echo "skipped: no $websockify (Debian: apt-get install websockify)"; exit 77; }

# verify wants every command of ExecStart= to exist: the units, with the
# built tarnwell-serve where the installed one will be.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for unit in tarnwell-web.service tarnwell-raw.socket tarnwell-raw@.service; do
  sed "s|$installed_serve|$built_serve|g" "$units/$unit" >"$work/$unit"
done

# verify runs man for every man: page a unit names: they name none, so that
# it passes with man-db and on a machine without it (a PATH without man).
failed=0
analyze=$(command -v systemd-analyze)
mkdir "$work/no-man"
for way in with without; do
  if [ $way = with ] && ! command -v man >/dev/null; then
    echo "note: man is missing (Debian package man-db): verify tried without it only"
    continue
  fi
  path=$PATH
  [ $way = with ] || path=$work/no-man
  if ! (cd "$work" && PATH=$path "$analyze" verify tarnwell-web.service tarnwell-raw.socket \
          tarnwell-raw@.service); then
    echo "FAILED: systemd-analyze verify finds fault with the units ($way man)"
    failed=1
  else
    echo "ok: systemd-analyze verify, $way man"
  fi
done

# exposure UNIT: the overall exposure level that systemd-analyze gives.
exposure() {
  (cd "$work" && systemd-analyze security --offline=yes --no-pager "$1" 2>/dev/null) |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p'
}
for check in "tarnwell-raw@.service 2.0" "tarnwell-web.service 1.5"; do
  set -- $check
  figure=$(exposure "$1")
  if [ -z "$figure" ]; then
    echo "FAILED: no exposure figure for $1"
    failed=1
  elif awk -v figure="$figure" -v most="$2" 'BEGIN { exit !(figure <= most) }'; then
    echo "ok: exposure of $1: $figure (at most $2)"
  else
    echo "FAILED: exposure of $1: $figure, more than $2"
    failed=1
  fi
done

# Under the prefix: the units beside tarnwell-serve's, the page with xterm.js.
DESTDIR="$work/stage" cmake --install "$build" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
}
prefix=$(dirname "$(dirname "$(find "$work/stage" -path '*/bin/tarnwell-serve' | head -1)")")
for file in lib/systemd/system/tarnwell-web.service lib/systemd/system/tarnwell-raw.socket \
            lib/systemd/system/tarnwell-raw@.service share/tarnwell/web/index.html \
            share/tarnwell/web/settings.conf share/tarnwell/web/tarnwell-web.js \
            share/tarnwell/web/xterm/xterm.js share/tarnwell/web/xterm/addon-webgl.js; do
  if [ -f "$prefix/$file" ]; then
    echo "ok: installed $file"
  else
    echo "FAILED: cmake --install leaves out $file"
    failed=1
  fi
done
exit $failed
