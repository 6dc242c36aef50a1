# Writes a C++ source whose function returns the content of a file, so that data kept as its
# own file is built into a program. Run as a script:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=Name -DNAMESPACE=ns [-DBINARY=ON] -P embed_file.cmake
# Text becomes `const char* Name()`; with BINARY, bytes become
# `const unsigned char* Name(size_t* size)`.
if(BINARY)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(CONCAT body
    "const unsigned char* ${FUNCTION}(size_t* size) {\n"
    "  static const unsigned char bytes[${size}] = {\n    ${bytes}\n  };\n"
    "  *size = sizeof bytes;\n"
    "  return bytes;\n"
    "}\n")
  set(head "#include <cstddef>\n\n")
else()
  file(READ "${INPUT}" text)
  set(delimiter "kdtext")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string delimiter )${delimiter}\"")
  endif()
  string(CONCAT body
    "const char* ${FUNCTION}() {\n"
    "  return R\"${delimiter}(${text})${delimiter}\";\n"
    "}\n")
  set(head "")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed_file.cmake; edit that file instead.\n"
  "${head}namespace ${NAMESPACE} {\n\n${body}\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
