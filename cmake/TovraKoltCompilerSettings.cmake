# Compiler settings shared by every target, including the JUCE module libraries.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Audio results must not depend on whether the compiler fuses multiplies and adds.
add_compile_options(-ffp-contract=off)

# Sanitizers for the project's own code, and for the JUCE modules too when asked: ThreadSanitizer
# needs every access instrumented (it reports false races otherwise); AddressSanitizer and
# UndefinedBehaviorSanitizer work with JUCE compiled as in the main build, whose objects ccache then
# already holds.
set(TOVRAKOLT_SANITIZE "" CACHE STRING "Sanitizers for the project's code, for example address,undefined or thread")
option(TOVRAKOLT_SANITIZE_JUCE "Instrument the JUCE modules with the same sanitizers" OFF)
add_library(tovrakolt_sanitizers INTERFACE)
if(TOVRAKOLT_SANITIZE)
    # Sanitized builds find faults rather than run fast: -O1 (after the build type's -O3) compiles
    # them in far less time and keeps their reports readable.
    set(sanitizer_options -fsanitize=${TOVRAKOLT_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
    if(TOVRAKOLT_SANITIZE_JUCE)
        add_compile_options(${sanitizer_options})
    else()
        target_compile_options(tovrakolt_sanitizers INTERFACE ${sanitizer_options})
    endif()
    add_link_options(-fsanitize=${TOVRAKOLT_SANITIZE})
endif()

find_program(TOVRAKOLT_CCACHE ccache)
if(TOVRAKOLT_CCACHE)
    # ccache serves sources compiled with a precompiled header, and the header itself, only when
    # told that the definitions and time macros inside it may be taken as they are; it takes the
    # header's checksum from the file its compile writes beside it (cmake/precompile-header.sh).
    set(launcher "${CMAKE_COMMAND}" -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "CCACHE_PCH_EXTSUM=true"
        "${TOVRAKOLT_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

option(TOVRAKOLT_WARNINGS_AS_ERRORS "Fail the build on any warning in the project's own code" OFF)

# Warnings for the project's own code (JUCE's sources are compiled without them), in one place.
add_library(tovrakolt_warnings INTERFACE)
target_compile_options(tovrakolt_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${TOVRAKOLT_WARNINGS_AS_ERRORS}>:-Werror>)

# Every project target gets its warnings (and its sanitizers) through this function. Header-only
# libraries pass them on to whatever compiles their headers. Once every target is defined, a target
# that uses JUCE takes the shared precompiled JUCE headers (cmake/TovraKoltJuce.cmake).
function(tovrakolt_enable_warnings target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} INTERFACE tovrakolt_warnings tovrakolt_sanitizers)
    else()
        target_link_libraries(${target} PRIVATE tovrakolt_warnings tovrakolt_sanitizers)
        # A deferred call evaluates its arguments when it runs, so the name goes in as written text.
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL tovrakolt_share_juce_headers [[${target}]])")
    endif()
endfunction()

# Whether the target compiles against the JUCE headers as every other target does: it links
# tovrakolt_juce, directly or through its libraries, and neither a program's plug-in settings (its
# JucePlugin_* definitions) nor JUCE's plug-in hosting (TOVRAKOLT_PLUGIN_HOST) change them.
function(tovrakolt_uses_plain_juce target result)
    set(${result} FALSE PARENT_SCOPE)
    get_target_property(hosts ${target} TOVRAKOLT_PLUGIN_HOST)
    if(hosts)
        return()
    endif()
    get_target_property(pending ${target} LINK_LIBRARIES)
    set(seen "")
    set(uses_juce FALSE)
    while(pending)
        list(POP_FRONT pending item)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(NOT TARGET "${item}" OR item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${item}")
        if(item MATCHES "_plugin_settings$")
            return()
        elseif(item STREQUAL "tovrakolt_juce")
            set(uses_juce TRUE)
        else()
            get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
            if(links)
                list(APPEND pending ${links})
            endif()
        endif()
    endwhile()
    set(${result} ${uses_juce} PARENT_SCOPE)
endfunction()

function(tovrakolt_share_juce_headers target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(headers tovrakolt_juce_headers_for_executable)
    else()
        set(headers tovrakolt_juce_headers_for_library)
    endif()
    if(NOT TARGET ${headers} OR target MATCHES "^tovrakolt_juce_headers_for_")
        return()
    endif()
    tovrakolt_uses_plain_juce(${target} plain)
    if(plain)
        target_precompile_headers(${target} REUSE_FROM ${headers})
    endif()
endfunction()
