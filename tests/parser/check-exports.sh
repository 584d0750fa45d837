#!/bin/sh
# Ambrel exports only its public interface: CCsvParser, CCfgParser and getChipPin.
# usage: check-exports.sh <libambrel.so>
set -e
lib=$1
symbols=$(nm -D --defined-only -C "$lib" | awk '$2 ~ /^[TWVBDR]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }')
[ -n "$symbols" ] || { echo "no symbols exported from $lib"; exit 1; }
stray=$(printf '%s\n' "$symbols" | grep -Ev '^(CCsvParser::|CCfgParser::|getChipPin\()' || true)
if [ -n "$stray" ]; then
  echo "exported beyond the public interface:"
  printf '%s\n' "$stray"
  exit 1
fi
for wanted in 'CCsvParser::getTable() const' 'CCfgParser::CCfgParser(char const\*)' 'getChipPin(RegisterTable const&, int)'; do
  printf '%s\n' "$symbols" | grep -qx "$wanted" || { echo "missing export: $wanted"; exit 1; }
done
echo "exports ok"
