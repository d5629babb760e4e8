#!/usr/bin/env bash
# What tools/release wrote into DIST, against the build's own binary: the
# three files named by the binary's version and their sums; the browser zip
# holding the site alone; the Windows zip holding the exe, its README and the
# real licence notices of the libraries in it; the Debian package with the
# files it should install and no lintian error. Then, as root (or through
# sudo without a password), the package is installed with apt: the program
# runs from PATH in another folder and renders the build's frame byte for
# byte, the manual page renders and documents every option, the desktop
# entry finds its program and icon; and removal leaves no file behind.
# Without root that part is skipped (exit 77) once the rest has passed.
#
#   tests/end_to_end/release.sh BINARY DIST
dist=$(realpath "$2")
source "$(dirname "$0")/scratch.sh"

version=$("$bin" --version | awk '{ print $2; exit }')
[[ $("$bin" --version) =~ ^beatmarch\ [0-9]+\.[0-9]+\.[0-9]+(\ \(commit\ [0-9a-z.-]+\))?$ ]] ||
  fail "--version says: $("$bin" --version)"
deb=beatmarch_${version}_$(dpkg --print-architecture).deb
web=beatmarch-$version-web
windows=beatmarch-$version-windows

# The three files and their sums, nothing more and nothing less.
for file in "$deb" "$web.zip" "$windows.zip" SHA256SUMS; do
  [ -s "$dist/$file" ] || fail "no $file in $dist (tools/release writes it)"
done
[ $failures = 0 ] || exit $failures
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort | tr '\n' ' ')" = "$(printf '%s\n' "$deb" "$web.zip" "$windows.zip" | sort | tr '\n' ' ')" ] ||
  fail "SHA256SUMS lists: $(awk '{ print $2 }' "$dist/SHA256SUMS" | tr '\n' ' ')"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) > sums.out 2>&1 || fail "SHA256SUMS does not hold: $(cat sums.out)"

# A zip's entries, one a line, sorted; and one entry's bytes.
zip_names() { python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$1"; }
zip_file() { python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$1" "$2"; }

expected=$(printf '%s\n' "$web/" "$web/beatmarch.js" "$web/beatmarch.wasm" "$web/index.html" | sort)
[ "$(zip_names "$dist/$web.zip")" = "$expected" ] || fail "$web.zip holds: $(zip_names "$dist/$web.zip" | tr '\n' ' ')"
zip_file "$dist/$web.zip" "$web/index.html" | grep -q "<footer>beatmarch $version</footer>" ||
  fail "the page's footer does not name beatmarch $version"

# Each notice with a phrase of the licence it must hold: taken from the
# sources, not written anew.
notices=(
  "SDL2.txt:Sam Lantinga"
  "SDL2_mixer.txt:Sam Lantinga"
  "dr_mp3.txt:MIT No Attribution"
  "libpng.txt:PNG Reference Library License"
  "zlib.txt:Jean-loup Gailly"
  "libepoxy.txt:Intel Corporation"
  "mingw-w64.txt:winpthreads"
  "gcc-runtime.txt:GCC RUNTIME LIBRARY EXCEPTION"
)
expected=$({
  printf "$windows/%s\n" "" beatmarch.exe README.txt LICENSE.txt licenses/
  for row in "${notices[@]}"; do echo "$windows/licenses/${row%%:*}"; done
} | sort)
[ "$(zip_names "$dist/$windows.zip")" = "$expected" ] ||
  fail "$windows.zip holds: $(zip_names "$dist/$windows.zip" | tr '\n' ' '), expected $(echo $expected)"
for row in "${notices[@]}"; do
  IFS=: read -r name phrase <<< "$row"
  zip_file "$dist/$windows.zip" "$windows/licenses/$name" | grep -qiF "$phrase" ||
    fail "licenses/$name does not hold \"$phrase\""
done
zip_file "$dist/$windows.zip" "$windows/beatmarch.exe" | head -c 2 | grep -q '^MZ' || fail "beatmarch.exe is no Windows program"
zip_file "$dist/$windows.zip" "$windows/README.txt" > readme.txt
grep -q "beatmarch $version for Windows"$'\r'"$" readme.txt || fail "README.txt does not name $version with CR LF line ends"
[ "$(grep -c $'\r$' readme.txt)" = "$(wc -l < readme.txt)" ] || fail "README.txt has lines without CR LF"

# The package: its name, version and computed dependencies, its files, and
# lintian's verdict (warnings are shown, errors fail).
[ "$(dpkg-deb -f "$dist/$deb" Package Version | tr '\n' ' ')" = "Package: beatmarch Version: $version " ] ||
  fail "$deb's control: $(dpkg-deb -f "$dist/$deb" Package Version | tr '\n' ' ')"
depends=$(dpkg-deb -f "$dist/$deb" Depends)
for library in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libpng16-16 libc6; do
  [[ $depends == *"$library "* ]] || fail "$deb does not depend on $library: $depends"
done
installs=(/usr/bin/beatmarch /usr/share/man/man1/beatmarch.1.gz /usr/share/doc/beatmarch/README.md
          /usr/share/doc/beatmarch/copyright /usr/share/doc/beatmarch/changelog.gz
          /usr/share/applications/beatmarch.desktop /usr/share/icons/hicolor/256x256/apps/beatmarch.png)
# Every path in the package (folders too, which removal must take when it
# brought them), and its files, which must be those above.
dpkg-deb -c "$dist/$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }' | sort > contents.txt
dpkg-deb -c "$dist/$deb" | awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $6 }' | sort > files.txt
[ "$(cat files.txt)" = "$(printf '%s\n' "${installs[@]}" | sort)" ] || fail "$deb holds the files: $(tr '\n' ' ' < files.txt)"
lintian --fail-on error "$dist/$deb" > lintian.out 2>&1 || fail "lintian: $(cat lintian.out)"
grep -v "running with root privileges" lintian.out | sed 's/^/lintian: /'

# The rest installs the package on this machine.
as_root=""
if [ "$(id -u)" != 0 ]; then
  if ! sudo -n true 2> /dev/null; then
    echo "install checks skipped: they need root, or sudo without a password"
    [ $failures = 0 ] && exit 77
    exit $failures
  fi
  as_root="sudo -n"
fi
if dpkg-query -W -f='${Status}' beatmarch 2> /dev/null | grep -q "ok installed"; then
  fail "a beatmarch package is installed already; the test installs and removes its own"
  exit $failures
fi

# Which of the package's paths (shared folders such as /usr/bin) were there
# before it: removal must leave those and take every other.
while read -r path; do
  [ ! -e "$path" ] || echo "$path"
done < contents.txt > existing.txt
installed=false
purge() { $as_root apt-get remove --purge -y -q -o DPkg::Lock::Timeout=300 beatmarch > purge.log 2>&1; }
trap 'if $installed; then purge; fi; cleanup' EXIT
cp -- "$dist/$deb" "$work/$deb"
chmod a+r "$work/$deb"
if ! DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends \
     -o DPkg::Lock::Timeout=300 "$work/$deb" > install.log 2>&1; then
  fail "apt-get install ./$deb: $(tail -3 install.log)"
  exit $failures
fi
installed=true
dpkg -L beatmarch | sort > listed.txt

# From PATH, in another folder, with no display: the build's own frame.
mkdir elsewhere
(
  cd elsewhere || exit 1
  [ "$(command -v beatmarch)" = /usr/bin/beatmarch ] || echo "FAIL: beatmarch on PATH is $(command -v beatmarch)"
  [ "$(beatmarch --version)" = "$("$bin" --version)" ] || echo "FAIL: the installed --version says $(beatmarch --version)"
  beatmarch --frame 100 --size 64x36 --out x.png 2> frame.err || echo "FAIL: the installed --frame exited $?: $(cat frame.err)"
) > installed.out
grep '^FAIL' installed.out && failures=$((failures + $(grep -c '^FAIL' installed.out)))
"$bin" --frame 100 --size 64x36 --out build.png || fail "the build's --frame exited $?"
cmp -s elsewhere/x.png build.png || fail "the installed program's frame differs from the build's"

# The manual page: found by name, rendered without a warning, naming the
# version, and holding every option that --help lists.
[ "$(man -w beatmarch 2> /dev/null)" = /usr/share/man/man1/beatmarch.1.gz ] || fail "man -w beatmarch: $(man -w beatmarch 2>&1)"
LC_ALL=C MANWIDTH=80 man --warnings -l /usr/share/man/man1/beatmarch.1.gz 2> man.err | col -b > man.txt
[ ! -s man.err ] || fail "man -l warns: $(head -3 man.err)"
grep -q "beatmarch $version" man.txt || fail "the manual page does not name beatmarch $version"
for option in $("$bin" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" man.txt || fail "the manual page does not document $option"
done

# The menu entry starts the program on PATH and shows the icon installed.
entry=/usr/share/applications/beatmarch.desktop
command -v "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")" > /dev/null || fail "$entry's Exec is not on PATH"
icon=/usr/share/icons/hicolor/256x256/apps/$(sed -n 's/^Icon=//p' "$entry").png
[ "$(file -b "$icon" 2> /dev/null | cut -d, -f1-2)" = "PNG image data, 256 x 256" ] || fail "no 256x256 icon at $icon"

# Removal leaves nothing of the package: every path it brought that was not
# there before is gone, and dpkg forgets it.
purge || fail "apt-get remove --purge: $(tail -3 purge.log)"
installed=false
left=$(grep -vxF -f existing.txt listed.txt | while read -r path; do [ ! -e "$path" ] || echo "$path"; done)
[ -z "$left" ] || fail "removal left: $left"
status=$(dpkg-query -W -f='${Status}' beatmarch 2> /dev/null)
[ -z "$status" ] || [[ $status == *not-installed ]] || fail "dpkg still holds beatmarch: $status"
[ "$(wc -l < listed.txt)" -ge ${#installs[@]} ] || fail "dpkg -L listed only $(wc -l < listed.txt) paths"

[ $failures = 0 ] && echo "release: all passed"
exit $failures
