# Fails when a source file uses a name that starts with an underscore and is not one of the
# kept names (cmake/kept_names.txt): a leading underscore marks a step the product's behaviour
# names, never a helper of our own. String literals and comments are not read.
#   cmake -DZAL_SRC=<folder> [-DZAL_SKIP=<subfolder>] [-DZAL_NAMES=<list file>] -P check_names.cmake
# ZAL_SKIP leaves out a subfolder (the check's own example of a bad file).
cmake_minimum_required(VERSION 3.20)
if(NOT ZAL_SRC)
    message(FATAL_ERROR "check_names: pass -DZAL_SRC=<folder>")
endif()
if(NOT ZAL_NAMES)
    set(ZAL_NAMES "${CMAKE_CURRENT_LIST_DIR}/kept_names.txt")
endif()
file(STRINGS "${ZAL_NAMES}" kept REGEX "^_")

get_filename_component(ZAL_SRC "${ZAL_SRC}" ABSOLUTE)
file(GLOB_RECURSE sources "${ZAL_SRC}/*.h" "${ZAL_SRC}/*.cpp")
set(problems "")
if(ZAL_SKIP)
    list(FILTER sources EXCLUDE REGEX "^${ZAL_SRC}/${ZAL_SKIP}/")
endif()
foreach(source IN LISTS sources)
    file(READ "${source}" text)
    # Blank out what is not code: block comments, string literals, then line comments.
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
    string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
    string(REGEX REPLACE "//[^\n]*" " " text "${text}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])_[a-z][a-z0-9_]*" found "${text}")
    list(REMOVE_DUPLICATES found)
    foreach(match IN LISTS found)
        string(REGEX REPLACE "^[^_]" "" name "${match}")
        if(NOT name IN_LIST kept)
            file(RELATIVE_PATH shown "${ZAL_SRC}" "${source}")
            string(APPEND problems "${shown}: '${name}' starts with an underscore but is not a kept name\n")
        endif()
    endforeach()
endforeach()
if(problems)
    # Printed as it is (a fatal error's text is wrapped), then failed.
    message("${problems}")
    message(FATAL_ERROR "Rename these, or add a name the behaviour gives to cmake/kept_names.txt.")
endif()
message(STATUS "Every name with a leading underscore is a kept name.")
