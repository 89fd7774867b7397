#!/bin/sh
# Every test's name fits an 80-column terminal in `ctest -N` and in ctest's "Start" lines:
# at most 60 characters (prefix, suite, test and parameter names together).
# usage: check_test_names.sh CTEST BUILD_DIR
set -u
limit=60
long=$("$1" --test-dir "$2" -N | sed -n 's/^ *Test *#[0-9]*: //p' | awk -v n=$limit 'length($0) > n')
[ -z "$long" ] && exit 0
echo "test names longer than $limit characters; shorten them:"
echo "$long"
exit 1
