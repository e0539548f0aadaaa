#!/usr/bin/env bash
# Checks the packages the workflows make: the Debian packages of the
# package preset (amd64) and of the Linux cross presets (i386 from i686,
# arm64 from aarch64, armel and armhf from the armel build), and the .zips
# of the windows (win64) and win32 presets.
#
# Every Debian package: exactly the files it should hold (lintian's
# overrides among them, which only the package carries), its control fields,
# Architecture included, its programs' machine and that they are stripped
# (no symbols, no .comment), its README.md.gz, that man reads its pages, and
# lintian --pedantic (any tag fails). Every .zip: its files, in order and
# without owners, its licence, that both programs are static console
# programs of its width needing only KERNEL32 and msvcrt, with the subsystem
# version their imports need; its README for Windows (CR LF, ASCII, nothing
# of Linux, no file the zip lacks, README.md's statuses, the oldest Windows),
# and the nightly job printed there, run under wine's cmd.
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

  # Exactly these files, with these modes, and every directory 0755.
  local contents expected
  contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}' | sort)
  expected=$(sort <<'EOF'
-rwxr-xr-x ./usr/bin/wealthrank
-rwxr-xr-x ./usr/bin/wealthedit
-rw-r--r-- ./usr/share/man/man1/wealthrank.1.gz
-rw-r--r-- ./usr/share/man/man1/wealthedit.1.gz
-rw-r--r-- ./usr/share/doc/wealth-tools/copyright
-rw-r--r-- ./usr/share/doc/wealth-tools/changelog.gz
-rw-r--r-- ./usr/share/doc/wealth-tools/README.md.gz
-rw-r--r-- ./usr/share/lintian/overrides/wealth-tools
EOF
  )
  [ "$contents" = "$expected" ] ||
    fail "$deb: its files are not the expected ones: $(diff <(echo "$expected") <(echo "$contents") | grep '^[<>]' | tr '\n' ' ')"
  if dpkg-deb -c "$deb" | awk '$1 ~ /^d/' | grep -v '^drwxr-xr-x '; then
    fail "$deb: a directory that is not drwxr-xr-x"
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
    # Stripped of the symbols and of the compiler's notes.
    if readelf -SW "$unpacked/usr/bin/$program" | grep -E ' \.(symtab|comment) '; then
      fail "$deb: $program has a section that the strip should have removed"
    fi
  done
  # The README is the tree's, compressed without a name or a time (gzip -n:
  # the header's flags and time, bytes 3 to 7, are zero).
  local readme=$unpacked/usr/share/doc/wealth-tools/README.md.gz
  gzip -dc "$readme" | cmp -s - README.md ||
    fail "$deb: README.md.gz is not the tree's README.md"
  [ "$(od -An -tx1 -j3 -N5 "$readme" | tr -d ' \n')" = 0000000000 ] ||
    fail "$deb: README.md.gz carries a name or a time"

  # The manual pages as installed are readable by man.
  local page
  for page in wealthrank wealthedit; do
    MANWIDTH=80 man -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 |
      grep -q "^NAME" || fail "$deb: man -l cannot show $page.1.gz"
  done

  # Every tag lintian has, the pedantic ones included, fails (only the
  # package's own overrides, doc/lintian-overrides, may silence one).
  lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" ||
    fail "$deb: lintian"

  local runner n=0
  for runner in "${runners[@]}"; do
    n=$((n + 1))
    # shellcheck disable=SC2086  # the runner's words
    run_games "$tmp/run-$arch-$n" yes $runner -- "$unpacked/usr/bin/wealthedit" \
      "$unpacked/usr/bin/wealthrank"
    same_runs "$tmp/run-$arch-$n" "$deb under ${runner:-no emulator}"
  done
}

# The Windows versions (NT major.minor) that first have a call newer than
# Windows XP which the programs, the C and C++ run-time or winpthread may
# import; every other call is taken to be XP's. A program's header must
# name, as its subsystem version, the newest version its imports need:
# older, and that Windows starts it only to fail on a missing entry point;
# newer, and it refuses a Windows that would run it.
newer_calls="
6.0 AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
6.0 ReleaseSRWLockShared InitializeSRWLock InitializeConditionVariable
6.0 SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
6.0 WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize
6.0 InitOnceComplete GetTickCount64 CreateSymbolicLinkW GetFinalPathNameByHandleW
6.0 GetFileInformationByHandleEx SetFileInformationByHandle CancelIoEx
6.0 CreateEventExW CreateMutexExW CreateSemaphoreExW InitializeCriticalSectionEx
6.0 GetLocaleInfoEx CompareStringEx LCMapStringEx QueryFullProcessImageNameW
6.0 GetConsoleScreenBufferInfoEx SetConsoleScreenBufferInfoEx
6.1 TryAcquireSRWLockExclusive TryAcquireSRWLockShared
6.2 GetSystemTimePreciseAsFileTime CreateFile2 WaitOnAddress WakeByAddressSingle
6.2 WakeByAddressAll
10.0 SetThreadDescription GetThreadDescription CreatePseudoConsole"
windows_name() {
  case $1 in
    5.1) echo "Windows XP" ;; 5.2) echo "Windows XP x64" ;;
    6.0) echo "Windows Vista" ;; 6.1) echo "Windows 7" ;;
    6.2) echo "Windows 8" ;; 6.3) echo "Windows 8.1" ;; 10.0) echo "Windows 10" ;;
    *) echo "Windows NT $1" ;;
  esac
}
# needed_windows PROGRAM FLOOR: the version PROGRAM's imports need (at least
# FLOOR, the oldest Windows of its width), then each import that needs it.
needed_windows() {
  x86_64-w64-mingw32-objdump -p "$1" |
    awk '/^\tDLL Name: /{imports = 1; next}
         imports && $1 ~ /^[0-9a-f]+$/ && NF >= 3 {print $3}' |
    awk -v floor="$2" -v table="$newer_calls" '
      function number(v, p) { split(v, p, "."); return p[1] * 100 + p[2] }
      BEGIN {
        n = split(table, lines, "\n")
        for (i = 1; i <= n; i++) {
          k = split(lines[i], words, " ")
          for (j = 2; j <= k; j++) since[words[j]] = words[1]
        }
        best = floor
      }
      $1 in since {
        calls[$1] = since[$1]
        if (number(since[$1]) > number(best)) best = since[$1]
      }
      END {
        printf "%s", best
        for (c in calls) if (calls[c] == best) printf " %s", c
        print ""
      }'
}

check_zip() {
  local zip=$1 width pe floor
  case $(basename "$zip") in
    "wealth-tools-$version-win64.zip") width=win64; floor=5.2; pe="PE32+ executable (console) x86-64" ;;
    "wealth-tools-$version-win32.zip") width=win32; floor=5.1; pe="PE32 executable (console) Intel 80386" ;;
    *) fail "$zip: not a wealth-tools-$version-win64.zip or -win32.zip"; return ;;
  esac
  # The two programs, the users' README, the licence and the manual as HTML.
  local files
  files=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | sort | tr '\n' ' ')
  [ "$files" = "LICENSE.txt README.txt wealthedit.exe wealthedit.html wealthrank.exe wealthrank.html " ] ||
    fail "$zip: unexpected contents: $files"
  unzip -p "$zip" "*/LICENSE.txt" | cmp -s - LICENSE ||
    fail "$zip: its LICENSE.txt is not LICENSE"
  # The same zip whoever packs it where: its entries sorted, no owner.
  unzip -Z1 "$zip" | LC_ALL=C sort -c 2>/dev/null ||
    fail "$zip: its entries are not sorted by name"
  if zipinfo -v "$zip" | grep -q 'UID/GID'; then
    fail "$zip: its entries name their owner"
  fi

  local unpacked=$tmp/zip-$width program dlls needed subsystem oldest=
  mkdir "$unpacked"
  unzip -q -j "$zip" -d "$unpacked"
  for program in wealthrank wealthedit; do
    file -b "$unpacked/$program.exe" | grep -qF "$pe" ||
      fail "$zip: $program.exe is not a $pe"
    dlls=$(x86_64-w64-mingw32-objdump -p "$unpacked/$program.exe" |
      sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] ||
      fail "$zip: $program.exe needs $dlls"
    needed=$(needed_windows "$unpacked/$program.exe" "$floor")
    subsystem=$(x86_64-w64-mingw32-objdump -p "$unpacked/$program.exe" |
      awk '/^MajorSubsystemVersion/ {major = $2} /^MinorSubsystemVersion/ {minor = $2}
           END {print major "." minor}')
    [ "$subsystem" = "${needed%% *}" ] ||
      fail "$zip: $program.exe says subsystem $subsystem; its imports need ${needed%% *} ($(windows_name "${needed%% *}"): ${needed#* })"
    # The README names the oldest Windows both run on.
    if [ -z "$oldest" ] || [ "$(printf '%s\n' "$oldest" "${needed%% *}" | sort -V | tail -1)" != "$oldest" ]; then
      oldest=${needed%% *}
    fi
  done
  check_windows_readme "$zip" "$unpacked/README.txt" "$files" "$(windows_name "$oldest")"

  # wine draws the editor's screen on a console of its own: only the saved
  # file and the statuses are the editor's.
  run_games "$tmp/run-$width" no "${wine_env[@]}" wine -- \
    "$unpacked/wealthedit.exe" "$unpacked/wealthrank.exe"
  same_runs "$tmp/run-$width" "$zip under wine"
  run_nightly_job "$zip" "$unpacked" "$tmp/nightly-$width"
}

# check_windows_readme ZIP README FILES WINDOWS: the zip's README is plain
# ASCII with CR LF line ends, names no file that is not in the zip (FILES)
# and nothing of Linux, holds every status of README.md's table, and names
# WINDOWS as the oldest.
check_windows_readme() {
  local zip=$1 readme=$2 files=$3 windows=$4 name row
  if [ "$(tr -cd '\r' <"$readme" | wc -c)" != "$(tr -cd '\n' <"$readme" | wc -c)" ] ||
    LC_ALL=C grep -q -v $'\r$' "$readme"; then
    fail "$zip: README.txt has a line that does not end in CR LF"
  fi
  ! LC_ALL=C grep -q -P '[^\x20-\x7e\r]' "$readme" ||
    fail "$zip: README.txt is not plain ASCII"
  if grep -n -Eiw 'apt|apt-get|dpkg|cron|crontab|man|sudo|sh|bash' "$readme" ||
    grep -n -E '/usr|/etc|\.deb|\.md\b|doc/|\]\(' "$readme"; then
    fail "$zip: README.txt speaks of Linux or links a file of the source tree"
  fi
  # (%~dp0, the folder of the nightly job, is no part of a name.)
  for name in $(sed 's/%~dp0//g' "$readme" |
    grep -oE '\b[A-Za-z0-9_-]+\.(txt|html?|exe|md|png|pdf)\b' | sort -u); do
    [[ " $files" == *" $name "* ]] || fail "$zip: README.txt names $name, which the zip lacks"
  done
  while read -r row; do
    grep -q "^  $row  " "$readme" ||
      fail "$zip: README.txt lacks status $row of README.md"
  done < <(sed -n 's/^| \([0-9][0-9, ]*[0-9]\) | .*/\1/p' README.md)
  grep -q "$windows or later" "$readme" ||
    fail "$zip: README.txt does not name $windows as the oldest Windows"
}

# run_nightly_job ZIP DIR OUT: the README's nightly.cmd, as printed but for
# the game's folder, beside the programs in DIR, under wine's cmd on a
# sample game: the lists of the x86-64 wealthrank and status 0; then,
# QZCORP.DAT gone, status 2 and the reason in wealthrank.err; then, the
# folder gone, status 3.
run_nightly_job() {
  local zip=$1 dir=$2 out=$3 line game code
  mkdir -p "$out"
  "$reference/tools/make_sample_game" "$out/x86-64" 1 >/dev/null
  (cd "$out/x86-64" && "$reference/analyzer/wealthrank" >/dev/null)
  "$reference/tools/make_sample_game" "$out/game" 1 >/dev/null
  game="Z:${out//\//\\}\\game"
  : >"$dir/nightly.cmd"
  while IFS= read -r line; do
    printf '%s\n' "${line//'C:\GAME'/"$game"}" >>"$dir/nightly.cmd"
  done < <(sed -n '/^    @echo off\r$/,/^\r$/{/^\r$/d;s/^    //;p}' "$dir/README.txt")
  grep -q 'wealthrank.exe' "$dir/nightly.cmd" ||
    { fail "$zip: README.txt has no nightly.cmd"; return; }
  local job=("${wine_env[@]}" wine cmd /c "Z:${dir//\//\\}\\nightly.cmd")
  "${job[@]}" && code=0 || code=$?
  [ "$code" = 0 ] || fail "$zip: the README's nightly.cmd ended with $code"
  for line in QZVALUE.CLR QZVALUE.BW; do
    cmp -s "$out/game/$line" "$out/x86-64/$line" ||
      fail "$zip: the README's nightly.cmd: $line differs from x86-64's"
  done
  rm "$out/game/QZCORP.DAT"
  "${job[@]}" && code=0 || code=$?
  if [ "$code" != 2 ] || ! grep -q 'QZCORP\.DAT' "$dir/wealthrank.err"; then
    fail "$zip: the README's nightly.cmd without QZCORP.DAT: status $code, $(cat "$dir/wealthrank.err" 2>&1)"
  fi
  rm -r "$out/game"
  "${job[@]}" && code=0 || code=$?
  [ "$code" = 3 ] || fail "$zip: the README's nightly.cmd without the game: status $code"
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
