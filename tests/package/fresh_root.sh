#!/usr/bin/env bash
# The Debian package in a fresh Debian 12 root, as a sysop meets it: made by
# debootstrap (minbase), the package installed with `apt-get install ./DEB`
# (apt fetches its dependencies), a door made by the installed
# tarnwell-makedb from the installed elements.csv and found ready by
# tarnwell-check, a telnet caller's visit to the installed demo through the
# installed tarnwell-serve with the command line of the installed
# tarnwell-telnet@.service, under systemd-socket-activate on a loopback
# port, and `apt-get purge`, after which no file of the package is left.
#
# Usage: fresh_root.sh DEB ROOT
# ROOT is made anew (debootstrap's downloads are kept in ROOT.tgz for the
# next run; TARNWELL_DEBIAN_MIRROR names another mirror than debootstrap's
# own). Runs as root, in a mount namespace of its own, so that the root's
# /proc goes away with it. Exits 77 (skipped) when debootstrap cannot reach
# a mirror or a program it needs is missing.
set -euo pipefail
export LC_ALL=C
deb=$(realpath "$1")
root=$(realpath -m "$2")

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the fresh-root test runs as root (debootstrap, chroot)"
for program in debootstrap chroot unshare systemd-socket-activate tmux telnet python3; do
  command -v "$program" >/dev/null || skip "$program is missing (./run package-test installs it)"
done
if [ -z "${TARNWELL_PACKAGE_NAMESPACE:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
  TARNWELL_PACKAGE_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

# What the test started, ended by its own ids; the root's /proc unmounted.
activation=
tmux_socket=tarnwell-package-$$
stop_visit() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  if [ -n "$activation" ]; then
    kill "$activation" 2>/dev/null || true
    wait "$activation" 2>/dev/null || true
    activation=
  fi
}
cleanup() {
  stop_visit
  if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc"; fi
}
trap cleanup EXIT

mirror=()
[ -z "${TARNWELL_DEBIAN_MIRROR:-}" ] || mirror=("$TARNWELL_DEBIAN_MIRROR")
downloads=$root.tgz
log=$root.log
: >"$log"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root "$@"; }

# --- The root --------------------------------------------------------------
if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc"; fi
rm -rf --one-file-system "$root"
if [ ! -s "$downloads" ]; then
  echo "debootstrap: fetching Debian 12's minbase into $downloads"
  if ! debootstrap --variant=minbase --make-tarball="$downloads.part" bookworm "$root.fetch" \
         "${mirror[@]}" >>"$log" 2>&1; then
    rm -rf "$root.fetch" "$downloads.part"
    tail -5 "$log"
    if grep -q -E "Failed getting release file|Couldn't download|Could not resolve|Temporary failure|Connection (refused|timed out)" "$log"; then
      skip "debootstrap cannot reach a Debian mirror (see $log)"
    fi
    fail "debootstrap could not fetch Debian 12 (see $log)"
  fi
  rm -rf "$root.fetch"
  mv "$downloads.part" "$downloads"
fi
echo "debootstrap: a fresh Debian 12 root in $root"
debootstrap --variant=minbase --unpack-tarball="$downloads" bookworm "$root" "${mirror[@]}" \
  >>"$log" 2>&1 || fail "debootstrap could not make the root (see $log)"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root apt-get update >>"$log" 2>&1 || skip "apt-get update in the root cannot reach the mirror (see $log)"

# Every path in the root but the kernel's, and the apt and dpkg records that
# any install changes.
paths() {
  (cd "$root" && find . -xdev -mindepth 1 \
     -not -path './proc/*' -not -path './var/lib/apt/*' -not -path './var/cache/*' \
     -not -path './var/log/*' -not -path './var/lib/dpkg/*' | sort)
}
paths >"$root.before"

# --- Installed -------------------------------------------------------------
cp "$deb" "$root/tmp/"
echo "apt-get install ./$(basename "$deb")"
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ./$(basename "$deb")" \
  >>"$log" 2>&1 || { tail -20 "$log"; fail "apt-get install of the package (see $log)"; }
rm "$root/tmp/$(basename "$deb")"
in_root dpkg -L tarnwell >"$root.files"

failed=0
check() {  # check WHAT COMMAND...: runs COMMAND, says ok or FAILED
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
for file in /usr/bin/tarnwell /usr/bin/tarnwell-makedb /usr/bin/tarnwell-check /usr/bin/tarnwell-serve \
            /usr/share/man/man1/tarnwell.1.gz /usr/share/man/man1/tarnwell-serve.1.gz \
            /usr/lib/systemd/system/tarnwell-telnet.socket /usr/lib/systemd/system/tarnwell-telnet@.service \
            /usr/lib/systemd/system/tarnwell-web.service /usr/share/tarnwell/web/xterm/xterm.js \
            /usr/share/tarnwell/demo/ELEMENTS.DBF /usr/share/doc/tarnwell/README.md \
            /usr/share/doc/tarnwell/docs/door-files.md /usr/share/doc/tarnwell/docs/without-a-board.md \
            /usr/share/doc/tarnwell/docs/web.md /usr/share/doc/tarnwell/elements.csv; do
  check "installed $file" grep -qx "$file" "$root.files"
done
check "no unit enabled" test -z "$(find "$root/etc/systemd" -name 'tarnwell*' 2>/dev/null)"
for unit in "$root"/usr/lib/systemd/system/tarnwell*; do
  doc=$(sed -n 's/^Documentation=file://p' "$unit")
  check "$(basename "$unit") names an installed document, ${doc:-none}" test -n "$doc" -a -f "$root$doc"
done
check "tarnwell --help names the installed document of the door's files" \
  sh -c "chroot '$root' tarnwell --help | grep -q /usr/share/doc/tarnwell/docs/door-files.md"
check "ncurses linked shared" sh -c "chroot '$root' ldd /usr/bin/tarnwell | grep -q libncursesw.so"

# --- A door from the installed CSV ---------------------------------------
door=/tmp/elements-door
made=$(in_root tarnwell-makedb --door "$door" --keywords KEYWORDS --index NAME \
         /usr/share/doc/tarnwell/elements.csv ELEMENTS.DBF 2>&1) || {
  echo "$made"; fail "tarnwell-makedb --door on the installed elements.csv"; }
echo "ok: tarnwell-makedb --door $door from /usr/share/doc/tarnwell/elements.csv"
checked=$(in_root sh -c "cd $door && tarnwell-check" 2>&1) || { echo "$checked"; failed=1; }
if grep -q "^tarnwell-check: ready for callers" <<<"$checked"; then
  echo "ok: $(tail -1 <<<"$checked")"
else
  echo "$checked"
  echo "FAILED: tarnwell-check does not find the door ready"
  failed=1
fi
rm -rf "${root:?}$door"

# --- A visit through the installed unit's command line ---------------------
# ExecStart= of the installed service, expanded as systemd does: $NAME splits
# into words, ${NAME} is one word, from the unit's Environment= (and no
# /etc/default/tarnwell-serve, which a fresh root lacks).
unit=$root/usr/lib/systemd/system/tarnwell-telnet@.service
declare -A unit_environment=()
for assignment in $(sed -n 's/^Environment=//p' "$unit"); do
  unit_environment[${assignment%%=*}]=${assignment#*=}
done
command=()
for word in $(sed -n 's/^ExecStart=[-@:+!]*//p' "$unit"); do
  if [[ $word =~ ^\$\{([A-Za-z_][A-Za-z0-9_]*)\}$ ]]; then
    command+=("${unit_environment[${BASH_REMATCH[1]}]:-}")
  elif [[ $word =~ ^\$([A-Za-z_][A-Za-z0-9_]*)$ ]]; then
    read -ra words <<<"${unit_environment[${BASH_REMATCH[1]}]:-}"
    command+=("${words[@]}")
  else
    command+=("$word")
  fi
done
echo "the unit's command line: ${command[*]}"
[ "${command[0]}" = /usr/bin/tarnwell-serve ] || fail "ExecStart= does not run /usr/bin/tarnwell-serve"

# What systemd gives the service: its state folder (StateDirectory=), owned
# by the service's user, here nobody in place of the dynamic user.
state=/var/lib/$(sed -n 's/^StateDirectory=//p' "$unit")
install -d -o 65534 -g 65534 "$root$state"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
activation_log=$root.serve.log
systemd-socket-activate -l "127.0.0.1:$port" --accept --inetd -E "STATE_DIRECTORY=$state" \
  -E PATH=/usr/bin:/bin -E LANG=C.UTF-8 -- chroot --userspec=65534:65534 "$root" "${command[@]}" \
  >"$activation_log" 2>&1 &
activation=$!
for _ in $(seq 100); do
  grep -q "Listening on" "$activation_log" && break
  sleep 0.1
done
grep -q "Listening on" "$activation_log" || { cat "$activation_log"; fail "systemd-socket-activate does not listen"; }

# Debian's telnet in tmux, an 80x25 terminal whose screen tmux keeps.
tmux -L "$tmux_socket" new-session -d -s caller -x 80 -y 25 "telnet 127.0.0.1 $port; sleep 30"
screen() { tmux -L "$tmux_socket" capture-pane -p -t caller; }
wait_for() {  # wait_for TEXT: within 15 seconds, else the screen and FAILED
  for _ in $(seq 150); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  screen
  echo "FAILED: the caller never sees \"$1\""
  echo "--- systemd-socket-activate and tarnwell-serve:"
  cat "$activation_log"
  return 1
}
keys() { tmux -L "$tmux_socket" send-keys -t caller "$@"; }
visit() {
  wait_for "What is your name?" && keys "Ann Lee" Enter &&
    wait_for "<Press enter to continue>" && keys Enter &&
    wait_for "Press the number of your selection" && keys 1 Enter &&
    wait_for "Element name:" && keys Iron Enter &&
    wait_for "Symbol     : Fe" && keys S && keys Enter &&
    wait_for "Press the number of your selection" && keys Q Enter &&
    wait_for "Connection closed by foreign host"
}
if visit; then
  echo "ok: a telnet caller visits the installed demo, finds Iron and leaves"
else
  failed=1
fi
check "tarnwell-serve names the caller on its node" grep -q "node 1: Ann Lee" "$activation_log"
stop_visit

# --- Purged ----------------------------------------------------------------
echo "apt-get purge tarnwell"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y tarnwell >>"$log" 2>&1 ||
  fail "apt-get purge tarnwell (see $log)"
check "dpkg no longer knows the package" \
  sh -c "! chroot '$root' dpkg-query -W -f='\${db:Status-Status}' tarnwell 2>/dev/null | grep -qv not-installed"
check "no maintainer script or file list left" test -z "$(ls "$root"/var/lib/dpkg/info/tarnwell.* 2>/dev/null)"
left=()
while read -r file; do
  if [ -e "$root$file" ] && [ ! -d "$root$file" ]; then left+=("$file"); fi
done <"$root.files"
check "no file of the package left (${#left[@]} found)" test "${#left[@]}" -eq 0
[ "${#left[@]}" -eq 0 ] || printf '  left: %s\n' "${left[@]}"
# Anything new since before the install that no installed package owns
# (the dependencies apt brought stay): the state folder, the units'
# records, or whatever else the package made.
owned=$(mktemp)
# dpkg names a file by the path its package gives (/lib/...), which the
# merged /usr of the root holds under /usr.
cat "$root"/var/lib/dpkg/info/*.list |
  sed -e 's|^|.|' -e 'p' -e 's#^\./\(bin\|sbin\|lib\|lib32\|lib64\|libx32\)/#./usr/\1/#' |
  sort -u >"$owned"
paths | comm -13 "$root.before" - | comm -23 - "$owned" >"$root.new"
rm -f "$owned"
check "nothing new is left that no package owns" test ! -s "$root.new"
sed 's/^/  new: /' "$root.new"

cleanup
if [ "$failed" -eq 0 ]; then
  rm -rf --one-file-system "$root" "$root.before" "$root.files" "$root.new"
  echo "ok: the package installs, works and is purged in a fresh Debian 12 root"
else
  echo "FAILED: the root is kept in $root, the logs in $log and $activation_log"
fi
exit $failed
