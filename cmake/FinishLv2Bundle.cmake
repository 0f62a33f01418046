# cmake -DBUNDLE=<folder of the .lv2 bundle> -DLV2_CLASS=<class> -P FinishLv2Bundle.cmake
#
# Completes the description JUCE's LV2 manifest helper wrote into a bundle:
# - names the plug-in's LV2 class (InstrumentPlugin, FilterPlugin, ...); JUCE declares every effect
#   only as a plain lv2:Plugin, and hosts sort plug-ins into menus by this class;
# - drops presets without a name: JUCE lists every program of the processor as a preset, and a
#   processor without a bank has one nameless program that selecting would not change.
file(READ "${BUNDLE}/dsp.ttl" description)
string(REGEX MATCH "\n\ta lv2:[A-Za-z]*Plugin ;\n" declaration "${description}")
if(NOT declaration)
    message(FATAL_ERROR "${BUNDLE}/dsp.ttl: no plug-in class declaration found")
endif()
string(REPLACE "${declaration}" "\n\ta lv2:${LV2_CLASS} ;\n" description "${description}")
file(WRITE "${BUNDLE}/dsp.ttl" "${description}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX REPLACE
    "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state \\[[^\n]*\\] \\.\n\n?"
    "" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
