#!/usr/bin/env bash
# make demo, as make prints it without running it (make -n): every build
# command builds the target netfold alone, never the whole tree and its
# tests, and netfold then runs on the example.
set -euo pipefail
project=$1
commands=$(make -n -C "$project" demo BUILD_DIR=/nonexistent/build 2>&1)
builds=$(grep -E '(^|[;&| ])cmake --build ' <<<"$commands" || true)
if [ -z "$builds" ]; then
  echo "make demo builds nothing:"; echo "$commands"; exit 1
fi
if grep -v -- '--target netfold$' <<<"$builds"; then
  echo "make demo builds more than netfold (above)"; exit 1
fi
grep -q 'netfold tog -doc -oc -morvik -kiss -dot' <<<"$commands" || { echo "make demo does not run netfold:"; echo "$commands"; exit 1; }
echo "make demo builds netfold alone: $builds"
