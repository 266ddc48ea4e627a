# Writes INPUT's bytes as the constant https::builtin_roots_pem into OUTPUT.
# A byte array rather than a string literal: the bundle is far longer than
# the 64 KiB that -Wpedantic allows a literal.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "empty root bundle: ${INPUT}")
endif()
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# CMake regexes have no {n}: a row of 24 bytes is spelt out.
string(REPEAT "0x..," 24 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; do not edit.\n"
  "#include \"platform/https/builtin_roots.hpp\"\n\n"
  "namespace https {\nnamespace {\nconst unsigned char bytes[${size}] = {\n${bytes}};\n}\n\n"
  "std::string_view builtin_roots_pem() {\n"
  "  return {reinterpret_cast<const char*>(bytes), sizeof bytes};\n}\n\n}  // namespace https\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
