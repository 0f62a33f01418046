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

find_program(TOVRAKOLT_CCACHE ccache)
if(TOVRAKOLT_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${TOVRAKOLT_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${TOVRAKOLT_CCACHE}")
endif()

# Warnings for the project's own code (JUCE's sources are compiled without them).
function(tovrakolt_enable_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
