#!/usr/bin/env bash
# Compiler launcher of the precompiled-header targets. A PCH is built here, never taken
# from the compiler cache: it records absolute paths, so a cached one from another clone
# would point into that clone. Beside it goes the checksum that ccache hashes in its
# place (pch_external_checksum): the flags and the content of every header it was built
# from, without the clone's folder, so objects built with it stay shared across clones.
set -euo pipefail
"$@"
out= dep=
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -o) out=${args[i + 1]} ;;
    -MF) dep=${args[i + 1]} ;;
  esac
done
[[ $out == *.pch && -n $dep ]] || exit 0
base=${CCACHE_BASEDIR:-}
strip() { if [[ -n $base ]]; then sed "s|$base||g"; else cat; fi; }
{
  "$1" --version
  printf '%s\n' "${args[@]}" | strip
  sed -e 's/\\$//' -e 's/^[^:]*://' "$dep" | tr ' ' '\n' | grep -v '^$' | sort -u |
    xargs -d '\n' sha256sum | strip
} | sha256sum >"$out.sum"
