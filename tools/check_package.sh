#!/usr/bin/env bash
# Checks the packages the workflows make: the Debian packages of the
# package preset (amd64) and of the Linux cross presets (i386 from i686,
# arm64 from aarch64, armel and armhf from the armel build), and the .zips
# of the windows (win64) and win32 presets.
#
# Every Debian package: the files it holds (lintian's overrides among them,
# which only the package carries), its control fields, Architecture
# included, its programs' machine, that man reads its pages, and lintian
# (errors and warnings fail; the informational tags are printed). Every
# .zip: its files, its README and licence, and that both programs are
# static console programs of its width needing only KERNEL32 and msvcrt.
#
# Then the packaged programs themselves, under the emulator of the oldest
# CPU each package is for (natively for amd64, wine for the .zips): on two
# sample games, wealthedit edits two weights and saves, wealthrank ranks
# the game, and every output must be byte for byte that of the x86-64
# programs of build/package (which `cmake --workflow --preset package`
# makes): the saved QZVALUE.DAT, the console, both lists, the exit
# statuses, and on Linux the editor's screen.
#
#   tools/check_package.sh [PACKAGE...]   (default: all seven, each of which
#                                          must be there)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^set(WEALTH_VERSION \(.*\))$/\1/p' CMakeLists.txt)
packages=("$@")
if [ "${#packages[@]}" -eq 0 ]; then
  packages=(build/package/wealth-tools_"${version}"_amd64.deb
    build/i686/wealth-tools_"${version}"_i386.deb
    build/aarch64/wealth-tools_"${version}"_arm64.deb
    build/armel/wealth-tools_"${version}"_armel.deb
    build/armhf/wealth-tools_"${version}"_armhf.deb
    build/windows/wealth-tools-"${version}"-win64.zip
    build/win32/wealth-tools-"${version}"-win32.zip)
fi

reference=$PWD/build/package
for program in tools/make_sample_game analyzer/wealthrank editor/wealthedit; do
  if [ ! -x "$reference/$program" ]; then
    echo "check_package: no $reference/$program (cmake --workflow --preset package)" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
wine_env=(env WINEPREFIX="$tmp/wine-prefix" WINEDEBUG=-all
  "WINEDLLOVERRIDES=mscoree,mshtml=")
cleanup() {
  [ -d "$tmp/wine-prefix" ] && "${wine_env[@]}" wineserver -k 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

status=0
fail() {
  echo "check_package: $*" >&2
  status=1
}

# The sample games, and what the x86-64 programs make of them.
games=("1" "3 --profile realistic")
# run_games OUT SCREEN RUNNER... -- WEALTHEDIT WEALTHRANK: both programs on
# copies of every game, in OUT/<n>; SCREEN is yes where the editor's screen
# is its own (not wine's console).
run_games() {
  local out=$1 screen=$2
  shift 2
  local runner=()
  while [ "$1" != -- ]; do runner+=("$1"); shift; done
  local editor=$2 analyzer=$3 n=0 game
  for game in "${games[@]}"; do
    n=$((n + 1))
    # shellcheck disable=SC2086  # the seed and its options
    "$reference/tools/make_sample_game" "$out/$n" $game >/dev/null
    (
      cd "$out/$n"
      python3 "$OLDPWD/tools/edit_settings.py" ../screen-$n.txt \
        "${runner[@]}" "$editor" && echo "editor 0" >status.txt ||
        echo "editor $?" >status.txt
      [ "$screen" = yes ] || rm -f ../screen-$n.txt
      "${runner[@]}" "$analyzer" >console.txt && echo "analyzer 0" >>status.txt ||
        echo "analyzer $?" >>status.txt
    )
  done
}
run_games "$tmp/x86-64" yes -- "$reference/editor/wealthedit" \
  "$reference/analyzer/wealthrank"
for n in $(seq "${#games[@]}"); do
  [ "$(cat "$tmp/x86-64/$n/status.txt")" = "$(printf 'editor 0\nanalyzer 0')" ] ||
    { echo "check_package: the x86-64 programs failed on sample game $n" >&2; exit 1; }
done
# same_runs DIR WHAT: DIR's outputs are those of the x86-64 programs.
same_runs() {
  local dir=$1 what=$2 n file
  for n in $(seq "${#games[@]}"); do
    for file in status.txt QZVALUE.DAT console.txt QZVALUE.CLR QZVALUE.BW; do
      cmp -s "$dir/$n/$file" "$tmp/x86-64/$n/$file" ||
        fail "$what: $file of sample game $n differs from x86-64's"
    done
    if [ -e "$dir/screen-$n.txt" ]; then
      cmp -s "$dir/screen-$n.txt" "$tmp/x86-64/screen-$n.txt" ||
        fail "$what: the editor's screen on sample game $n differs from x86-64's"
    fi
  done
}

check_deb() {
  local deb=$1 arch
  arch=$(dpkg-deb -f "$deb" Architecture)
  [ "$(basename "$deb")" = "wealth-tools_${version}_$arch.deb" ] ||
    fail "$deb: Architecture $arch does not match its name"

  local contents entry
  contents=$(dpkg-deb -c "$deb" | awk '{print $1, $6}')
  for entry in \
    "-rwxr-xr-x ./usr/bin/wealthrank" \
    "-rwxr-xr-x ./usr/bin/wealthedit" \
    "-rw-r--r-- ./usr/share/man/man1/wealthrank.1.gz" \
    "-rw-r--r-- ./usr/share/man/man1/wealthedit.1.gz" \
    "-rw-r--r-- ./usr/share/doc/wealth-tools/copyright" \
    "-rw-r--r-- ./usr/share/doc/wealth-tools/changelog.gz" \
    "-rw-r--r-- ./usr/share/doc/wealth-tools/README.md" \
    "-rw-r--r-- ./usr/share/lintian/overrides/wealth-tools"; do
    grep -qxF -- "$entry" <<<"$contents" || fail "$deb lacks $entry"
  done
  # Nothing outside /usr, nothing in the build tree's paths.
  if grep -v ' \./usr/\| \./$' <<<"$contents"; then
    fail "$deb: files outside /usr"
  fi

  local field
  for field in Package Version Maintainer Section Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$deb: no $field field"
  done
  # Only the C and C++ run-time libraries may be needed.
  local depends dep
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/ //g')
  for dep in $depends; do
    case $dep in
      libc6 | libstdc++6 | libgcc-s1) ;;
      *) fail "$deb: unexpected dependency $dep" ;;
    esac
  done

  # The machine the programs are for, and the emulators of the oldest CPUs
  # that package's users have: the armel build runs on ARMv5TE (qemu's
  # oldest is the ARM926) and so on every 32-bit Pi, the Zero and 1's
  # ARM1176 included; Debian's i386 port wants a P6, the Pentium II.
  local machine runners=()
  case $arch in
    amd64) machine="x86-64"; runners=("") ;;
    i386) machine="Intel 80386"; runners=("qemu-i386 -cpu pentium2") ;;
    arm64) machine="ARM aarch64"; runners=("qemu-aarch64 -cpu cortex-a53") ;;
    armel) machine="ARM, EABI5"; runners=("qemu-arm -cpu arm926" "qemu-arm -cpu arm1176") ;;
    armhf) machine="ARM, EABI5"; runners=("qemu-arm -cpu arm1176" "qemu-arm -cpu cortex-a7") ;;
    *) fail "$deb: unknown Architecture $arch"; return ;;
  esac
  local unpacked=$tmp/deb-$arch program
  dpkg-deb -x "$deb" "$unpacked"
  for program in wealthrank wealthedit; do
    file -b "$unpacked/usr/bin/$program" | grep -q "$machine.*statically linked" ||
      fail "$deb: $program is not a static $machine program"
  done

  # The manual pages as installed are readable by man.
  local page
  for page in wealthrank wealthedit; do
    MANWIDTH=80 man -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 |
      grep -q "^NAME" || fail "$deb: man -l cannot show $page.1.gz"
  done

  lintian --fail-on error,warning --display-info "$deb" || fail "$deb: lintian"

  local runner n=0
  for runner in "${runners[@]}"; do
    n=$((n + 1))
    # shellcheck disable=SC2086  # the runner's words
    run_games "$tmp/run-$arch-$n" yes $runner -- "$unpacked/usr/bin/wealthedit" \
      "$unpacked/usr/bin/wealthrank"
    same_runs "$tmp/run-$arch-$n" "$deb under ${runner:-no emulator}"
  done
}

check_zip() {
  local zip=$1 width pe
  case $(basename "$zip") in
    "wealth-tools-$version-win64.zip") width=win64; pe="PE32+ executable (console) x86-64" ;;
    "wealth-tools-$version-win32.zip") width=win32; pe="PE32 executable (console) Intel 80386" ;;
    *) fail "$zip: not a wealth-tools-$version-win64.zip or -win32.zip"; return ;;
  esac
  # The two programs, the users' README, the licence and the manual as HTML.
  local files pair
  files=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | sort | tr '\n' ' ')
  [ "$files" = "LICENSE.txt README.txt wealthedit.exe wealthedit.html wealthrank.exe wealthrank.html " ] ||
    fail "$zip: unexpected contents: $files"
  for pair in README.txt:README.md LICENSE.txt:LICENSE; do
    unzip -p "$zip" "*/${pair%%:*}" | cmp -s - "${pair#*:}" ||
      fail "$zip: its ${pair%%:*} is not ${pair#*:}"
  done

  local unpacked=$tmp/zip-$width program dlls
  mkdir "$unpacked"
  unzip -q -j "$zip" -d "$unpacked"
  for program in wealthrank wealthedit; do
    file -b "$unpacked/$program.exe" | grep -qF "$pe" ||
      fail "$zip: $program.exe is not a $pe"
    dlls=$(x86_64-w64-mingw32-objdump -p "$unpacked/$program.exe" |
      sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] ||
      fail "$zip: $program.exe needs $dlls"
  done

  # wine draws the editor's screen on a console of its own: only the saved
  # file and the statuses are the editor's.
  run_games "$tmp/run-$width" no "${wine_env[@]}" wine -- \
    "$unpacked/wealthedit.exe" "$unpacked/wealthrank.exe"
  same_runs "$tmp/run-$width" "$zip under wine"
}

for package in "${packages[@]}"; do
  if [ ! -f "$package" ]; then
    fail "no $package"
    continue
  fi
  before=$status
  status=0
  case $package in
    *.deb) check_deb "$package" ;;
    *.zip) check_zip "$package" ;;
    *) fail "$package is no .deb or .zip" ;;
  esac
  [ "$status" -eq 0 ] && echo "check_package: passed ($package)"
  [ "$before" -eq 0 ] || status=$before
done
[ "$status" -eq 0 ] && echo "check_package: every package passed (${#packages[@]})"
exit "$status"
