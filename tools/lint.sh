#!/bin/bash
# The lint and format checks; fails on any finding.
#
#   clang-format --dry-run -Werror (.clang-format) over every tracked C and
#   C++ file, for whatever system it is written;
#   clang-tidy (.clang-tidy) over every file of the compilation database
#   under shared/, analyzer/, editor/, tools/, tests/ and bench/: the
#   programs, the tests and the benchmark alike.
#
# usage: tools/lint.sh [BUILD_DIR]     (default: build/default)
#
# BUILD_DIR must be configured first (cmake --workflow --preset default does
# it; every preset exports compile_commands.json). clang-tidy can only look
# at what the host compiler builds: files for another system (the *_win32.cc
# platform files on Linux) are not in the database and are listed as
# skipped. LINT_JOBS sets the number of clang-tidy processes (8).

set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd -P)
build=${1:-build/default}
case $build in
  /*) ;;
  *) build=$root/$build ;;
esac
jobs=${LINT_JOBS:-8}
database=$build/compile_commands.json

fail() {
  echo "lint.sh: $*" >&2
  exit 2
}
[ -f "$database" ] || fail "no $database: configure the build first"
for tool in clang-format clang-tidy run-clang-tidy python3 git; do
  command -v "$tool" >/dev/null || fail "$tool not found"
done
cd "$root"
status=0

# --- clang-format ---------------------------------------------------------
mapfile -t tracked < <(git ls-files '*.cc' '*.h' '*.c')
[ ${#tracked[@]} -gt 0 ] || fail "no tracked C or C++ files"
if ! clang-format --dry-run -Werror "${tracked[@]}"; then
  echo "lint.sh: clang-format: the files above differ from .clang-format" \
    "(clang-format -i FILE rewrites them)" >&2
  status=1
fi

# --- clang-tidy -----------------------------------------------------------
dirs='shared|analyzer|editor|tools|tests|bench'
# The sources of the database under those directories, and the tracked ones
# it does not hold.
mapfile -t linted < <(python3 - "$database" "$root" "$dirs" <<'EOF'
import json, os, re, sys
database, root, dirs = sys.argv[1:]
inside = re.compile(re.escape(root) + "/(" + dirs + ")/")
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if inside.match(path):
        print(path)
EOF
)
[ ${#linted[@]} -gt 0 ] || fail "$database holds none of this tree's sources"
for file in $(git ls-files '*.cc' '*.c' | grep -E "^($dirs)/"); do
  if ! printf '%s\n' "${linted[@]}" | grep -qxF "$root/$file"; then
    echo "lint.sh: clang-tidy skips $file (not built on this system)"
  fi
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# One regular expression naming exactly the files listed above.
pattern=$(python3 -c 'import re, sys
print("^(" + "|".join(re.escape(f) for f in sys.argv[1:]) + ")$")' "${linted[@]}")
if ! run-clang-tidy -p "$build" -j "$jobs" -quiet \
  -clang-tidy-binary "$(command -v clang-tidy)" "$pattern" >"$log" 2>&1; then
  # The findings, without the runner's command lines, counts and colours.
  sed 's/\x1b\[[0-9;]*m//g' "$log" |
    grep -vE '^([^ ]*clang-tidy[^ ]* |[0-9]+ warnings? (and [0-9]+ errors? )?generated\.|Suppressed [0-9]+ warnings)' >&2 || true
  echo "lint.sh: clang-tidy: findings above" >&2
  status=1
fi

if [ $status -eq 0 ]; then
  echo "lint.sh: clean (clang-format: ${#tracked[@]} files," \
    "clang-tidy: ${#linted[@]} files)"
fi
exit $status
