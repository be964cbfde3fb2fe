# Flags shared by every target of the project. Link `zal_common` PRIVATE into each
# target so that warnings are errors on our code but never on system headers.
add_library(zal_common INTERFACE)
target_compile_features(zal_common INTERFACE cxx_std_20)
target_compile_options(zal_common INTERFACE
    -Wall -Wextra -Wpedantic -Werror
    $<$<CONFIG:Debug>:-O0 -g>)
target_compile_definitions(zal_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    $<$<PLATFORM_ID:Windows>:ZAL_CRLF=1>)
target_include_directories(zal_common INTERFACE ${PROJECT_SOURCE_DIR}/src)

# -DZAL_SANITIZE=address,undefined builds everything with those sanitizers, so CI can run the
# suite under them.
set(ZAL_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with (empty for none)")
if(ZAL_SANITIZE)
    target_compile_options(zal_common INTERFACE
        -fsanitize=${ZAL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(zal_common INTERFACE -fsanitize=${ZAL_SANITIZE})
    if(ZAL_SANITIZE MATCHES "address|leak")
        target_sources(zal_common INTERFACE ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
    endif()
endif()
