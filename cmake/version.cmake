# Writes the header that gives the program its version and the commit it
# was built from (`git describe --always --dirty`), run at every build so
# that a new commit or an edit shows. Outside a git checkout (a release
# tarball) the commit is left empty and the build goes on. The header is
# rewritten only when its text changes, so an unchanged tree recompiles
# nothing.
#
#   cmake -DSOURCE_DIR=... -DVERSION=1.0.0 -DOUT=.../beatmarch_version.h -P version.cmake
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  # Only the source folder's own checkout counts: a tarball unpacked inside
  # some other repository must not take that one's commit.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty
      OUTPUT_VARIABLE described RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
      set(commit ${described})
    endif()
  endif()
endif()

set(text "// Written by cmake/version.cmake at build time.
#pragma once
#define BEATMARCH_VERSION \"${VERSION}\"
// Empty when built outside a git checkout.
#define BEATMARCH_COMMIT \"${commit}\"
")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
