#!/usr/bin/env bash
# The README's commands as a newcomer meets them: on a minimal Debian 12 root that holds nothing
# but git and ca-certificates, a clone of the commit under test runs `tools/run.sh` without a
# screen to the end of the demo, then the commands that make the .deb; a second such root installs
# that .deb with apt and runs the installed program on a local page.
#
# Needs root (debootstrap, chroot, mounts). The minimal root is made once from the Debian archive
# that apt uses here and kept in $BRISVANE_FRESH_CACHE (default /var/cache/brisvane-fresh), with
# the packages apt downloads inside the roots, so later runs skip the download.
set -euo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
cache=${BRISVANE_FRESH_CACHE:-/var/cache/brisvane-fresh}
# The whole run ends before CTest's own timeout, so that the clean-up below always runs.
deadline=$((SECONDS + ${BRISVANE_FRESH_LIMIT:-3300}))

if [ "$(id -u)" -ne 0 ]; then
  echo "The fresh-machine test needs root for debootstrap, chroot and mounts."
  exit 77
fi

started=$SECONDS
say() { printf '[%4ds] %s\n' $((SECONDS - started)) "$*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# --- Mounts and processes inside a root -----------------------------------------------------

mounts_under() { # the mount points at or below $1, deepest first
  awk -v root="$1" '{ gsub(/\\040/, " ", $5); if ($5 == root || index($5, root "/") == 1) print $5 }' \
    /proc/self/mountinfo | sort -r
}

processes_in() { # the ids of processes whose root is $1
  local dir pid
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$(readlink "$dir/root" 2>/dev/null)" = "$1" ] && echo "$pid"
  done
  return 0
}

end_processes_in() {
  local pids
  pids=$(processes_in "$1")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null || true
  for _ in $(seq 50); do
    pids=$(processes_in "$1")
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
  sleep 0.5
}

mount_system() { # what a chroot needs: /proc, /sys, /dev and the shared package cache
  local root=$1
  mount -t proc proc "$root/proc"
  # Recursive binds, made slaves so that unmounting them here never reaches the host's.
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
  mkdir -p "$cache/archives/partial"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  # A throwaway root needs no fsync after every file that dpkg unpacks.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/throwaway"
}

unmount_all() { # every mount below $1; says so and fails if any stays
  local root=$1 point
  end_processes_in "$root"
  for _ in 1 2 3; do
    for point in $(mounts_under "$root"); do
      umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    done
    [ -z "$(mounts_under "$root")" ] && return 0
    sleep 1
  done
  echo "Still mounted below $root:" >&2
  mounts_under "$root" >&2
  return 1
}

remove_root() { # removes a copy, but only once nothing is mounted inside it
  local root=$1
  [ -d "$root" ] || return 0
  if unmount_all "$root"; then
    rm -rf --one-file-system "$root"
  else
    echo "Left $root in place: something is still mounted inside it." >&2
    return 1
  fi
}

# --- The minimal root, made once -------------------------------------------------------------

debian_archive() { # the Debian archive that apt uses on this machine
  local uri
  uri=$(awk 'BEGIN { RS = "" } /(^|\n)Suites:[^\n]*bookworm([ \n]|$)/ {
           if (match($0, /URIs:[ \t]*[^ \t\n]+/)) { u = substr($0, RSTART, RLENGTH); sub(/URIs:[ \t]*/, "", u); print u; exit } }' \
          /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$uri" ] || uri=$(sed -n -E 's/^deb[ \t]+(\[[^]]*\][ \t]+)?([^ \t]+)[ \t]+bookworm[ \t].*/\2/p' \
                           /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

make_base() {
  local base=$cache/bookworm
  if [ -f "$base/.complete" ]; then
    say "Minimal Debian 12 root: cached in $base"
    return
  fi
  local archive fresh=$cache/bookworm.new
  archive=$(debian_archive)
  say "Making a minimal Debian 12 root from $archive (once; later runs use the cache)"
  mkdir -p "$cache"
  remove_root "$fresh"
  if ! debootstrap --variant=minbase --include=git,ca-certificates bookworm "$fresh" "$archive" \
      >"$cache/debootstrap.log" 2>&1; then
    tail -n 30 "$cache/debootstrap.log" >&2
    remove_root "$fresh" || true
    fail "debootstrap could not make the minimal root"
  fi
  unmount_all "$fresh"
  rm -f "$fresh/etc/resolv.conf"
  touch "$fresh/.complete"
  rm -rf --one-file-system "$base"
  mv "$fresh" "$base"
  say "Minimal Debian 12 root made"
}

# --- Running a README command in a root -------------------------------------------------------

# in_root ROOT DIR LABEL COMMAND: runs COMMAND with bash in DIR inside ROOT as root on a machine
# without a screen, its output in $work/LABEL.log. Says which README command failed, and how.
in_root() {
  local root=$1 dir=$2 command=$4 status=0 log=$work/$3.log
  say "In a fresh root: $command"
  local left=$((deadline - SECONDS))
  [ "$left" -gt 60 ] || fail "no time left for \`$command\`"
  timeout --kill-after=30 "$left" chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd $dir && $command" </dev/null >"$log" 2>&1 9>&- || status=$?
  end_processes_in "$root"
  if [ "$status" -ne 0 ]; then
    echo "The README command \`$command\` failed on a fresh Debian 12 (status $status). Its last lines:" >&2
    tail -n 40 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}

readme_block() { # the indented commands under a README heading, comments removed
  awk -v heading="$1" '
    /^## / { inside = ($0 == "## " heading) ; next }
    inside && /^    [^ ]/ { line = substr($0, 5); sub(/[ \t]+#.*/, "", line); print line }' "$repo/README.md"
}

# shows_page ROOT DIR NAME COMMAND: runs COMMAND, which ends in a URL of the local page server,
# on a virtual display inside ROOT, and passes once the program there has requested /NAME.
shows_page() {
  local root=$1 dir=$2 path=/$3 command=$4 display=99 program
  # xvfb-run looks for a free display only among the root's own lock files, so take one that
  # nothing on this machine uses either.
  while [ -e "/tmp/.X$display-lock" ] || grep -q "/tmp/.X11-unix/X$display\$" /proc/net/unix; do
    display=$((display + 1))
  done
  say "In a fresh root, on a screen: $command"
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    xvfb-run -n "$display" -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c "cd $dir && $command" \
    </dev/null >"$work/$3.log" 2>&1 9>&- &
  program=$!
  for _ in $(seq 1200); do
    grep -q "^GET $path\$" "$work/requests.log" && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "^GET $path\$" "$work/requests.log"; then
    echo "\`$command\` never showed its page. Its last lines:" >&2
    tail -n 40 "$work/$3.log" | sed 's/^/  /' >&2
    exit 1
  fi
  kill -0 "$program" 2>/dev/null || fail "\`$command\` ended on its own"
  end_processes_in "$root"
  wait "$program" 2>/dev/null || true
  say "It showed its page"
}

start_page_server() { # a local page for the program to show, and the log of what was requested
  # shellcheck disable=SC2016 # the page server's own template strings
  node -e '
    const server = require("node:http").createServer((request, response) => {
      console.log(`${request.method} ${request.url}`);
      response.setHeader("content-type", "text/html; charset=utf-8");
      response.end("<!doctype html><title>Fresh</title><p>Installed and running.</p>");
    });
    server.listen(0, "127.0.0.1", () => console.error(server.address().port));
  ' >"$work/requests.log" 2>"$work/port" &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  port=$(head -1 "$work/port")
  [ -n "$port" ] || fail "the local page server did not start"
}

# --- The test ---------------------------------------------------------------------------------

# Copies that an earlier run could not finish with (a killed run, say) go first; those of a run
# that is still going stay.
for old in /var/tmp/brisvane-fresh.*; do
  [ -d "$old" ] || continue
  owner=$(cat "$old/owner" 2>/dev/null || true)
  [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null && continue
  if remove_root "$old/builder" && remove_root "$old/user"; then
    rm -rf --one-file-system "$old"
  fi
done

work=$(mktemp -d /var/tmp/brisvane-fresh.XXXXXX)
echo $$ >"$work/owner"
server=
cleanup() {
  local status=$?
  [ -n "$server" ] && kill "$server" 2>/dev/null
  remove_root "$work/builder" && remove_root "$work/user" && rm -rf --one-file-system "$work" || status=1
  say "Done in $((SECONDS - started)) s"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9  # one run at a time: runs share the minimal root and the package cache
make_base
say "Testing commit $commit"
start_page_server

# The builder: a clone, the demo without a screen, then the package.
builder=$work/builder
cp -a "$cache/bookworm" "$builder"
mount_system "$builder"
git clone --quiet --no-hardlinks "$repo" "$builder/root/brisvane"
git -C "$builder/root/brisvane" checkout --quiet --detach "$commit"

in_root "$builder" /root/brisvane run "tools/run.sh"
grep -q '^Screenshots of the demo are in /root/brisvane/build/demo' "$work/run.log" ||
  fail "tools/run.sh did not say where the demo's screenshots are"
for shot in 1-panel 2-solving 3-solved; do
  [ -s "$builder/root/brisvane/build/demo/$shot.png" ] || fail "the demo left no $shot.png"
done
# With a screen and a URL, the same command shows that page.
shows_page "$builder" /root/brisvane run-with-url "tools/run.sh http://127.0.0.1:$port/run-with-url"

mapfile -t package_commands < <(readme_block Installing)
[ ${#package_commands[@]} -ge 3 ] || fail "the README's Installing section has no commands to make the .deb"
install_command=
count=0
for command in "${package_commands[@]}"; do
  if [[ $command == apt\ install* ]]; then
    install_command=$command
  else
    count=$((count + 1))
    in_root "$builder" /root/brisvane "package-$count" "$command"
  fi
done
[ -n "$install_command" ] || fail "the README's Installing section does not install the .deb"
debs=("$builder"/root/brisvane/build/release/packages/brisvane_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "the package commands made no .deb"
say "Made ${debs[0]##*/}"

# The user: a second fresh root gets the .deb, installs it with the README's command (a person
# answers apt's question with yes), and runs the installed program on a local page.
user=$work/user
cp -a "$cache/bookworm" "$user"
mount_system "$user"
mkdir -p "$user/root/brisvane/build/release/packages"
cp "${debs[0]}" "$user/root/brisvane/build/release/packages/"
echo 'APT::Get::Assume-Yes "true";' >"$user/etc/apt/apt.conf.d/90yes"
in_root "$user" /root/brisvane apt-update "apt-get update"
in_root "$user" /root/brisvane install "DEBIAN_FRONTEND=noninteractive $install_command"
[ -x "$user/usr/bin/brisvane" ] || fail "the package installed no brisvane command"
# Answered without a display, before the test's own virtual display is there.
in_root "$user" /root version "brisvane --version"
grep -qx 'Brisvane [0-9][0-9.]*' "$work/version.log" || fail "brisvane --version printed: $(head -c 300 "$work/version.log")"
# The virtual display is the test's own, not something the program needs.
in_root "$user" /root xvfb "DEBIAN_FRONTEND=noninteractive apt-get install --no-install-recommends xvfb xauth"

shows_page "$user" /root installed "brisvane http://127.0.0.1:$port/installed"
