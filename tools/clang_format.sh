#!/usr/bin/env bash
# The repository's C++ style, checked or applied over every C++ source git tracks.
#   clang_format.sh check   fails when a file differs from its formatted form
#   clang_format.sh fix     formats every file in place
# Where git cannot list the sources (no checkout, no git, nothing tracked) it fails: a check
# over no files would pass on anything. The style is that of clang-format 14 (Debian's
# clang-format-14, which ./dev installs); CLANG_FORMAT may name that binary elsewhere, and
# another major version is refused, since it formats the same sources differently.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
case "$mode" in
  check) args=(--dry-run --Werror) ;;
  fix) args=(-i) ;;
  *)
    echo "usage: clang_format.sh check | fix" >&2
    exit 2
    ;;
esac
format=${CLANG_FORMAT:-clang-format-14}

version=$("$format" --version 2>/dev/null) || {
  echo "clang_format.sh: cannot run $format (./dev installs clang-format-14)" >&2
  exit 1
}
if ! grep -qE 'clang-format version 14\.' <<<"$version"; then
  echo "clang_format.sh: $format is not clang-format 14: $version" >&2
  exit 1
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
if ! git -C "$root" ls-files -z -- '*.cc' '*.h' >"$list"; then
  echo "clang_format.sh: git cannot list the sources of $root" >&2
  exit 1
fi
if [ ! -s "$list" ]; then
  echo "clang_format.sh: git lists no C++ source under $root" >&2
  exit 1
fi
cd "$root"
xargs -0 "$format" "${args[@]}" <"$list"
