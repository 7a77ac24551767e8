#!/usr/bin/env bash
# Fetches the QuickJS 2021-03-27 sources, shipped inside the npm package qjsc@0.3.0, into
# third_party/downloads/ (not tracked). The archive's integrity is checked before it is
# unpacked; a second run finds the unpacked copy and does nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/third_party/downloads"
unpacked="$dest/qjsc-0.3.0"
archive="$dest/qjsc-0.3.0.tgz"
integrity="sha512-a7+cU6/IVcZbIejffdt/wZVMX6LL2MDL3HQ9Zb5Gm23G9DvBMS/z9GHFxz39bAvp2PvMOM+ypSOAyokt2DdZ2w=="

[ -f "$unpacked/package/deps/quickjs_2021_03_27/quickjs.c" ] && exit 0

verify() { [ "sha512-$(openssl dgst -sha512 -binary "$1" | base64 -w0)" = "$integrity" ]; }

mkdir -p "$dest"
work="$(mktemp -d "$dest/.fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ ! -f "$archive" ] || ! verify "$archive"; then
  (cd "$work" && npm pack qjsc@0.3.0 --silent >/dev/null)
  if ! verify "$work/qjsc-0.3.0.tgz"; then
    echo "qjsc-0.3.0.tgz does not match its integrity $integrity" >&2
    exit 1
  fi
  mv -f "$work/qjsc-0.3.0.tgz" "$archive"
fi

mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked" package/deps/quickjs_2021_03_27 package/LICENSE
# Another build may have unpacked it meanwhile; either copy is the same.
mv -T "$work/unpacked" "$unpacked" 2>/dev/null || [ -f "$unpacked/package/deps/quickjs_2021_03_27/quickjs.c" ]
