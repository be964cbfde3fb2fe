# Fails when a source file writes a colour as "#RRGGBB" outside the palette
# (reports/palette.h), or when the palette names one colour twice: every colour is named once,
# for what it shows, and used by that name (CODING_STYLE.md).
#   cmake -DZAL_SRC=<folder> -P check_colours.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ZAL_SRC)
    message(FATAL_ERROR "check_colours: pass -DZAL_SRC=<folder>")
endif()
get_filename_component(ZAL_SRC "${ZAL_SRC}" ABSOLUTE)
set(palette "${ZAL_SRC}/reports/palette.h")
set(hex_colour "#[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]")

file(GLOB_RECURSE sources "${ZAL_SRC}/*.h" "${ZAL_SRC}/*.cpp")
list(REMOVE_ITEM sources "${palette}")
set(problems "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "${hex_colour}")
    foreach(line IN LISTS lines)
        string(REGEX MATCHALL "${hex_colour}" found "${line}")
        file(RELATIVE_PATH shown "${ZAL_SRC}" "${source}")
        foreach(colour IN LISTS found)
            string(APPEND problems "${shown}: writes the colour ${colour}; name it in reports/palette.h\n")
        endforeach()
    endforeach()
endforeach()

if(EXISTS "${palette}")
    file(STRINGS "${palette}" entries REGEX "constexpr char [A-Z0-9_]+\\[\\] = \"${hex_colour}\"")
    set(seen "")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "[A-Z0-9_]+\\[\\]" name "${entry}")
        string(REPLACE "[]" "" name "${name}")
        string(REGEX MATCH "${hex_colour}" colour "${entry}")
        string(TOUPPER "${colour}" colour)
        string(REPLACE "#" "" key "${colour}")
        if(DEFINED first_${key})
            string(APPEND problems
                   "reports/palette.h: ${name} is ${colour}, which ${first_${key}} already names\n")
        else()
            set(first_${key} "${name}")
        endif()
    endforeach()
endif()

if(problems)
    # Printed as it is (a fatal error's text is wrapped), then failed.
    message("${problems}")
    message(FATAL_ERROR "Every colour is named once in reports/palette.h and used by its name.")
endif()
