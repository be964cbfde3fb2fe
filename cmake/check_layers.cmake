# Fails when a source folder includes a header of a layer it may not use, or when a library
# links one.
#   cmake -DZAL_SRC=<src folder> -P check_layers.cmake
# Each rule names a folder and the folders its files may include ("#include "folder/..."") and
# whose libraries its own may link (target_link_libraries of a target declared in the folder's
# CMakeLists.txt). A file or a target takes the rule of the longest folder that holds it; a
# folder may always use itself and its own subfolders. Our headers are included with quotes,
# from src/, without "." or ".." in the path, so that every include is seen here.
# Keep this table and docs/architecture.md in step.

set(rules
    "engine:"
    "reports:engine"
    "pdf:engine"
    "report_pdf:engine reports pdf"
    "widgets:engine reports pdf"
    "database_tab:engine reports pdf widgets"
    "model_tab/logic:engine reports"
    "model_tab/chart:engine reports widgets model_tab/logic"
    "model_tab/parts:engine reports widgets model_tab/logic"
    "model_tab/report:engine reports pdf widgets model_tab/logic model_tab/chart"
    "model_tab:engine reports pdf widgets"
    "report_windows:engine reports pdf report_pdf widgets"
    "start:engine reports pdf report_pdf widgets database_tab model_tab report_windows app"
    "app:engine reports pdf report_pdf widgets database_tab model_tab report_windows start"
    "cli:engine reports pdf report_pdf model_tab/logic model_tab/chart model_tab/report"
)
# A report window may not use another one.
set(siblings report_windows)

if(NOT ZAL_SRC)
    message(FATAL_ERROR "check_layers: pass -DZAL_SRC=<src folder>")
endif()
get_filename_component(ZAL_SRC "${ZAL_SRC}" ABSOLUTE)

# Is `path` the folder `folder` or inside it?
function(zal_inside path folder out)
    string(FIND "${path}/" "${folder}/" at)
    if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# The rule of the longest folder holding `dir`: sets <prefix>_own (empty if none) and
# <prefix>_allowed.
function(zal_rule_of dir prefix)
    set(own "")
    set(allowed "")
    set(best -1)
    foreach(rule IN LISTS rules)
        string(FIND "${rule}" ":" colon)
        string(SUBSTRING "${rule}" 0 ${colon} folder)
        math(EXPR rest "${colon} + 1")
        string(SUBSTRING "${rule}" ${rest} -1 uses)
        zal_inside("${dir}" "${folder}" in)
        string(LENGTH "${folder}" len)
        if(in AND len GREATER best)
            set(best ${len})
            set(own "${folder}")
            string(REPLACE " " ";" allowed "${uses}")
        endif()
    endforeach()
    # Files of a sibling-only folder stay within their own subfolder.
    list(FIND siblings "${own}" sibling)
    if(NOT own STREQUAL "" AND NOT sibling EQUAL -1)
        string(LENGTH "${own}/" n)
        string(SUBSTRING "${dir}/" ${n} -1 below)
        string(FIND "${below}" "/" slash)
        if(slash GREATER 0)
            string(SUBSTRING "${below}" 0 ${slash} first)
            set(own "${own}/${first}")
        endif()
    endif()
    set(${prefix}_own "${own}" PARENT_SCOPE)
    set(${prefix}_allowed "${allowed}" PARENT_SCOPE)
endfunction()

# May a folder with rule (own, allowed) use `target_dir`? Sets `out`.
function(zal_may_use own allowed target_dir out)
    zal_inside("${target_dir}" "${own}" ok)
    if(NOT ok)
        foreach(use IN LISTS allowed)
            zal_inside("${target_dir}" "${use}" hit)
            if(hit)
                set(ok TRUE)
                break()
            endif()
        endforeach()
    endif()
    set(${out} ${ok} PARENT_SCOPE)
endfunction()

# The first folders of src/: an include starting with one of them is one of ours.
file(GLOB tops RELATIVE "${ZAL_SRC}" "${ZAL_SRC}/*")
set(ours "")
foreach(top IN LISTS tops)
    if(IS_DIRECTORY "${ZAL_SRC}/${top}")
        list(APPEND ours "${top}")
    endif()
endforeach()
foreach(rule IN LISTS rules)
    string(REGEX REPLACE "[:/].*$" "" top "${rule}")
    list(APPEND ours "${top}")
endforeach()
list(REMOVE_DUPLICATES ours)

file(GLOB_RECURSE sources RELATIVE "${ZAL_SRC}" "${ZAL_SRC}/*.h" "${ZAL_SRC}/*.cpp")
list(SORT sources)
set(failures 0)
foreach(file IN LISTS sources)
    get_filename_component(dir "${file}" DIRECTORY)
    zal_rule_of("${dir}" rule)
    set(own "${rule_own}")
    set(allowed "${rule_allowed}")
    if(own STREQUAL "")
        message("${file}: folder '${dir}' has no layer rule; add one to cmake/check_layers.cmake")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    string(REPLACE ";" ", " shown "${allowed}")
    if(shown STREQUAL "")
        set(shown "nothing of ours")
    endif()

    file(STRINGS "${ZAL_SRC}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
            # A header of ours in angle brackets would hide from the quoted-include rules.
            set(header "${CMAKE_MATCH_1}")
            string(REGEX REPLACE "/.*$" "" top "${header}")
            list(FIND ours "${top}" mine)
            if(NOT mine EQUAL -1 AND NOT top STREQUAL header)
                message("${file}: includes <${header}> in angle brackets; "
                        "include the headers of src/ with quotes")
                math(EXPR failures "${failures} + 1")
            endif()
            continue()
        endif()
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
        if(header MATCHES "(^|/)\\.\\.?(/|$)")
            message("${file}: include \"${header}\" goes through '.' or '..'; "
                    "name the header from src/")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        get_filename_component(target "${header}" DIRECTORY)
        if(target STREQUAL "")
            message("${file}: include \"${header}\" is not rooted at src/")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        zal_may_use("${own}" "${allowed}" "${target}" ok)
        if(NOT ok)
            message(
                "${file}: includes \"${header}\", but '${own}' may use only ${shown}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

# The libraries: each target declared under src/ belongs to the folder of its CMakeLists.txt,
# and links only what that folder's rule allows.
file(GLOB_RECURSE lists RELATIVE "${ZAL_SRC}" "${ZAL_SRC}/*/CMakeLists.txt")
list(SORT lists)
set(links "")
foreach(list_file IN LISTS lists)
    get_filename_component(dir "${list_file}" DIRECTORY)
    file(READ "${ZAL_SRC}/${list_file}" text)
    # Comments could hold parentheses; drop them first.
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "add_(library|executable)\\([ \t\n]*[A-Za-z0-9_.+-]+" declared "${text}")
    foreach(d IN LISTS declared)
        string(REGEX REPLACE "^add_(library|executable)\\([ \t\n]*" "" name "${d}")
        set(folder_of_${name} "${dir}")
    endforeach()
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" calls "${text}")
    foreach(call IN LISTS calls)
        list(APPEND links "${list_file}|${call}")
    endforeach()
endforeach()
foreach(entry IN LISTS links)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} list_file)
    math(EXPR rest "${bar} + 1")
    string(SUBSTRING "${entry}" ${rest} -1 call)
    string(REGEX REPLACE "^target_link_libraries\\(|\\)$" "" call "${call}")
    string(REGEX REPLACE "[ \t\n]+" ";" words "${call}")
    list(FILTER words EXCLUDE REGEX "^$")
    list(POP_FRONT words linker)
    if(NOT DEFINED folder_of_${linker})
        continue()
    endif()
    zal_rule_of("${folder_of_${linker}}" rule)
    if(rule_own STREQUAL "")
        message("${list_file}: folder '${folder_of_${linker}}' has no layer rule; "
                "add one to cmake/check_layers.cmake")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    string(REPLACE ";" ", " shown "${rule_allowed}")
    if(shown STREQUAL "")
        set(shown "nothing of ours")
    endif()
    foreach(word IN LISTS words)
        if(NOT DEFINED folder_of_${word} OR word STREQUAL linker)
            continue()
        endif()
        zal_may_use("${rule_own}" "${rule_allowed}" "${folder_of_${word}}" ok)
        if(NOT ok)
            message("${list_file}: ${linker} links ${word} (${folder_of_${word}}), "
                    "but '${rule_own}' may use only ${shown}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "check_layers: ${failures} include(s) or link(s) break the layer rules")
endif()
list(LENGTH sources checked)
list(LENGTH links linked)
message(STATUS "check_layers: ${checked} files and ${linked} links follow the layer rules")
