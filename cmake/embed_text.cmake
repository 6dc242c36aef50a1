# Writes a C++ source whose function returns the text of a file, so that data kept as its
# own file is built into a program. Run as a script:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=Name -DNAMESPACE=ns -P embed_text.cmake
file(READ "${INPUT}" text)
set(delimiter "kdtext")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string delimiter )${delimiter}\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed_text.cmake; edit that file instead.\n"
  "namespace ${NAMESPACE} {\n\n"
  "const char* ${FUNCTION}() {\n"
  "  return R\"${delimiter}(${text})${delimiter}\";\n"
  "}\n\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
