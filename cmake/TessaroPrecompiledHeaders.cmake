# Precompiled headers: Qt, GoogleTest and the JSON library make up most of what each source
# parses, so every build compiles them once per kind of target and not once per source.
# Off, every source includes what it needs on its own (the package build checks that).
option(TESSARO_PRECOMPILED_HEADERS "Precompile the headers most sources include" ON)

# tessaro_precompile(TARGET HEADER name.h): TARGET compiles cmake/pch/name.h once for itself.
# tessaro_precompile(TARGET REUSE_FROM DONOR): TARGET uses DONOR's, built with the same flags.
function(tessaro_precompile target)
    if(NOT TESSARO_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(arg "" "HEADER;REUSE_FROM" "" ${ARGN})
    if(arg_REUSE_FROM)
        target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
    else()
        target_precompile_headers(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${arg_HEADER}>")
    endif()
endfunction()
