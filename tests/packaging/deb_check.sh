#!/usr/bin/env bash
# The Debian package as a user gets it, one step per test:
#   deb_check.sh build    DIR CPACK_CONFIG VERSION   makes DIR/quellon_VERSION_ARCH.deb
#   deb_check.sh lintian  DIR VERSION                Debian's checker: not even an info tag;
#       and the program's hardening, read from the file itself
#   deb_check.sh contents DIR VERSION EXPECTED       the files are exactly EXPECTED's
#   deb_check.sh install  DIR VERSION MOCK_LOGIND    dpkg installs it into a throw-away
#       root whose package database is this system's, so every dependency must be a
#       package Debian has; the installed program, manual page, changelog and
#       AppStream release tell its version, and the program makes its lock
#       request to a mock logind on a private system bus.
set -euo pipefail
step="$1"
dir="$2"
arch="$(dpkg --print-architecture)"

package() { echo "$dir/quellon_${1}_${arch}.deb"; }
fail() {
  echo "deb_check $step: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf gzip; do
  command -v "$tool" >/dev/null ||
    fail "$tool is not installed: scripts/install-deps.sh installs it (the packaging group)"
done

case "$step" in
  build)
    config="$3" version="$4"
    rm -rf "$dir"
    mkdir -p "$dir"
    cpack --config "$config" -B "$dir"
    [ -f "$(package "$version")" ] || fail "no $(package "$version"); made: $(ls "$dir")"
    [ "$(dpkg-deb --field "$(package "$version")" Version)" = "$version" ] ||
      fail "the package's version is not $version"
    ;;
  lintian)
    deb="$(package "$3")"
    # --fail-on info: a new info tag is fixed or explained, never let through.
    lintian --info --fail-on error,warning,info "$deb"
    # Relocations bound at start and then read-only, a position-independent
    # program, and fortified C library calls.
    unpacked="$(mktemp -d /tmp/quellon-deb-lintian-XXXXXX)"
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb --extract "$deb" "$unpacked"
    program="$unpacked/usr/bin/quellon"
    elf="$(readelf --file-header --program-headers --dynamic --dyn-syms --wide "$program")"
    grep -q 'FLAGS.*BIND_NOW' <<<"$elf" || fail "not linked with -z now"
    grep -q GNU_RELRO <<<"$elf" || fail "not linked with -z relro"
    grep -q 'DYN (Position-Independent' <<<"$elf" || fail "not a position-independent executable"
    grep -q ' __[a-z]*_chk@' <<<"$elf" || fail "no fortified C library calls"
    ;;
  contents)
    deb="$(package "$3")" expected="$4"
    # Files and links only; owner root, as installed.
    listing="$(dpkg-deb --contents "$deb")"
    if grep -v '^[-dl][rwx-]\{9\} root/root ' <<<"$listing"; then
      fail "entries not owned by root/root (above)"
    fi
    actual="$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)"
    if ! diff -u <(grep -v '^#' "$expected" | sort) <(echo "$actual"); then
      fail "the package's files differ from $expected (- expected, + packaged)"
    fi
    ;;
  install)
    version="$3" mock="$4"
    work="$(mktemp -d /tmp/quellon-deb-install-XXXXXX)"
    mock_dir="$work/bus"
    mkdir -p "$mock_dir"
    cleanup() {
      /usr/bin/python3 "$mock" stop --dir "$mock_dir" >/dev/null 2>&1 || true
      rm -rf "$work"
    }
    trap cleanup EXIT
    root="$work/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    # This system's package database, without its file lists: dpkg checks
    # the dependencies against what is installed here.
    cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
    dpkg-query --show --showformat '${binary:Package}\n' | while read -r name; do
      : >"$root/var/lib/dpkg/info/$name.list"
    done
    dpkg --root="$root" --log=/dev/null --install "$(package "$version")" ||
      fail "dpkg could not install the package"
    program="$root/usr/bin/quellon"
    said="$(dpkg-query --admindir="$root/var/lib/dpkg" --show --showformat '${Version}' quellon)"
    [ "$said" = "$version" ] || fail "the installed package is version '$said', not $version"
    share="$root/usr/share"
    manual="$(gzip -dc "$share/man/man1/quellon.1.gz")"
    grep -q "^\.TH QUELLON 1 \"[^\"]*\" \"Quellon $version\"" <<<"$manual" ||
      fail "quellon(1) does not name version $version"
    changelog="$(gzip -dc "$share/doc/quellon/changelog.gz")"
    [[ "$changelog" == "quellon ($version) "* ]] || fail "the changelog's latest entry is not $version"
    grep -q "<release version=\"$version\"" "$share/metainfo/"*.metainfo.xml ||
      fail "the AppStream data has no release $version"

    eval "$(/usr/bin/python3 "$mock" start --dir "$mock_dir")"
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CACHE_HOME="$work/cache" "$program" /LOCK &
    pid=$!
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "quellon /LOCK ended with $status"
    calls="$(/usr/bin/python3 "$mock" calls --dir "$mock_dir")"
    expected="$(printf 'GetSessionByPID %s\nLockSession c1' "$pid")"
    [ "$calls" = "$expected" ] || fail "logind received:
$calls
expected:
$expected"
    echo "the installed quellon /LOCK made: $(tr '\n' ';' <<<"$calls")"
    ;;
  *)
    fail "unknown step (build, lintian, contents, install)"
    ;;
esac
