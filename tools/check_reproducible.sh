#!/usr/bin/env bash
# Two builds of one commit give the same packages, byte for byte, with
# nothing exported: the commit is cloned into two folders of different
# names and built in each, one after the other, the second under another
# umask, time zone and locale; each makes the amd64 package (the package
# preset) and the win64 zip (the windows preset, without its tests). Their
# times must be the commit's: those of the .deb's archives and the PE
# header of the zip's programs. Then the commit exported without git (as a
# source archive is) must give a package dated by the latest entry of its
# doc/changelog.in.
#
# The commit, not the work tree: changes not committed are not built.
#   tools/check_reproducible.sh [COMMIT]     (default HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
version=$(git show "$commit:CMakeLists.txt" | sed -n 's/^set(WEALTH_VERSION \(.*\))$/\1/p')
deb=wealth-tools_${version}_amd64.deb
zip=wealth-tools-${version}-win64.zip
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset SOURCE_DATE_EPOCH

status=0
fail() {
  echo "check_reproducible: $*" >&2
  status=1
}

# build SOURCE WHAT...: the packages WHAT (deb, zip) of the tree SOURCE,
# in SOURCE/build as the presets put them; its output in SOURCE.log.
build() {
  local source=$1 what
  shift
  for what in "$@"; do
    case $what in
      deb) (cd "$source" && cmake --workflow --preset package) ;;
      zip) (cd "$source" && cmake --preset windows -DWEALTH_BUILD_TESTS=OFF &&
        cmake --build --preset windows && cpack --preset windows) ;;
    esac
  done >"$source.log" 2>&1 || {
    tail -n 20 "$source.log" >&2
    echo "check_reproducible: the build in $source failed" >&2
    exit 1
  }
}

# clone DIR: the commit checked out in DIR.
clone() {
  git clone -q --no-checkout "$PWD" "$1"
  git -C "$1" checkout -q --detach "$commit"
}

# times_are DEB EPOCH: every time in the .deb, its members' and its
# files', is EPOCH.
times_are() {
  local package=$1 want=$2 member text
  text=$(TZ=UTC date -d "@$want" '+%Y-%m-%d %H:%M:%S')
  mkdir "$tmp/ar"
  (cd "$tmp/ar" && ar xo "$package")
  for member in "$tmp"/ar/*; do
    [ "$(stat -c %Y "$member")" = "$want" ] ||
      fail "$package: its $(basename "$member") is dated $(stat -c %Y "$member"), not $want"
  done
  rm -r "$tmp/ar"
  if dpkg-deb --fsys-tarfile "$package" | TZ=UTC tar -tv --full-time |
    grep -v -F " $text "; then
    fail "$package: files not dated $text"
  fi
}

start=$(date +%s)
when=$(git log -1 --format=%ct "$commit")
clone "$tmp/a/wealth-tools"
clone "$tmp/second-place/src"
TZ=UTC build "$tmp/a/wealth-tools" deb zip
(umask 077 && TZ=Pacific/Auckland LC_ALL=C.UTF-8 build "$tmp/second-place/src" deb zip)
for package in "build/package/$deb" "build/windows/$zip"; do
  cmp -s "$tmp/a/wealth-tools/$package" "$tmp/second-place/src/$package" ||
    fail "$(basename "$package"): the two builds differ"
done
times_are "$tmp/a/wealth-tools/build/package/$deb" "$when"
mkdir "$tmp/pe"
unzip -q -j "$tmp/a/wealth-tools/build/windows/$zip" '*.exe' -d "$tmp/pe"
for program in "$tmp"/pe/*.exe; do
  stamp=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^Time\/Date\t*//p')
  [ "$(TZ=UTC date -d "$stamp" +%s)" = "$when" ] ||
    fail "$zip: $(basename "$program") is dated $stamp, not the commit's time"
done

# The tree without git: the changelog's date, as GNU date reads it.
mkdir "$tmp/exported"
git archive "$commit" | tar -x -C "$tmp/exported"
build "$tmp/exported" deb
dated=$(sed -n 's/^ -- .*  \([A-Z][a-z][a-z], .*\)$/\1/p' "$tmp/exported/doc/changelog.in" | head -n 1)
[ -n "$dated" ] || fail "doc/changelog.in: no date in its latest entry"
times_are "$tmp/exported/build/package/$deb" "$(date -d "$dated" +%s)"

[ "$status" -eq 0 ] &&
  echo "check_reproducible: passed ($deb and $zip of ${commit:0:7} built twice the same, $(($(date +%s) - start)) s)"
exit "$status"
