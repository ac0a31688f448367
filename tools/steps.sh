# shellcheck shell=bash
# Set-up steps that say one line each: what runs, then "done" or "failed". Their whole output
# goes to a log under build/, whose last lines are shown when a step fails. Sourced by the
# set-up commands, which run from the top of the checkout.
setup_log="$PWD/build/setup.log"

# step WHAT COMMAND [ARG…]
step() {
  local what=$1 status=0
  shift
  mkdir -p "$(dirname "$setup_log")"
  printf '\n== %s: %s\n$ %s\n' "$(date '+%F %T')" "$what" "$*" >>"$setup_log"
  printf '%s… ' "$what"
  "$@" </dev/null >>"$setup_log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "done"
    return 0
  fi
  echo failed
  {
    echo "\"$*\" ended with status $status. The last lines of $setup_log:"
    tail -n 30 "$setup_log" | sed 's/^/  /'
  } >&2
  exit "$status"
}
