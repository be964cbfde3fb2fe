# Flags shared by every target of the project. Link `zal_common` PRIVATE into each
# target so that warnings are errors on our code but never on system headers.
option(ZAL_WERROR "Treat warnings as errors on the project's own targets" ON)
set(ZAL_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as for -fsanitize= (for example address,undefined)")

add_library(zal_common INTERFACE)
target_compile_features(zal_common INTERFACE cxx_std_20)
target_compile_options(zal_common INTERFACE
    -Wall -Wextra -Wpedantic
    $<$<BOOL:${ZAL_WERROR}>:-Werror>
    $<$<CONFIG:Debug>:-O0 -g>)
target_compile_definitions(zal_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    $<$<PLATFORM_ID:Windows>:ZAL_CRLF=1>)
target_include_directories(zal_common INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(ZAL_SANITIZE)
    # Every object and the link, so that the runtime sees all of our code.
    add_compile_options(-fsanitize=${ZAL_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${ZAL_SANITIZE})
    # gcc 12 reports a false -Wmaybe-uninitialized inside Boost.JSON once the sanitizers
    # instrument it; the warning stays, as a warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(zal_common INTERFACE -Wno-error=maybe-uninitialized)
    endif()
endif()
