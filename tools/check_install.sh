#!/usr/bin/env bash
# Installs a build into a temporary prefix as the README says (stripped,
# with --strip) and checks that the installed tree works on its own: both
# programs, stripped, and both manual pages are there, man shows the pages,
# nothing only the Debian package carries (lintian's overrides) is there,
# and the installed wealthrank ranks a generated game exactly as the build
# tree's does.
#   tools/check_install.sh [BUILD_DIR]      (default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" --strip >/dev/null

status=0
for file in bin/wealthrank bin/wealthedit share/man/man1/wealthrank.1.gz \
            share/man/man1/wealthedit.1.gz share/doc/wealth-tools/README.md.gz \
            share/doc/wealth-tools/copyright; do
  if [ ! -f "$tmp/prefix/$file" ]; then
    echo "check_install: $file was not installed" >&2
    status=1
  fi
done
if [ -e "$tmp/prefix/share/lintian" ]; then
  echo "check_install: share/lintian was installed (only the package has it)" >&2
  status=1
fi
for program in wealthrank wealthedit; do
  if readelf -S "$tmp/prefix/bin/$program" | grep -q '\.symtab'; then
    echo "check_install: bin/$program was not stripped" >&2
    status=1
  fi
done
for page in wealthrank wealthedit; do
  if ! MANWIDTH=80 man -l "$tmp/prefix/share/man/man1/$page.1.gz" 2>/dev/null |
      grep -q "^NAME"; then
    echo "check_install: man -l cannot show $page(1)" >&2
    status=1
  fi
  "$tmp/prefix/bin/$page" --version | grep -q "^$page " ||
    { echo "check_install: $page --version" >&2; status=1; }
done

# The same game ranked by the installed program and by the build tree's,
# the build tree moved out of the way so that nothing can be found there.
"$build/tools/make_sample_game" "$tmp/installed" 3 --profile realistic
"$build/tools/make_sample_game" "$tmp/built" 3 --profile realistic
(cd "$tmp/built" && "$OLDPWD/$build/analyzer/wealthrank" >console.txt)
mv "$build" "$build.away"
trap 'mv "$build.away" "$build"; rm -rf "$tmp"' EXIT
(cd "$tmp/installed" && "$tmp/prefix/bin/wealthrank" >console.txt) ||
  { echo "check_install: the installed wealthrank failed" >&2; status=1; }
for file in console.txt QZVALUE.CLR QZVALUE.BW; do
  cmp -s "$tmp/installed/$file" "$tmp/built/$file" ||
    { echo "check_install: $file differs" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "check_install: passed ($build installed into a plain prefix)"
exit "$status"
