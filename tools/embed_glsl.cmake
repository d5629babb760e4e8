# Writes one GLSL fragment as a C++ char array: cmake -DIN=x.glsl -DOUT=x.cpp -DNAME=X -P embed_glsl.cmake
file(READ "${IN}" text)
string(FIND "${text}" ")glsl\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string terminator )glsl\"")
endif()
file(WRITE "${OUT}.tmp" "extern const char ${NAME}[];\nconst char ${NAME}[] = R\"glsl(${text})glsl\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
