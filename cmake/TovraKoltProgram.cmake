# tovrakolt_add_program(NAME VERSION <x.y> DESCRIPTION <text> PLUGIN_CODE <4 chars> [IS_SYNTH]
#                       ENGINE <library> FACTORY <source defining createPluginFilter>
#                       FORMATS <Standalone|LV2|VST3>...
#                       LV2_URI <uri> LV2_CLASS <lv2 class> VST3_CATEGORY <category>
#                       GENERIC_NAME <text> KEYWORDS <text>)
#
# Defines one program in each of the given formats, all from the same engine library and factory:
#   Standalone  bin/<NAME>                                   our application around JUCE's plug-in holder
#   LV2         lv2/<NAME>.lv2/<NAME>.so and its .ttl files  written by JUCE's LV2 manifest helper
#   VST3        vst3/<NAME>.vst3/Contents/x86_64-linux/<NAME>.so with Contents/Resources/moduleinfo.json
# The LV2 URI, the VST3 class ID (from the maker and plug-in codes) and NAME are what hosts store in
# their sessions: they must never change.
#
# Installation, one component per format, each relative to the prefix given to cmake --install:
#   Standalone  component "programs": bin/<NAME>, share/applications/<NAME>.desktop and its icon
#   LV2         component "lv2":      <NAME>.lv2/      (install with the LV2 folder as prefix)
#   VST3        component "vst3":     <NAME>.vst3/     (install with the VST3 folder as prefix)

set(TOVRAKOLT_MANUFACTURER_CODE Tvkt)
set(TOVRAKOLT_PLUGIN_CLIENT "${TOVRAKOLT_JUCE_MODULES}/juce_audio_plugin_client")
set(TOVRAKOLT_LV2_SDK "${TOVRAKOLT_JUCE_MODULES}/juce_audio_processors/format_types/LV2_SDK")
set(TOVRAKOLT_VST3_SDK "${TOVRAKOLT_JUCE_MODULES}/juce_audio_processors/format_types/VST3_SDK")

# Small host-side programs that load a freshly built plug-in and ask it to describe itself.
add_executable(tovrakolt_lv2_manifest_helper "${TOVRAKOLT_PLUGIN_CLIENT}/LV2/juce_LV2ManifestHelper.cpp")
target_link_libraries(tovrakolt_lv2_manifest_helper PRIVATE ${CMAKE_DL_LIBS})
target_compile_options(tovrakolt_lv2_manifest_helper PRIVATE -w)

add_executable(tovrakolt_vst3_manifest_helper "${TOVRAKOLT_PLUGIN_CLIENT}/VST3/juce_VST3ManifestHelper.cpp")
target_include_directories(tovrakolt_vst3_manifest_helper SYSTEM PRIVATE "${TOVRAKOLT_JUCE_MODULES}" "${TOVRAKOLT_VST3_SDK}")
target_compile_definitions(tovrakolt_vst3_manifest_helper PRIVATE NDEBUG=1 RELEASE=1)
target_link_libraries(tovrakolt_vst3_manifest_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
target_compile_options(tovrakolt_vst3_manifest_helper PRIVATE -w)

function(tovrakolt_add_program name)
    cmake_parse_arguments(PROGRAM "IS_SYNTH"
        "VERSION;DESCRIPTION;PLUGIN_CODE;ENGINE;FACTORY;LV2_URI;LV2_CLASS;VST3_CATEGORY;GENERIC_NAME;KEYWORDS"
        "FORMATS" ${ARGN})

    string(REPLACE "." ";" version_parts "${PROGRAM_VERSION}")
    list(GET version_parts 0 version_major)
    list(GET version_parts 1 version_minor)
    math(EXPR version_code "(${version_major} << 16) + (${version_minor} << 8)" OUTPUT_FORMAT HEXADECIMAL)

    # The program's identity, as JUCE's plug-in clients expect to find it.
    add_library(${name}_plugin_settings INTERFACE)
    target_compile_definitions(${name}_plugin_settings INTERFACE
        JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1
        JucePlugin_Name="${name}"
        JucePlugin_Desc="${PROGRAM_DESCRIPTION}"
        JucePlugin_Manufacturer="TovraKolt"
        JucePlugin_ManufacturerWebsite=""
        JucePlugin_ManufacturerEmail=""
        JucePlugin_ManufacturerCode='${TOVRAKOLT_MANUFACTURER_CODE}'
        JucePlugin_PluginCode='${PROGRAM_PLUGIN_CODE}'
        JucePlugin_IsSynth=$<BOOL:${PROGRAM_IS_SYNTH}>
        JucePlugin_WantsMidiInput=1
        JucePlugin_ProducesMidiOutput=0
        JucePlugin_IsMidiEffect=0
        JucePlugin_EditorRequiresKeyboardFocus=0
        JucePlugin_Version=${PROGRAM_VERSION}
        JucePlugin_VersionCode=${version_code}
        JucePlugin_VersionString="${PROGRAM_VERSION}"
        JucePlugin_VSTUniqueID=JucePlugin_PluginCode
        JucePlugin_VSTNumMidiInputs=16
        JucePlugin_VSTNumMidiOutputs=16
        JucePlugin_Vst3Category="${PROGRAM_VST3_CATEGORY}"
        JucePlugin_Vst3ComponentFlags=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JucePlugin_Build_VST=0
        JucePlugin_Build_AU=0
        JucePlugin_Build_AUv3=0
        JucePlugin_Build_AAX=0
        JucePlugin_Build_Unity=0
        JucePlugin_Enable_IAA=0
        JucePlugin_Enable_ARA=0)
    target_link_libraries(${name}_plugin_settings INTERFACE ${PROGRAM_ENGINE} tovrakolt_juce)

    foreach(format IN LISTS PROGRAM_FORMATS)
        if(format STREQUAL "Standalone")
            tovrakolt_add_standalone_format(${name} "${PROGRAM_FACTORY}" "${PROGRAM_DESCRIPTION}"
                "${PROGRAM_GENERIC_NAME}" "${PROGRAM_KEYWORDS}")
        elseif(format STREQUAL "LV2")
            tovrakolt_add_lv2_format(${name} "${PROGRAM_FACTORY}" "${PROGRAM_LV2_URI}" "${PROGRAM_LV2_CLASS}")
        elseif(format STREQUAL "VST3")
            tovrakolt_add_vst3_format(${name} "${PROGRAM_FACTORY}" "${PROGRAM_VERSION}")
        else()
            message(FATAL_ERROR "tovrakolt_add_program: unknown format '${format}'")
        endif()
    endforeach()
endfunction()

# Each format compiles JUCE's client for it with only its own JucePlugin_Build_* switch on.
function(tovrakolt_format_build_switches target format)
    foreach(other IN ITEMS Standalone LV2 VST3)
        if(other STREQUAL format)
            target_compile_definitions(${target} PRIVATE JucePlugin_Build_${other}=1)
        else()
            target_compile_definitions(${target} PRIVATE JucePlugin_Build_${other}=0)
        endif()
    endforeach()
endfunction()

function(tovrakolt_add_standalone_format name factory description generic_name keywords)
    # JUCE's entry point runs our application (app/), compiled with this program's settings.
    set(client "${TOVRAKOLT_PLUGIN_CLIENT}/juce_audio_plugin_client_Standalone.cpp")
    add_executable(${name} "${client}" "${PROJECT_SOURCE_DIR}/app/StandaloneMain.cpp" ${factory})
    target_link_libraries(${name} PRIVATE ${name}_plugin_settings tovrakolt_standalone)
    tovrakolt_format_build_switches(${name} Standalone)
    target_compile_definitions(${name} PRIVATE JUCE_STANDALONE_APPLICATION=1 JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    # JUCE's entry point is compiled without warnings; the rest is ours.
    set_source_files_properties("${client}" TARGET_DIRECTORY ${name} PROPERTIES COMPILE_OPTIONS -w)
    tovrakolt_enable_warnings(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

    # An entry in the desktop's application menu, with the program's icon.
    string(TOLOWER "${name}" icon)
    set(DESKTOP_NAME "${name}")
    set(DESKTOP_GENERIC_NAME "${generic_name}")
    set(DESKTOP_COMMENT "${description}")
    set(DESKTOP_EXEC "${name}")
    set(DESKTOP_ICON "${icon}")
    set(DESKTOP_KEYWORDS "${keywords}")
    configure_file("${PROJECT_SOURCE_DIR}/app/desktop/program.desktop.in" "${PROJECT_BINARY_DIR}/desktop/${name}.desktop" @ONLY)
    install(TARGETS ${name} RUNTIME DESTINATION bin COMPONENT programs)
    install(FILES "${PROJECT_BINARY_DIR}/desktop/${name}.desktop" DESTINATION share/applications COMPONENT programs)
    install(FILES "${PROJECT_SOURCE_DIR}/app/desktop/${name}.svg" DESTINATION share/icons/hicolor/scalable/apps
            RENAME "${icon}.svg" COMPONENT programs)
endfunction()

# A plug-in shared object exports only its format's entry points: everything from the static
# libraries stays local, so two JUCE plug-ins in one host never bind to each other's symbols.
function(tovrakolt_add_plugin_module target name factory client output_directory)
    add_library(${target} MODULE "${client}" ${factory})
    target_link_libraries(${target} PRIVATE ${name}_plugin_settings)
    target_compile_definitions(${target} PRIVATE JUCE_STANDALONE_APPLICATION=0 JucePlugin_Build_Standalone=0)
    set_source_files_properties("${client}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -w)
    tovrakolt_enable_warnings(${target})
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${name}"
        PREFIX ""
        SUFFIX ".so"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY "${output_directory}")
endfunction()

function(tovrakolt_add_lv2_format name factory uri lv2_class)
    set(bundle "${PROJECT_BINARY_DIR}/lv2/${name}.lv2")
    set(defines_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_LV2")
    file(CONFIGURE OUTPUT "${defines_dir}/JuceLV2Defines.h"
         CONTENT "#pragma once\n#define JucePlugin_LV2URI \"${uri}\"\n")

    tovrakolt_add_plugin_module(${name}_LV2 ${name} "${factory}"
        "${TOVRAKOLT_PLUGIN_CLIENT}/juce_audio_plugin_client_LV2.cpp" "${bundle}")
    tovrakolt_format_build_switches(${name}_LV2 LV2)
    target_include_directories(${name}_LV2 SYSTEM PRIVATE "${defines_dir}"
        "${TOVRAKOLT_LV2_SDK}" "${TOVRAKOLT_LV2_SDK}/lv2" "${TOVRAKOLT_LV2_SDK}/serd"
        "${TOVRAKOLT_LV2_SDK}/sord" "${TOVRAKOLT_LV2_SDK}/sratom" "${TOVRAKOLT_LV2_SDK}/lilv")

    # The parameters' value types and units, from the same processor the plug-in makes.
    add_executable(${name}_lv2_parameter_types "${PROJECT_SOURCE_DIR}/app/Lv2ParameterTypes.cpp" ${factory})
    target_link_libraries(${name}_lv2_parameter_types PRIVATE ${name}_plugin_settings)
    target_compile_definitions(${name}_lv2_parameter_types PRIVATE JUCE_STANDALONE_APPLICATION=0)
    tovrakolt_format_build_switches(${name}_lv2_parameter_types LV2)
    tovrakolt_enable_warnings(${name}_lv2_parameter_types)
    set(parameter_types "${CMAKE_CURRENT_BINARY_DIR}/${name}_LV2/parameter-types.txt")

    # The .ttl files come from the plug-in itself, then get what JUCE leaves out.
    add_custom_command(TARGET ${name}_LV2 POST_BUILD
        COMMAND tovrakolt_lv2_manifest_helper "$<TARGET_FILE:${name}_LV2>"
        COMMAND ${name}_lv2_parameter_types "${parameter_types}"
        COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=${bundle}" "-DLV2_CLASS=${lv2_class}" "-DPARAMETER_TYPES=${parameter_types}"
                -P "${PROJECT_SOURCE_DIR}/cmake/FinishLv2Bundle.cmake"
        VERBATIM)
    add_dependencies(${name}_LV2 tovrakolt_lv2_manifest_helper ${name}_lv2_parameter_types)
    install(DIRECTORY "${bundle}" DESTINATION . COMPONENT lv2 USE_SOURCE_PERMISSIONS)
endfunction()

function(tovrakolt_add_vst3_format name factory version)
    set(bundle "${PROJECT_BINARY_DIR}/vst3/${name}.vst3")
    tovrakolt_add_plugin_module(${name}_VST3 ${name} "${factory}"
        "${TOVRAKOLT_PLUGIN_CLIENT}/juce_audio_plugin_client_VST3.cpp" "${bundle}/Contents/x86_64-linux")
    tovrakolt_format_build_switches(${name}_VST3 VST3)
    target_include_directories(${name}_VST3 SYSTEM PRIVATE "${TOVRAKOLT_VST3_SDK}")

    add_custom_command(TARGET ${name}_VST3 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${bundle}/Contents/Resources"
        COMMAND tovrakolt_vst3_manifest_helper -create -version "${version}" -path "${bundle}"
                -output "${bundle}/Contents/Resources/moduleinfo.json"
        VERBATIM)
    add_dependencies(${name}_VST3 tovrakolt_vst3_manifest_helper)
    install(DIRECTORY "${bundle}" DESTINATION . COMPONENT vst3 USE_SOURCE_PERMISSIONS)
endfunction()
