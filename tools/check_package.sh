#!/usr/bin/env bash
# Checks the Debian package made by `cmake --workflow --preset package`:
# the files it holds (lintian's overrides among them, which only the
# package carries), its control fields, and lintian (errors and warnings
# fail; the informational tags are printed).
#   tools/check_package.sh [build/package/wealth-tools_*.deb]
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
debs=("${1:-}")
[ -n "${debs[0]}" ] || debs=(build/package/wealth-tools_*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
  echo "check_package: expected one package, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}

status=0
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
  if ! grep -qxF -- "$entry" <<<"$contents"; then
    echo "check_package: $deb lacks $entry" >&2
    status=1
  fi
done
# Nothing outside /usr, nothing in the build tree's paths.
if grep -v ' \./usr/\| \./$' <<<"$contents"; then
  echo "check_package: files outside /usr" >&2
  status=1
fi

for field in Package Version Maintainer Section Description; do
  if [ -z "$(dpkg-deb -f "$deb" "$field")" ]; then
    echo "check_package: no $field field" >&2
    status=1
  fi
done
# Only the C and C++ run-time libraries may be needed.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/ //g')
for dep in $depends; do
  case $dep in
    libc6 | libstdc++6 | libgcc-s1) ;;
    *) echo "check_package: unexpected dependency $dep" >&2; status=1 ;;
  esac
done

# The manual pages as installed are readable by man.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
for page in wealthrank wealthedit; do
  if ! MANWIDTH=80 man -l "$tmp/usr/share/man/man1/$page.1.gz" 2>&1 |
      grep -q "^NAME"; then
    echo "check_package: man -l cannot show $page.1.gz" >&2
    status=1
  fi
done

lintian --fail-on error,warning --display-info "$deb" || status=1
[ "$status" -eq 0 ] && echo "check_package: passed ($deb)"
exit "$status"
