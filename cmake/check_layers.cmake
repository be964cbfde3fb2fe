# Fails when a source folder includes a header of a layer it may not use.
#   cmake -DZAL_SRC=<src folder> -P check_layers.cmake
# Each rule names a folder and the folders its files may include ("#include "folder/..."").
# A file takes the rule of the longest folder that holds it; a folder may always include
# itself and its own subfolders. Keep this table and docs/architecture.md in step.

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

file(GLOB_RECURSE sources RELATIVE "${ZAL_SRC}" "${ZAL_SRC}/*.h" "${ZAL_SRC}/*.cpp")
list(SORT sources)
set(failures 0)
foreach(file IN LISTS sources)
    get_filename_component(dir "${file}" DIRECTORY)
    # The longest rule folder holding the file.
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
    if(own STREQUAL "")
        message("${file}: folder '${dir}' has no layer rule; add one to cmake/check_layers.cmake")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    # Files of a sibling-only folder stay within their own subfolder.
    list(FIND siblings "${own}" sibling)
    if(NOT sibling EQUAL -1)
        string(LENGTH "${own}/" n)
        string(SUBSTRING "${dir}/" ${n} -1 below)
        string(FIND "${below}" "/" slash)
        if(slash GREATER 0)
            string(SUBSTRING "${below}" 0 ${slash} first)
            set(own "${own}/${first}")
        endif()
    endif()

    file(STRINGS "${ZAL_SRC}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
        get_filename_component(target "${header}" DIRECTORY)
        if(target STREQUAL "")
            message("${file}: include \"${header}\" is not rooted at src/")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        zal_inside("${target}" "${own}" ok)
        if(NOT ok)
            foreach(use IN LISTS allowed)
                zal_inside("${target}" "${use}" hit)
                if(hit)
                    set(ok TRUE)
                    break()
                endif()
            endforeach()
        endif()
        if(NOT ok)
            string(REPLACE ";" ", " shown "${allowed}")
            if(shown STREQUAL "")
                set(shown "nothing of ours")
            endif()
            message(
                "${file}: includes \"${header}\", but '${own}' may use only ${shown}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "check_layers: ${failures} include(s) break the layer rules")
endif()
list(LENGTH sources checked)
message(STATUS "check_layers: ${checked} files follow the layer rules")
