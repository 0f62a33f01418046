# Compiles the JUCE 8 modules the programs need into static libraries, without JUCE's own CMake
# helpers. Every module that does not depend on a program's JucePlugin_* definitions is compiled
# once and shared by both programs, the tests and the tools.

set(TOVRAKOLT_JUCE_MODULES "" CACHE PATH "A JUCE 8 'modules' folder (empty: fetch Debian's module sources into .cache)")

if(NOT TOVRAKOLT_JUCE_MODULES)
    execute_process(
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-juce.sh"
        OUTPUT_VARIABLE fetched_modules
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch the JUCE module sources; set TOVRAKOLT_JUCE_MODULES to a JUCE 8 modules folder")
    endif()
    set(TOVRAKOLT_JUCE_MODULES "${fetched_modules}" CACHE PATH "A JUCE 8 'modules' folder" FORCE)
endif()

if(NOT EXISTS "${TOVRAKOLT_JUCE_MODULES}/juce_core/juce_core.h")
    message(FATAL_ERROR "TOVRAKOLT_JUCE_MODULES (${TOVRAKOLT_JUCE_MODULES}) is not a JUCE modules folder")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVRAKOLT_JUCE_SYSTEM REQUIRED IMPORTED_TARGET
    alsa freetype2 fontconfig x11 xext xinerama xrandr xcursor zlib libpng libjpeg)
find_path(TOVRAKOLT_JACK_INCLUDE jack/jack.h REQUIRED)
find_package(Threads REQUIRED)

set(TOVRAKOLT_JUCE_MODULE_NAMES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils)

# Settings every translation unit that includes JUCE must agree on.
add_library(tovrakolt_juce_settings INTERFACE)
target_include_directories(tovrakolt_juce_settings SYSTEM INTERFACE
    "${TOVRAKOLT_JUCE_MODULES}" "${TOVRAKOLT_JACK_INCLUDE}")
target_compile_definitions(tovrakolt_juce_settings INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_ZLIB_INCLUDE_PATH=<zlib.h>
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<IF:$<CONFIG:Debug>,DEBUG=1,NDEBUG=1>)
foreach(module IN LISTS TOVRAKOLT_JUCE_MODULE_NAMES)
    target_compile_definitions(tovrakolt_juce_settings INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_link_libraries(tovrakolt_juce_settings INTERFACE
    PkgConfig::TOVRAKOLT_JUCE_SYSTEM Threads::Threads ${CMAKE_DL_LIBS} rt)

# The module code shared by everything: each module's top-level translation units, compiled once.
# The audio-processor units are kept apart because the plug-in test host compiles them again with
# plug-in hosting switched on, while the programs and plug-ins stay free of hosting code.
set(juce_units
    juce_core/juce_core.cpp
    juce_core/juce_core_CompilationTime.cpp
    juce_events/juce_events.cpp
    juce_data_structures/juce_data_structures.cpp
    juce_graphics/juce_graphics.cpp
    juce_graphics/juce_graphics_Harfbuzz.cpp
    juce_graphics/juce_graphics_Sheenbidi.c
    juce_gui_basics/juce_gui_basics.cpp
    juce_gui_extra/juce_gui_extra.cpp
    juce_audio_basics/juce_audio_basics.cpp
    juce_audio_devices/juce_audio_devices.cpp
    juce_audio_formats/juce_audio_formats.cpp
    juce_audio_utils/juce_audio_utils.cpp)
set(juce_processor_units
    juce_audio_processors/juce_audio_processors.cpp
    juce_audio_processors/juce_audio_processors_ara.cpp
    juce_audio_processors/juce_audio_processors_lv2_libs.cpp)
list(TRANSFORM juce_units PREPEND "${TOVRAKOLT_JUCE_MODULES}/")
list(TRANSFORM juce_processor_units PREPEND "${TOVRAKOLT_JUCE_MODULES}/")

add_library(tovrakolt_juce_modules STATIC ${juce_units})
# A JACK client is named after the application that opens it ("TovraKolt", "TovraKoltFX"): the
# audio devices are compiled once for both programs, where JUCE would name every client "JUCEJack".
set_property(SOURCE "${TOVRAKOLT_JUCE_MODULES}/juce_audio_devices/juce_audio_devices.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    [[JUCE_JACK_CLIENT_NAME=(juce::JUCEApplicationBase::getInstance()?juce::JUCEApplicationBase::getInstance()->getApplicationName().toRawUTF8():"JUCEJack")]])
target_link_libraries(tovrakolt_juce_modules PUBLIC tovrakolt_juce_settings)
target_compile_options(tovrakolt_juce_modules PRIVATE -w)

add_library(tovrakolt_juce_processors STATIC ${juce_processor_units})
target_link_libraries(tovrakolt_juce_processors PUBLIC tovrakolt_juce_modules)
target_compile_options(tovrakolt_juce_processors PRIVATE -w)

# The same with JUCE's VST3 and LV2 hosting, for the test host that loads our built plug-ins.
add_library(tovrakolt_juce_processors_host STATIC ${juce_processor_units})
target_link_libraries(tovrakolt_juce_processors_host PUBLIC tovrakolt_juce_modules)
target_compile_definitions(tovrakolt_juce_processors_host PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
target_compile_options(tovrakolt_juce_processors_host PRIVATE -w)
set(sdks "${TOVRAKOLT_JUCE_MODULES}/juce_audio_processors/format_types")
target_include_directories(tovrakolt_juce_processors_host SYSTEM PRIVATE
    "${sdks}/VST3_SDK" "${sdks}/LV2_SDK" "${sdks}/LV2_SDK/lv2" "${sdks}/LV2_SDK/serd" "${sdks}/LV2_SDK/sord"
    "${sdks}/LV2_SDK/sord/src" "${sdks}/LV2_SDK/sratom" "${sdks}/LV2_SDK/lilv" "${sdks}/LV2_SDK/lilv/src")

# What every JUCE-using target links. An executable with the property TOVRAKOLT_PLUGIN_HOST set gets
# the hosting variant (with our engines still linked through their libraries); everything else,
# the programs and plug-ins included, stays free of hosting code.
add_library(tovrakolt_juce INTERFACE)
target_link_libraries(tovrakolt_juce INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:TOVRAKOLT_PLUGIN_HOST>>,tovrakolt_juce_processors_host,tovrakolt_juce_processors>)

# Parsing JUCE's module headers takes most of the time of compiling one of our sources, so GCC builds
# parse them once into a precompiled header shared by every project target that compiles against
# them as they are (see tovrakolt_share_juce_headers). GCC takes a precompiled header only into code
# compiled as it was, position-independent for a library (-fPIC) or an executable (-fPIE), so there
# is one for each. Clang builds parse the headers in each source.
option(TOVRAKOLT_PRECOMPILE_JUCE_HEADERS "Share precompiled headers of the JUCE modules (GCC)" ON)
if(TOVRAKOLT_PRECOMPILE_JUCE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/juce_headers.cpp" CONTENT "// The precompiled JUCE headers' own target.\n")
    foreach(kind IN ITEMS library executable)
        add_library(tovrakolt_juce_headers_for_${kind} OBJECT "${PROJECT_BINARY_DIR}/juce_headers.cpp")
        target_link_libraries(tovrakolt_juce_headers_for_${kind} PRIVATE tovrakolt_juce_settings)
        target_precompile_headers(tovrakolt_juce_headers_for_${kind} PRIVATE <juce_audio_utils/juce_audio_utils.h>)
        tovrakolt_enable_warnings(tovrakolt_juce_headers_for_${kind})
        if(CMAKE_CXX_COMPILER_LAUNCHER)
            set_target_properties(tovrakolt_juce_headers_for_${kind} PROPERTIES
                CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/precompile-header.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
        endif()
    endforeach()
    set_target_properties(tovrakolt_juce_headers_for_executable PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(tovrakolt_juce_headers_for_executable PRIVATE -fPIE)
endif()
