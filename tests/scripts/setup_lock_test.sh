#!/usr/bin/env bash
# scripts/setup beside another package install: a package tool that answers "Could not get
# lock" is asked again until the lock is free, and set-up fails saying so once the wait is
# over. The package tools are stand-ins on PATH; nothing is installed.
set -euo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'TOOL'
#!/bin/sh
exit 1
TOOL
cat > "$work/bin/sudo" <<'TOOL'
#!/bin/sh
exec "$@"
TOOL
# Fails with the lock message while the count of calls is below $LOCKED_CALLS.
cat > "$work/bin/apt-get" <<'TOOL'
#!/bin/sh
n=$(cat "$CALLS" 2>/dev/null || echo 0)
echo $((n + 1)) > "$CALLS"
if [ "$n" -lt "$LOCKED_CALLS" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
echo "$*" >> "$CALLS.args"
TOOL
chmod +x "$work/bin/"*

fail() { echo "setup_lock_test: $*" >&2; exit 1; }

# Held for two calls, then free: set-up waits, then updates and installs.
export PATH="$work/bin:$PATH" CALLS="$work/calls" LOCKED_CALLS=2 KAVELIN_SETUP_LOCK_POLL=0.1 KAVELIN_SETUP_LOCK_WAIT=600
"$setup" > "$work/out" 2> "$work/err" || fail "set-up failed while the lock came free: $(cat "$work/err")"
grep -q "waiting for it (up to 10 minutes)" "$work/err" || fail "no word of the wait: $(cat "$work/err")"
[ "$(grep -c 'waiting for it' "$work/err")" -eq 1 ] || fail "the wait is said more than once"
grep -q "DPkg::Lock::Timeout=[0-9]* update" "$work/calls.args" || fail "no update: $(cat "$work/calls.args")"
grep -q "DPkg::Lock::Timeout=[0-9]* install" "$work/calls.args" || fail "no install: $(cat "$work/calls.args")"

# Never free within the wait: set-up fails with that reason.
rm -f "$work/calls" "$work/calls.args"
export LOCKED_CALLS=1000000 KAVELIN_SETUP_LOCK_WAIT=1
if "$setup" > "$work/out" 2> "$work/err"; then fail "set-up went on without the lock"; fi
grep -q "the package lock was still held after 1 seconds by another package install" "$work/err" \
  || fail "no reason given: $(cat "$work/err")"
[ ! -e "$work/calls.args" ] || fail "a package step ran without the lock"
echo "setup_lock_test: passed"
