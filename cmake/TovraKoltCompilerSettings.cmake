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
    set(CMAKE_C_COMPILER_LAUNCHER "${TOVRAKOLT_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${TOVRAKOLT_CCACHE}")
endif()

option(TOVRAKOLT_WARNINGS_AS_ERRORS "Fail the build on any warning in the project's own code" OFF)

# Warnings for the project's own code (JUCE's sources are compiled without them), in one place.
add_library(tovrakolt_warnings INTERFACE)
target_compile_options(tovrakolt_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${TOVRAKOLT_WARNINGS_AS_ERRORS}>:-Werror>)

# Every project target gets its warnings (and its sanitizers) through this function. Header-only
# libraries pass them on to whatever compiles their headers.
function(tovrakolt_enable_warnings target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} INTERFACE tovrakolt_warnings tovrakolt_sanitizers)
    else()
        target_link_libraries(${target} PRIVATE tovrakolt_warnings tovrakolt_sanitizers)
    endif()
endfunction()
