# What the shell checks share: a scratch folder `$dir` removed on exit (with `on_exit` run
# first, for servers a check started), failures counted by `fail`, and the verdict by `finish`.
# Sourced: . "$(dirname "$0")/../support/check_common.sh"
dir=$(mktemp -d)
on_exit=:
trap 'eval "$on_exit"; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Says `message` when nothing failed; the exit status of the check.
finish() {
    [ "$failures" -eq 0 ] && echo "$1"
    [ "$failures" -eq 0 ]
}
