# Flags shared by every target of the project. Link `zal_common` PRIVATE into each
# target so that warnings are errors on our code but never on system headers.
option(ZAL_WERROR "Treat warnings as errors on the project's own targets" ON)
# -DZAL_SANITIZE=address,undefined builds everything with those sanitizers, so CI can run the
# suite under them (use a Debug build).
set(ZAL_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with (empty for none)")

add_library(zal_common INTERFACE)
target_compile_features(zal_common INTERFACE cxx_std_20)
target_compile_options(zal_common INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast
    $<$<BOOL:${ZAL_WERROR}>:-Werror>
    $<$<CONFIG:Debug>:-O0 -g>)
target_compile_definitions(zal_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    # Nothing Qt 6.4 (Debian 12) already calls deprecated compiles: Qt 6.4 reads the first,
    # Qt 6.5 and later the second.
    QT_DISABLE_DEPRECATED_BEFORE=0x060500
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    # Bounds checks in the standard library's containers wherever a build looks for faults
    # (the sanitizer builds below as well).
    $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
    $<$<PLATFORM_ID:Windows>:ZAL_CRLF=1>)
target_include_directories(zal_common INTERFACE ${PROJECT_SOURCE_DIR}/src)

if(ZAL_SANITIZE)
    target_compile_options(zal_common INTERFACE
        -fsanitize=${ZAL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(zal_common INTERFACE -fsanitize=${ZAL_SANITIZE})
    target_compile_definitions(zal_common INTERFACE _GLIBCXX_ASSERTIONS)
    # gcc 12 reports a false -Wmaybe-uninitialized inside Boost.JSON once the sanitizers
    # instrument it; it stays a warning there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(zal_common INTERFACE -Wno-error=maybe-uninitialized)
    endif()
    if(ZAL_SANITIZE MATCHES "address|leak")
        # The leak checker's defaults and the suppressions of cmake/lsan.supp, built into every
        # program, so the tests, the tool they start and a program run by hand check alike.
        file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp zal_lsan_lines REGEX "^[^#]")
        list(JOIN zal_lsan_lines "\\n" ZAL_LSAN_SUPPRESSIONS)
        configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp.in
                       ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp @ONLY)
        target_sources(zal_common INTERFACE ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp)
    endif()
endif()
