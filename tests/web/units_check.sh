#!/usr/bin/env bash
# The units of the web page, as systemd reads them: tarnwell-web.service
# (websockify), tarnwell-raw.socket and tarnwell-raw@.service. Checks them
# with `systemd-analyze verify`, prints the exposure figure that
# `systemd-analyze security --offline=yes` gives each service, and fails when
# the door's service rates above 2.0 or websockify's above 1.5.
# Usage: units_check.sh UNIT_DIR INSTALLED_SERVE BUILT_SERVE
# Exits 77 (skipped) without systemd-analyze or websockify.
set -euo pipefail
units=$1 installed_serve=$2 built_serve=$3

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

failed=0
if ! (cd "$work" && systemd-analyze verify --man=no tarnwell-web.service tarnwell-raw.socket \
        tarnwell-raw@.service); then
  echo "FAILED: systemd-analyze verify finds fault with the units"
  failed=1
fi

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
exit $failed
