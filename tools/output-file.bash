# How the scripts in tools/ write the file a user names, by the rule of
# beatmarch's own outputs (platform/output_file.h): the file appears whole
# or not at all, and a symbolic link is never replaced. A device, pipe or
# socket, however reached (/dev/stdout), is written in place; any other
# name is followed through its links to the file they lead to, existing or
# not, which is made beside itself and renamed over itself. Sourced, not
# run. Call the functions in the script's own shell, not inside $(...):
# /dev/stdout and /proc/self/fd/N must be read as the script holds them.
#
#   output_check OUT        before any work: 1, with the cause in
#                           output_problem, when OUT cannot be written
#   output_target OUT       sets output_target to the name the file is made
#                           under, "" when OUT is written in place
#   output_place FILE OUT   moves the finished FILE into OUT's place (or
#                           copies it into a device or pipe), 1 with the
#                           cause in output_problem

# The system follows at most this many links in one lookup.
output_longest_chain=40

# `$1` as another process must name it to see what this shell sees: the
# links /proc/self and /dev/fd lead to this shell's own process there.
output_own_name() {
  case $1 in
    /proc/self/*) printf '%s' "/proc/$$/${1#/proc/self/}" ;;
    /proc/thread-self/*) printf '%s' "/proc/$$/task/$$/${1#/proc/thread-self/}" ;;
    /dev/fd/*) printf '%s' "/proc/$$/fd/${1#/dev/fd/}" ;;
    *) printf '%s' "$1" ;;
  esac
}

output_target() {
  local path=$1 text followed=" " link hops=0
  output_problem=""
  output_target=""
  # Not a regular file, folder or nothing: a device, pipe or socket.
  [ -e "$1" ] && [ ! -f "$1" ] && [ ! -d "$1" ] && return 0
  while [ -L "$path" ]; do
    link=$(stat -c '%d:%i' -- "$(output_own_name "$path")" 2> /dev/null) || link=$path
    if [[ $followed = *" $link "* ]]; then
      output_problem="cannot write $1: its symbolic links run in a loop"
      return 1
    fi
    if [ $hops = $output_longest_chain ]; then
      output_problem="cannot write $1: it is a chain of more than $output_longest_chain symbolic links"
      return 1
    fi
    followed+="$link "
    hops=$((hops + 1))
    text=$(readlink -- "$(output_own_name "$path")") || {
      output_problem="cannot read the link $path"
      return 1
    }
    # A relative target is read from its own link's folder.
    [[ $text != /* && $path = */* ]] && text=${path%/*}/$text
    path=$text
  done
  # The system's own links may reach a file that their text does not name
  # (one already deleted): refused rather than another file made.
  if [ "$path" != "$1" ] && [ -e "$1" ] && ! [ "$1" -ef "$path" ]; then
    output_problem="cannot write $1: it leads to a file that $path does not name"
    return 1
  fi
  output_target=$path
}

# The folder a name sits in ("a/b.png" -> "a", "b.png" -> ".", "/b" -> "/").
output_folder() {
  case $1 in
    */*) local folder=${1%/*}; printf '%s' "${folder:-/}" ;;
    *) printf '.' ;;
  esac
}

output_check() {
  output_target "$1" || return 1
  local target=$output_target
  if [ -z "$target" ]; then
    [ -w "$1" ] || { output_problem="cannot write $1"; return 1; }
    return 0
  fi
  local folder
  folder=$(output_folder "$target")
  local via=""
  [ "$target" = "$1" ] || via="$1 leads to $target: "
  if [ -d "$target" ]; then
    output_problem="$via$target is a folder"
  elif [ ! -e "$folder" ]; then
    output_problem="${via}the folder $folder does not exist"
  elif [ ! -d "$folder" ]; then
    output_problem="$via$folder is not a folder"
  elif [ ! -w "$folder" ] || [ ! -x "$folder" ]; then
    output_problem="${via}cannot write in the folder $folder"
  elif [ -e "$target" ] && [ ! -w "$target" ]; then
    output_problem="${via}cannot write $target"
  else
    return 0
  fi
  return 1
}

# The last words of a command's complaint ("cp: error writing 'x': No
# space left on device" -> "No space left on device"), as one line.
output_cause() {
  local said=${1%%$'\n'*}
  printf '%s' "${said##*: }"
}

output_place() {
  local file=$1 out=$2 said
  output_target "$out" || return 1
  local target=$output_target
  if [ -z "$target" ]; then
    # Opened by this shell, not inside $(...), whose own output is a pipe;
    # where the open fails, its complaint would be a second line.
    said=""
    if ! { { said=$(cat -- "$file" 2>&1 >&3); } 3> "$out"; } 2> /dev/null; then
      output_problem="cannot write $out${said:+: $(output_cause "$said")}"
      return 1
    fi
    rm -f -- "$file"
    return 0
  fi
  local folder temporary
  folder=$(output_folder "$target")
  # A file made in the target's folder is renamed as it is; any other is
  # copied there first, as a rename across file systems is no rename.
  if [ "$(output_folder "$file")" -ef "$folder" ]; then
    temporary=$file
  else
    if ! temporary=$(mktemp --tmpdir="$folder" .output-XXXXXX 2>&1); then
      output_problem="cannot write in the folder $folder: $(output_cause "$temporary")"
      return 1
    fi
    if ! said=$(cp -- "$file" "$temporary" 2>&1); then
      rm -f -- "$temporary"
      output_problem="cannot write $out: $(output_cause "$said")"
      return 1
    fi
    rm -f -- "$file"
  fi
  # The file replaced keeps its permissions; a new one has the usual ones
  # (mktemp's are private).
  if [ -f "$target" ]; then
    chmod --reference="$target" -- "$temporary"
  else
    chmod "$(printf '%o' $((0666 & ~$(umask))))" -- "$temporary"
  fi
  # On the disk before the rename, so that it never exposes an empty file.
  if ! said=$(sync -- "$temporary" 2>&1 && mv -fT -- "$temporary" "$target" 2>&1); then
    rm -f -- "$temporary"
    output_problem="cannot move the finished file into place as $target: $(output_cause "$said")"
    return 1
  fi
}
