#!/usr/bin/env bash
# The format check on a copy of itself: it must fail outside a checkout and where nothing is
# tracked, fail on a misformatted tracked file, and pass once `fix` has formatted it.
set -euo pipefail
script=$(cd "$(dirname "$0")/../../tools" && pwd)/clang_format.sh
style=$(cd "$(dirname "$0")/../.." && pwd)/.clang-format
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_CEILING_DIRECTORIES=$work  # never find a repository above the copy

mkdir -p "$work/tree/tools"
cp "$script" "$work/tree/tools/"
cp "$style" "$work/tree/"
printf 'int  f( ){return 0;}\n' >"$work/tree/bad.cc"
run() { "$work/tree/tools/clang_format.sh" "$@" >"$work/out" 2>&1; }

failures=0
expect() {  # expect STATUS TEXT -- ARGS...: the exit status (0 or "fail") and a text of the output
  local want=$1 text=$2 status=0
  shift 3
  run "$@" || status=$?
  if { [ "$want" = 0 ] && [ $status -ne 0 ]; } || { [ "$want" = fail ] && [ $status -eq 0 ]; } ||
    { [ -n "$text" ] && ! grep -qF -- "$text" "$work/out"; }; then
    echo "FAILED: clang_format.sh $* gave $status, wanted $want with \"$text\":"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}

expect fail "cannot list the sources" -- check
git -C "$work/tree" init -q
expect fail "lists no C++ source" -- check
git -C "$work/tree" add bad.cc
expect fail "bad.cc" -- check
expect 0 "" -- fix
expect 0 "" -- check
grep -qx 'int f() { return 0; }' "$work/tree/bad.cc" || {
  echo "FAILED: fix left bad.cc as: $(cat "$work/tree/bad.cc")"
  failures=$((failures + 1))
}
[ $failures -eq 0 ] && echo "clang_format.sh: all cases passed"
exit $((failures > 0))
