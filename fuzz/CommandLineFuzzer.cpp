#include "fuzz/FuzzSupport.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "tools/CommandLine.h"
#include "tools/ParameterValues.h"
#include "tools/RenderError.h"

// The bytes are a command line, arguments separated by zero bytes. Reading it either refuses it with
// a UsageError or gives options within their documented bounds; every --set either is refused with
// a UsageError or leaves every parameter finite and in range, and every --map is refused with a
// UsageError or maps a controller from 0 to 127.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace tovrakolt;
    fuzz::initialiseJuceOnce();
    static const auto processor = std::make_unique<TovraKoltAudioProcessor>();
    // Reading the command line never loads a tuning; the loader only makes --scale and --keymap known.
    static const render::ToolInfo tool { "fuzz-render", "", render::InputKind::midiFile, {},
                                         [] (juce::AudioProcessor&, const juce::File&, const std::optional<juce::File>&) {} };

    std::vector<std::string> arguments { "fuzz-render" };
    arguments.emplace_back();
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back (static_cast<char> (data[i]));
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (argument.c_str());

    render::Options options;
    try
    {
        options = render::parseArguments (render::argumentsFromCommandLine (static_cast<int> (argv.size()), argv.data()), tool);
    }
    catch (const render::UsageError&)
    {
        return 0;
    }
    fuzz::require (options.sampleRate >= render::minSampleRate && options.sampleRate <= render::maxSampleRate, "rate in bounds");
    fuzz::require (options.blockSize >= 1 && options.blockSize <= render::maxBlockSize, "block size in bounds");
    fuzz::require (options.length.tailSeconds >= 0.0 && options.length.tailSeconds <= render::maxTailSeconds, "tail in bounds");
    fuzz::require (options.length.maxSeconds >= 1.0 && options.length.maxSeconds <= render::LengthLimit::largestMaxSeconds,
                   "limit in bounds");
    fuzz::require (! options.keymap || options.scale, "a keyboard map only with a scale");

    for (const auto& setting : options.settings)
    {
        try
        {
            render::applySetting (*processor, setting);
        }
        catch (const render::UsageError&)
        {
        }
    }
    fuzz::requireSaneParameters (*processor);

    for (const auto& mapping : options.mappings)
    {
        try
        {
            render::applyMapping (*processor, mapping);
        }
        catch (const render::UsageError&)
        {
        }
    }
    for (const auto& [controller, id] : processor->getPlayerTools().midiLearn.getMappings())
        fuzz::require (controller >= 0 && controller <= 127 && render::findParameter (*processor, id) != nullptr,
                       "mapped controllers are MIDI controllers of real parameters");
    return 0;
}
