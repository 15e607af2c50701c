#!/usr/bin/env bash
# A build whose npm cannot reach its registry still configures, leaves the
# web page out with a note, and keeps the door and the tools. npm is pointed
# at a closed port on 127.0.0.1, with an empty cache of its own.
# Usage: build_without_registry.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v npm >/dev/null || { echo "skipped: no npm, so no registry to be without"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A port that nothing listens on: one just closed by this shell.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if ! npm_config_registry="http://127.0.0.1:$port/" npm_config_cache="$work/npm-cache" \
     npm_config_fetch_retries=0 \
     cmake -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DTARNWELL_BENCHMARKS=OFF \
       >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAILED: the build does not configure without npm's registry"
  exit 1
fi
failed=0
if grep -q "The web page is left out of this build" "$work/configure.log"; then
  echo "ok: the configuration says that the page is left out:"
  sed -n '/The web page is left out/,/TARNWELL_WEB=OFF/p' "$work/configure.log"
else
  cat "$work/configure.log"
  echo "FAILED: no note that the page is left out"
  failed=1
fi
targets=$(cmake --build "$work/build" --target help)
for target in tarnwell tarnwell-check tarnwell-makedb tarnwell-serve demo; do
  if grep -q "^\.\.\. $target\$" <<<"$targets"; then
    echo "ok: $target is still built"
  else
    echo "FAILED: $target is missing from the build"
    failed=1
  fi
done
if grep -q "^\.\.\. web_page\$" <<<"$targets"; then
  echo "FAILED: the page is still a target"
  failed=1
else
  echo "ok: the page is left out"
fi
exit $failed
