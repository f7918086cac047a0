# Fails when a C++ file of the source tree differs from the root .clang-format style, naming each
# place clang-format would change.
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=<clang-format program> -P cmake/CheckFormat.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format not found: scripts/install-deps.sh installs it (Debian package clang-format)")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")

orv_source_files(files "${ROOT}")
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files} WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE rc
                ERROR_VARIABLE out)
list(LENGTH files count)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${out}\nnot in the .clang-format style (${version}); clang-format -i FILE puts a file right")
endif()
message(STATUS "${count} files in the .clang-format style (${version})")
