#!/usr/bin/env bash
# What tools/release wrote into DIST, against the build's own binary: the
# three files named by the binary's version and their sums; the browser zip
# holding the site and its licence notices; the Windows zip holding the exe,
# its README, the timeline file format and the real licence notices of the
# libraries in it; tools/release --production packaging a production of
# --new's as two zips named after it, its files beside the page and the exe;
# the Debian package with the files it should install, a
# copyright file with every built-in library's notice, and no lintian error.
# Every file that a release's build compiles or links from outside the
# repository must be covered by a row of packaging/built-in-libraries.txt
# whose notice that release carries. Then, as root (or through sudo without a
# password), the package is installed with apt: the program runs from PATH in
# another folder and renders the build's frame byte for byte, the manual page
# renders, documents every option and names installed documents, the
# documents --help points to are installed, the desktop entry finds its
# program and icon; and removal leaves no file behind. Without root that part
# is skipped (exit 77) once the rest has passed.
#
#   tests/end_to_end/release.sh BINARY DIST
dist=$(realpath "$2")
repo=$(cd "$(dirname "$0")/../.." && pwd)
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

# Each notice a release carries, with a phrase of the licence it must hold:
# taken from the sources, not written anew. A zip's notice is
# licenses/NAME.txt; the package's is the copyright file's paragraphs under
# NAME/, with beatmarch's own licence as "-".
notices=(
  "windows SDL2            Sam Lantinga"
  "windows SDL2            SunPro"
  "windows SDL2_mixer      Sam Lantinga"
  "windows SDL2_mixer      Sean Barrett"
  "windows dr_mp3          MIT No Attribution"
  "windows dr_flac         MIT No Attribution"
  "windows libpng          PNG Reference Library License"
  "windows zlib            Jean-loup Gailly"
  "windows libepoxy        Intel Corporation"
  "windows mingw-w64       winpthreads"
  "windows gcc-runtime     GCC RUNTIME LIBRARY EXCEPTION"
  "windows CLI11           University of Cincinnati"
  "windows toml++          Mark Gillard"
  "web     emscripten      The Emscripten Authors"
  "web     toml++          Mark Gillard"
  "web     emscripten      musl"
  "deb     -               the beatmarch developers"
  "deb     CLI11           Henry Schreiner"
  "deb     toml++          Mark Gillard"
  "deb     imgui           Omar Cornut"
)
# The notices of one release, one name a line.
notice_names() { for row in "${notices[@]}"; do read -r release name _ <<< "$row"; [ "$release" != "$1" ] || echo "$name"; done | sort -u; }

expected=$({
  printf "$web/%s\n" "" beatmarch.js beatmarch.wasm index.html LICENSE.txt licenses/
  notice_names web | sed "s|.*|$web/licenses/&.txt|"
} | sort)
[ "$(zip_names "$dist/$web.zip")" = "$expected" ] ||
  fail "$web.zip holds: $(zip_names "$dist/$web.zip" | tr '\n' ' '), expected $(echo $expected)"
zip_file "$dist/$web.zip" "$web/index.html" | grep -q "<footer>beatmarch $version</footer>" ||
  fail "the page's footer does not name beatmarch $version"
zip_file "$dist/$web.zip" "$web/LICENSE.txt" | cmp -s - "$repo/LICENSE" || fail "$web.zip's LICENSE.txt is not beatmarch's LICENSE"

expected=$({
  printf "$windows/%s\n" "" beatmarch.exe README.txt LICENSE.txt timeline.md production.md licenses/
  notice_names windows | sed "s|.*|$windows/licenses/&.txt|"
} | sort)
[ "$(zip_names "$dist/$windows.zip")" = "$expected" ] ||
  fail "$windows.zip holds: $(zip_names "$dist/$windows.zip" | tr '\n' ' '), expected $(echo $expected)"
zip_file "$dist/$windows.zip" "$windows/beatmarch.exe" | head -c 2 | grep -q '^MZ' || fail "beatmarch.exe is no Windows program"
# Text for Notepad: CR LF line ends, and the repository's words.
zip_file "$dist/$windows.zip" "$windows/README.txt" > readme.txt
grep -q "beatmarch $version for Windows"$'\r'"$" readme.txt || fail "README.txt does not name $version with CR LF line ends"
zip_file "$dist/$windows.zip" "$windows/timeline.md" > timeline.md
tr -d '\r' < timeline.md | cmp -s - "$repo/docs/timeline.md" || fail "$windows.zip's timeline.md is not docs/timeline.md"
for text in readme.txt timeline.md; do
  [ "$(grep -c $'\r$' $text)" = "$(wc -l < $text)" ] || fail "$windows.zip's $text has lines without CR LF"
done
grep -q "^timeline.md" readme.txt || fail "README.txt does not point to timeline.md"

# A production of one's own: the two zips named after it (its name made safe
# for a file name), the page's or the exe's files with production.toml and
# every file it names beside them, the music among them, and nothing else of
# its folder.
"$bin" --new own > /dev/null 2>&1 || fail "--new own exited $?"
sed -i '0,/^name = .*/s//name = "Release test: own light!"/; s/^# music = "song.ogg".*/music = "song.ogg"/' own/production.toml
echo "not played here" > own/song.ogg
echo "a maker's notes" > own/notes.txt
own=Release-test-own-light
production_files=$(cd own && find . -mindepth 1 ! -name notes.txt \( -type d -printf '%P/\n' -o -printf '%P\n' \))
[[ $production_files == *song.ogg* && $production_files == *shaders/*.glsl* ]] || fail "--new own wrote: $production_files"
if "$repo/tools/release" --uncommitted --production own > own-release.log 2>&1; then
  for release in "web index.html beatmarch.js beatmarch.wasm" "windows beatmarch.exe"; do
    read -r kind program <<< "$release"
    zip=$repo/dist/$own-$kind.zip
    expected=$({
      printf "$own-$kind/%s\n" "" $program LICENSE.txt licenses/ $production_files
      notice_names "$kind" | sed "s|.*|$own-$kind/licenses/&.txt|"
    } | sort)
    [ "$(zip_names "$zip")" = "$expected" ] || fail "$own-$kind.zip holds: $(zip_names "$zip" | tr '\n' ' '), expected $(echo $expected)"
    zip_file "$zip" "$own-$kind/production.toml" | cmp -s - own/production.toml ||
      fail "$own-$kind.zip's production.toml is not the folder's"
    rm -f -- "$zip"
  done
else
  fail "tools/release --production exited $?: $(tail -3 own-release.log)"
fi

# The package: its name, version and computed dependencies, its files, and
# lintian's verdict (warnings are shown, errors fail).
[ "$(dpkg-deb -f "$dist/$deb" Package Version | tr '\n' ' ')" = "Package: beatmarch Version: $version " ] ||
  fail "$deb's control: $(dpkg-deb -f "$dist/$deb" Package Version | tr '\n' ' ')"
depends=$(dpkg-deb -f "$dist/$deb" Depends)
for library in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libepoxy0 libpng16-16 libc6; do
  [[ $depends == *"$library "* ]] || fail "$deb does not depend on $library: $depends"
done
installs=(/usr/bin/beatmarch /usr/share/man/man1/beatmarch.1.gz /usr/share/doc/beatmarch/README.md
          /usr/share/doc/beatmarch/timeline.md /usr/share/doc/beatmarch/production.md /usr/share/doc/beatmarch/copyright /usr/share/doc/beatmarch/changelog.gz
          /usr/share/applications/beatmarch.desktop /usr/share/icons/hicolor/256x256/apps/beatmarch.png)
# Every path in the package (folders too, which removal must take when it
# brought them), and its files, which must be those above.
dpkg-deb -c "$dist/$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }' | sort > contents.txt
dpkg-deb -c "$dist/$deb" | awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $6 }' | sort > files.txt
[ "$(cat files.txt)" = "$(printf '%s\n' "${installs[@]}" | sort)" ] || fail "$deb holds the files: $(tr '\n' ' ' < files.txt)"
lintian --fail-on error "$dist/$deb" > lintian.out 2>&1 || fail "lintian: $(cat lintian.out)"
grep -v "running with root privileges" lintian.out | sed 's/^/lintian: /'

# The copyright file in Debian's machine-readable format: each paragraph's
# licence has its text, in a paragraph of its own or its own lines.
dpkg-deb --fsys-tarfile "$dist/$deb" | tar -xO ./usr/share/doc/beatmarch/copyright > copyright.txt
head -n 1 copyright.txt | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in Debian's machine-readable format: $(head -n 1 copyright.txt)"
missing=$(awk 'BEGIN { RS = ""; FS = "\n" }
  $1 ~ /^License:/ { defined[substr($1, 10)] = 1 }
  $1 ~ /^Files:/ { for (i = 2; i <= NF; i++) if ($i ~ /^License:/ && $(i + 1) !~ /^ /) used[substr($i, 10)] = 1 }
  END { for (expression in used) {
          gsub(/[(),]/, " ", expression)
          n = split(expression, names, / +/)
          for (j = 1; j <= n; j++) if (names[j] !~ /^(or|and|)$/ && !(names[j] in defined)) print names[j]
        } }' copyright.txt)
[ -z "$missing" ] || fail "the copyright file names licences without their text: $missing"

# Every notice of the table in its release, holding its phrase.
for row in "${notices[@]}"; do
  read -r release name phrase <<< "$row"
  case $release in
    deb)
      if [ "$name" = - ]; then
        text=$(awk 'BEGIN { RS = "" } /^Files: \*\n/' copyright.txt)
      else
        text=$(awk -v folder="$name/" 'BEGIN { RS = "" } index($0, "Files: " folder) == 1' copyright.txt)
      fi ;;
    web) text=$(zip_file "$dist/$web.zip" "$web/licenses/$name.txt") ;;
    windows) text=$(zip_file "$dist/$windows.zip" "$windows/licenses/$name.txt") ;;
  esac
  [[ $text == *"$phrase"* ]] || fail "$release: the notice of $name does not hold \"$phrase\""
done

# What each release's build really compiles or links in, against the rows of
# packaging/built-in-libraries.txt. A build tree's dependency lists (the
# compiler's own, as the build keeps them) name every source and header its
# objects were made from, and its link command every library: files from
# outside the repository, from build-windows-deps/, where other people's
# code is built, or from build-emscripten/third-party/, where tools/web puts
# the headers it copies, are others' code. The release test runs after tools/release,
# which has just built all three trees.
# Those files of the tree's TARGET, one a line.
build_inputs() {  # tree target
  local tree=$1 target=$2 link compiler token library objects=()
  (
    cd "$tree" || exit 1
    if [ -f build.ninja ]; then
      link=$(ninja -t commands "$target" | tail -n 1)
      mapfile -t objects < <(ninja -t inputs "$target" | grep -E '\.o(bj)?$')
      ninja -t deps "${objects[@]}" | sed -n 's/^    //p'
    else
      # emscripten's link names its objects and libraries in response files.
      link=$(for token in $(cat "CMakeFiles/$target.dir/link.txt"); do
               [[ $token == @* ]] && cat "${token#@}" || echo "$token"
             done)
      for token in $link; do
        case $token in
          *.o) cat "$token.d" ;;
          lib*.a) library=${token#lib}; find "CMakeFiles/${library%.a}.dir" -name '*.o.d' -exec cat {} + ;;
        esac
      done | tr -s ' \\' '\n\n' | grep -v -e ':$' -e '^$'
    fi
    # The compiler that links: the command's first absolute path.
    compiler=$(for token in $link; do [[ $token != /* ]] || { echo "$token"; break; }; done)
    for token in $link; do
      case $token in
        /*.a | /*.so | /*.so.* | /*.lib) echo "$token" ;;
        # Where the compiler finds it, the shared library first.
        -l*) library=$("$compiler" -print-file-name="lib${token#-l}.so")
             [[ $library == /* ]] || library=$("$compiler" -print-file-name="lib${token#-l}.a")
             [[ $library == /* ]] && echo "$library" || echo "$token" ;;
      esac
    done
  ) | sort -u > "$work/raw.txt"
  # An -l that the compiler could not find stays as it is, to be covered by no
  # row.
  { grep '^-l' "$work/raw.txt"; grep -v '^-l' "$work/raw.txt" | xargs -r -d '\n' realpath -ms --; } | sort -u |
    awk -v repo="$repo/" -v deps="$repo/build-windows-deps/" -v headers="$repo/build-emscripten/third-party/" \
      'index($0, repo) != 1 || index($0, deps) == 1 || index($0, headers) == 1'
}

# The Debian source packages of the shared libraries that BINARY loads, or
# that the link command (among INPUTS) names: their packages carry their
# notices, and the headers of those sources need none here (epoxy, for one,
# opens libEGL itself). Static libraries are built in whatever their source.
shared_sources() {  # binary inputs
  {
    ldd "$1" | awk '$3 ~ /^\// { print $3 }' | xargs -r realpath | sed 's|.*/|*/|'
    grep -E '\.so(\.[0-9]+)*$' "$2"
  } | xargs -r dpkg -S 2> /dev/null | sed 's/: .*//; s/, /\n/g' | sort -u |
    xargs -r dpkg-query -W -f='${source:Package}\n' | sort -u
}
# Of the files on standard input, those whose Debian package comes from one
# of the sources in the file SOURCES (static libraries never).
from_sources() (  # sources
  export LC_ALL=C
  local files packages
  files=$(cat)
  packages=$(grep -v '\.a$' <<< "$files" | xargs -r dpkg -S 2> /dev/null | sed 's/, [^:]*//')
  [ -n "$packages" ] || return 0
  join -1 1 -2 1 <(sed 's/: / /' <<< "$packages" | sort -k1,1) \
    <(cut -d' ' -f1 <<< "$packages" | sed 's/:$//' | sort -u | xargs -r dpkg-query -W -f='${binary:Package} ${source:Package}\n' | sort -k1,1) |
    awk 'NR == FNR { loaded[$1] = 1; next } $3 in loaded { print $2 }' "$1" -
)

# The rows of the list for RELEASE: name, whether it owes a notice, covers.
rows() {  # release
  grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$repo/packaging/built-in-libraries.txt" |
    while read -r name into from covers; do
      [[ ,$into, == *,$1,* ]] && echo "$name $from $covers"
    done
  return 0
}
# The first of ROWS that covers PATH, by name; nothing if none.
claimed_by() {  # path rows...
  local path=$1 row name from covers pattern
  shift
  for row in "$@"; do
    read -r name from covers <<< "$row"
    IFS=, read -ra patterns <<< "$covers"
    for pattern in "${patterns[@]}"; do
      [ "$pattern" != - ] || continue
      [[ $pattern == [/*]* ]] || pattern=$repo/$pattern
      [[ $path == $pattern ]] && { echo "$name"; return; }
    done
  done
}

# Each release: its build tree and target, and the files of its notices.
for release in deb windows web; do
  case $release in
    deb) tree=$(dirname "$bin") target=beatmarch ;;
    windows) tree=$repo/build-windows-tree target=beatmarch.exe ;;
    web) tree=$repo/build-emscripten target=beatmarch ;;
  esac
  [ -d "$tree" ] || { fail "$release: no build tree $tree (tools/release builds it)"; continue; }
  build_inputs "$tree" "$target" > inputs.txt
  # A build whose dependency lists cannot be read would pass for one with
  # nothing built in; every build here reads the C library's headers.
  grep -q '\.h$' inputs.txt || { fail "$release: $tree's dependency lists name no header"; continue; }
  if [ $release = deb ]; then
    shared_sources "$bin" inputs.txt > loaded.txt
    grep -qx glibc loaded.txt || fail "deb: the C library's package is not among those of the shared libraries"
    from_sources loaded.txt < inputs.txt > shared.txt
    grep -vxF -f shared.txt inputs.txt > built_in.txt || true
  else
    cp inputs.txt built_in.txt
  fi
  mapfile -t release_rows < <(rows $release)
  uncovered=()
  claimed=()
  while read -r path; do
    name=$(claimed_by "$path" "${release_rows[@]}")
    if [ -z "$name" ]; then uncovered+=("$path"); else claimed+=("$name"); fi
  done < built_in.txt
  [ ${#uncovered[@]} = 0 ] ||
    fail "$release: ${#uncovered[@]} files built in that no row of packaging/built-in-libraries.txt for $release covers, e.g. ${uncovered[*]:0:4}"
  # Every library built in has its notice in the release, unless its rows
  # say none is owed.
  case $release in
    deb) held=$(sed -n 's|^Files: \([^/ ]*\)/.*|\1|p' copyright.txt) ;;
    web) held=$(zip_names "$dist/$web.zip" | sed -n "s|^$web/licenses/\(.*\)\.txt$|\1|p") ;;
    windows) held=$(zip_names "$dist/$windows.zip" | sed -n "s|^$windows/licenses/\(.*\)\.txt$|\1|p") ;;
  esac
  for name in $(printf '%s\n' "${claimed[@]}" | sort -u); do
    grep -q "^$name [^-]" < <(printf '%s\n' "${release_rows[@]}") || continue
    grep -qxF -- "$name" <<< "$held" || fail "$release: $name is built in, but the release holds no notice of it"
  done
done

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

# The documents that the manual page names, and those that --help points to
# (docs/NAME in the repository), are installed.
for path in $(grep -o '/usr/share/doc/beatmarch/[^ ,;:)]*[^ ,;:).]' man.txt | sort -u); do
  [ -f "$path" ] || fail "the manual page names $path, which is not installed"
done
grep -q /usr/share/doc/beatmarch/timeline.md man.txt || fail "the manual page does not say where timeline.md is"
for doc in $(beatmarch --help | grep -o 'docs/[A-Za-z0-9_.-]*[A-Za-z0-9]' | sort -u); do
  [ -f "/usr/share/doc/beatmarch/${doc#docs/}" ] || fail "--help points to $doc, which is not installed in /usr/share/doc/beatmarch/"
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
