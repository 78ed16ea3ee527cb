# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedFile.cmake
# Writes a C++ source defining the file's bytes as
#   extern const unsigned char <SYMBOL>[]; extern const unsigned long <SYMBOL>Size;
# (in namespace velmora::embedded), so a binary carries the file itself.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# 32 bytes a line keeps the file readable for a compiler's diagnostics.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by EmbedFile.cmake.\n"
  "namespace velmora {\nnamespace embedded {\n"
  "extern const unsigned char ${SYMBOL}[];\nextern const unsigned long ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
  "const unsigned long ${SYMBOL}Size = ${size};\n"
  "}  // namespace embedded\n}  // namespace velmora\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
