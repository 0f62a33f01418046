# cmake -DBUNDLE=<folder of the .lv2 bundle> -DLV2_CLASS=<class> -DPARAMETER_TYPES=<file> -P FinishLv2Bundle.cmake
#
# Completes the description JUCE's LV2 manifest helper wrote into a bundle:
# - names the plug-in's LV2 class (InstrumentPlugin, FilterPlugin, ...); JUCE declares every effect
#   only as a plain lv2:Plugin, and hosts sort plug-ins into menus by this class;
# - gives each parameter the value type and unit PARAMETER_TYPES lists for it (lines "ID RANGE UNIT",
#   written by the program's Lv2ParameterTypes helper): JUCE declares every parameter a bare float,
#   so hosts that draw their own controls (Ardour) showed neither units, steps nor switches;
# - leaves out the maker's e-mail address and homepage, which JUCE writes as empty links that hosts
#   read as the description file's own path;
# - drops presets without a name: JUCE lists every program of the processor as a preset, and a
#   processor without a bank has one nameless program that selecting would not change.
file(READ "${BUNDLE}/dsp.ttl" description)
string(REGEX MATCH "\n\ta lv2:[A-Za-z]*Plugin ;\n" declaration "${description}")
if(NOT declaration)
    message(FATAL_ERROR "${BUNDLE}/dsp.ttl: no plug-in class declaration found")
endif()
string(REPLACE "${declaration}" "\n\ta lv2:${LV2_CLASS} ;\n" description "${description}")

file(STRINGS "${PARAMETER_TYPES}" parameter_types)
foreach(line IN LISTS parameter_types)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 id)
    list(GET fields 1 range)
    list(GET fields 2 unit)
    set(declaration_pattern "\nplug:${id}\n\ta lv2:Parameter ;\n\trdfs:label \"[^\"\n]*\" ;\n")
    string(REGEX MATCH "${declaration_pattern}\trdfs:range atom:Float ;\n" declaration "${description}")
    if(NOT declaration)
        message(FATAL_ERROR "${BUNDLE}/dsp.ttl: no float parameter ${id} found")
    endif()
    string(REPLACE "atom:Float ;\n" "atom:${range} ;\n" completed "${declaration}")
    if(NOT unit STREQUAL "-")
        string(APPEND completed "\tunits:unit ${unit} ;\n")
    endif()
    string(REPLACE "${declaration}" "${completed}" description "${description}")
endforeach()

foreach(empty_link IN ITEMS "\t\tfoaf:homepage <> ;\n" "\t\tfoaf:mbox <> ;\n")
    string(FIND "${description}" "${empty_link}" position)
    if(position EQUAL -1)
        message(FATAL_ERROR "${BUNDLE}/dsp.ttl: the maker's empty links were not found")
    endif()
    string(REPLACE "${empty_link}" "" description "${description}")
endforeach()
file(WRITE "${BUNDLE}/dsp.ttl" "${description}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX REPLACE
    "<[^>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^>\n]*> ;\n\trdfs:label \"\" ;\n\tstate:state \\[[^\n]*\\] \\.\n\n?"
    "" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
