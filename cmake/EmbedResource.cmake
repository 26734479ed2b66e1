# cmake -DINPUT=<file> -DOUTPUT=<source> -DFUNCTION=<name> -DNAMESPACE=<ns> -DHEADER=<header>
#       -P EmbedResource.cmake
# Writes a source file whose function <ns>::<name>() (declared in <header>) returns the file's
# bytes.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\nnamespace {\nconst unsigned char kData[] = {\n    ${bytes}0x00};\n}  // namespace\n\nQByteArray ${NAMESPACE}::${FUNCTION}() {\n    return QByteArray::fromRawData(reinterpret_cast<const char*>(kData), qsizetype(sizeof kData) - 1);\n}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
