# tovrakolt_add_program(NAME VERSION <x.y> DESCRIPTION <text> PLUGIN_CODE <4 chars> [IS_SYNTH]
#                       ENGINE <library> FACTORY <source defining createPluginFilter>)
#
# Defines one standalone program: JUCE's standalone entry point and our application (app/) compiled
# with this program's JucePlugin_* settings, its factory function and the library that provides its
# processor.
function(tovrakolt_add_program name)
    cmake_parse_arguments(PROGRAM "IS_SYNTH" "VERSION;DESCRIPTION;PLUGIN_CODE;ENGINE;FACTORY" "" ${ARGN})

    string(REPLACE "." ";" version_parts "${PROGRAM_VERSION}")
    list(GET version_parts 0 version_major)
    list(GET version_parts 1 version_minor)
    math(EXPR version_code "(${version_major} << 16) + (${version_minor} << 8)" OUTPUT_FORMAT HEXADECIMAL)

    add_executable(${name}
        "${TOVRAKOLT_JUCE_MODULES}/juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp"
        "${PROJECT_SOURCE_DIR}/app/StandaloneMain.cpp"
        ${PROGRAM_FACTORY})
    target_link_libraries(${name} PRIVATE ${PROGRAM_ENGINE} tovrakolt_standalone tovrakolt_juce)
    # JUCE's entry point is compiled without warnings; the factory is ours.
    set_source_files_properties(
        "${TOVRAKOLT_JUCE_MODULES}/juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp"
        TARGET_DIRECTORY ${name} PROPERTIES COMPILE_OPTIONS -w)
    tovrakolt_enable_warnings(${name})
    target_compile_definitions(${name} PRIVATE
        JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1
        JucePlugin_Name="${name}"
        JucePlugin_Desc="${PROGRAM_DESCRIPTION}"
        JucePlugin_Manufacturer="TovraKolt"
        JucePlugin_ManufacturerWebsite=""
        JucePlugin_ManufacturerEmail=""
        JucePlugin_ManufacturerCode='Tvkt'
        JucePlugin_PluginCode='${PROGRAM_PLUGIN_CODE}'
        JucePlugin_IsSynth=$<BOOL:${PROGRAM_IS_SYNTH}>
        JucePlugin_WantsMidiInput=1
        JucePlugin_ProducesMidiOutput=0
        JucePlugin_IsMidiEffect=0
        JucePlugin_EditorRequiresKeyboardFocus=0
        JucePlugin_Version=${PROGRAM_VERSION}
        JucePlugin_VersionCode=${version_code}
        JucePlugin_VersionString="${PROGRAM_VERSION}"
        JucePlugin_Build_Standalone=1
        JucePlugin_Build_VST=0
        JucePlugin_Build_VST3=0
        JucePlugin_Build_AU=0
        JucePlugin_Build_AUv3=0
        JucePlugin_Build_AAX=0
        JucePlugin_Build_LV2=0
        JucePlugin_Build_Unity=0
        JucePlugin_Enable_IAA=0
        JucePlugin_Enable_ARA=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()
