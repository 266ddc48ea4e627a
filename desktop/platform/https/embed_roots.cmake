# Writes the certificate files of INPUTS (joined by "|"), one after another in
# that order, as the constant https::builtin_roots_pem into OUTPUT. A byte
# array rather than a string literal: the set is far longer than the 64 KiB
# that -Wpedantic allows a literal.
string(REPLACE "|" ";" inputs "${INPUTS}")
set(hex "")
foreach(input IN LISTS inputs)
  file(STRINGS ${input} begin REGEX "^-----BEGIN CERTIFICATE-----" LIMIT_COUNT 1)
  if(NOT begin)
    message(FATAL_ERROR "not a PEM certificate: ${input}")
  endif()
  file(READ ${input} file_hex HEX)
  # Each file on lines of its own, even when its last line has no newline.
  if(NOT file_hex MATCHES "0a$")
    string(APPEND file_hex "0a")
  endif()
  string(APPEND hex "${file_hex}")
endforeach()
if(hex STREQUAL "")
  message(FATAL_ERROR "no root certificates to embed")
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# CMake regexes have no {n}: a row of 24 bytes is spelt out.
string(REPEAT "0x..," 24 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from the root certificate files; do not edit.\n"
  "#include \"platform/https/builtin_roots.hpp\"\n\n"
  "namespace https {\nnamespace {\nconst unsigned char bytes[${size}] = {\n${bytes}};\n}\n\n"
  "std::string_view builtin_roots_pem() {\n"
  "  return {reinterpret_cast<const char*>(bytes), sizeof bytes};\n}\n\n}  // namespace https\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
