# Writes the bytes of IN as a C++ initializer list ("0x6f,0x62,...") to OUT, for
#   constexpr char kData[] = {
#   #include "Data.inc"
#   };
# Usage: cmake -DIN=file -DOUT=file.inc -P EmbedBytes.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# One line per 32 bytes keeps the generated file readable in a debugger.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "${bytes}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
