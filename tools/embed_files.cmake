# Writes a folder's files as one C++ table of {path, text}, in the order
# given: cmake -DBASE=folder -DFILES=a,b/c -DOUT=x.cpp -DTABLE=Name -DCOUNT=Name -DTYPE=Type -DHEADER=h.h -P embed_files.cmake
# The paths are relative to BASE, with "/" between parts, as the table holds them.
string(REPLACE "," ";" files "${FILES}")
set(rows "")
foreach(file ${files})
  file(READ "${BASE}/${file}" text)
  string(FIND "${text}" ")file\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${BASE}/${file} contains the raw-string terminator )file\"")
  endif()
  string(APPEND rows "    {\"${file}\", R\"file(${text})file\"},\n")
endforeach()
list(LENGTH files count)
file(WRITE "${OUT}.tmp" "// Made from ${BASE} by tools/embed_files.cmake.\n#include \"${HEADER}\"\n\n"
                        "const ${TYPE} ${TABLE}[] = {\n${rows}};\nconst int ${COUNT} = ${count};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
