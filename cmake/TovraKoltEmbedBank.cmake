# Turns a program's factory bank of preset files into a C++ source holding their bytes, so that the
# sounds are built into the program wherever its processor goes. Run as a script:
#
#   cmake -DBANK_DIR=<folder> -DBANK_FILES=<a|b|...> -DBANK_HEADER=<header> -DBANK_NAME=<array>
#         -DBANK_COUNT=<count> -DOUTPUT=<file.cpp> -P TovraKoltEmbedBank.cmake
#
# BANK_FILES lists the files relative to BANK_DIR, separated by "|", in bank order. A file's folder
# is its sound's category (none for a file at the top) and its name without extension the sound's
# name. BANK_HEADER declares the array BANK_NAME and its length BANK_COUNT.

string(REPLACE "|" ";" files "${BANK_FILES}")

function(c_string_literal text out)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS files)
    file(READ "${BANK_DIR}/${file}" bytes HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    # Twenty bytes a line keeps the generated source readable in a diff or debugger.
    string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "const unsigned char sound${index}[] = {\n    ${bytes}\n};\n\n")

    get_filename_component(name "${file}" NAME_WLE)
    get_filename_component(category "${file}" DIRECTORY)
    c_string_literal("${name}" name_literal)
    c_string_literal("${category}" category_literal)
    string(APPEND entries "    { ${name_literal}, ${category_literal}, sound${index}, sizeof (sound${index}) },\n")
    math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from the factory bank's preset files by cmake/TovraKoltEmbedBank.cmake; do not edit.
#include \"${BANK_HEADER}\"

namespace tovrakolt
{
namespace
{
${arrays}} // namespace

const FactorySound ${BANK_NAME}[] = {
${entries}};

const int ${BANK_COUNT} = ${index};
} // namespace tovrakolt
")

file(WRITE "${OUTPUT}" "${source}")
