/*
 * Adds the two tuning entries to a menu and runs the dialogs behind the first. Choosing a scale,
 * answering the question and choosing a map are asynchronous steps, each started from the callback
 * of the one before and handing on only a weak processor reference and the scale's path. The path
 * through them ends in loadTuningFiles, which reads the files afresh and applies them through
 * changeWholeSound.
 */
#include "synth/TuningMenu.h"

#include "synth/Presets.h"
#include "synth/TovraKoltAudioProcessor.h"
#include "synth/TuningFromFiles.h"

namespace tovrakolt
{
namespace
{
// The choosers and the question box outlive the menu, and the processor may go before them (a
// host closing the plug-in, the standalone window's reset), so they hold it weakly.
using ProcessorReference = juce::WeakReference<TovraKoltAudioProcessor>;

constexpr auto openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// Where the next scale chooser opens: the folder of the last scale chosen. Message thread only.
juce::File lastScaleFolder;

// The message joins a file path, held as UTF-8, with a reason that may quote the file's text, so
// it is decoded explicitly; juce::String's plain char constructor expects ASCII.
void showProblem (const TuningError& error)
{
    showPresetWarning ("Tuning not loaded", juce::String::fromUTF8 (error.message().c_str()));
}

void loadTuning (const ProcessorReference& processor, const juce::File& scale, const std::optional<juce::File>& map)
{
    // The processor may have gone while a dialog was open; the choice is then dropped without a
    // message.
    if (auto* target = processor.get())
        loadTuningFiles (*target, scale, map);
}

void chooseKeyboardMap (const ProcessorReference& processor, const juce::File& scale)
{
    auto chooser = std::make_shared<juce::FileChooser> ("Choose a keyboard map for " + scale.getFileName(),
                                                        scale.getParentDirectory(), "*.kbm", true);
    // launchAsync returns while the dialog is still open, so the callback holds a shared pointer
    // to its own chooser. Without that copy the chooser would be destroyed at the end of this
    // function.
    chooser->launchAsync (openFlags, [chooser, processor, scale] (const juce::FileChooser& fc)
                          {
                              // Cancelling yields an empty File. That abandons the whole load, and
                              // does not fall back to playing the scale from middle C.
                              if (fc.getResult() != juce::File())
                                  loadTuning (processor, scale, fc.getResult());
                          });
}

// A scale alone plays its first degree on middle C; a keyboard map places it on the keys instead.
void offerKeyboardMap (const ProcessorReference& processor, const juce::File& scale)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Keyboard map")
                             .withMessage ("Play the first degree of " + scale.getFileName() + " on middle C (key 60, "
                                           "261.63 Hz), or place the scale on the keys with a Scala keyboard map (.kbm)?")
                             .withButton ("Middle C")
                             .withButton ("Keyboard map...")
                             .withButton ("Cancel");
    // The buttons answer 1, 2 and 0 (Return picks the first, Escape the last).
    juce::AlertWindow::showAsync (options, [processor, scale] (int button)
                                  {
                                      // Cancel answers 0 and matches neither branch, so the
                                      // current tuning stays.
                                      if (button == 1)
                                          loadTuning (processor, scale, std::nullopt);
                                      else if (button == 2)
                                          chooseKeyboardMap (processor, scale);
                                  });
}

void chooseScale (const ProcessorReference& processor)
{
    auto chooser = std::make_shared<juce::FileChooser> ("Choose a Scala scale", lastScaleFolder, "*.scl", true);
    chooser->launchAsync (openFlags, [chooser, processor] (const juce::FileChooser& fc)
                          {
                              const auto scale = fc.getResult();
                              // Tested before the folder is stored, so a cancelled chooser leaves
                              // the remembered folder as it was.
                              if (scale == juce::File() || processor == nullptr)
                                  return;
                              // Stored before the scale is checked, so after a refused file the
                              // next chooser still opens beside it.
                              lastScaleFolder = scale.getParentDirectory();

                              // A scale that cannot be used is reported before a map is asked for.
                              const auto tuning = readTuningFiles (scale, std::nullopt);
                              // Reading and parsing fail separately, so both results are tested.
                              // This is a trial run whose frequencies are discarded; the load
                              // itself starts again from the files.
                              if (const auto* error = std::get_if<TuningError> (&tuning))
                                  showProblem (*error);
                              else if (const auto keys = keyFrequenciesOf (std::get<TovraKoltAudioProcessor::NamedTuning> (tuning).files);
                                       const auto* problem = std::get_if<TuningError> (&keys))
                                  showProblem (*problem);
                              else
                                  offerKeyboardMap (processor, scale);
                          });
}
} // namespace

void loadTuningFiles (TovraKoltAudioProcessor& processor, const juce::File& scale, const std::optional<juce::File>& map)
{
    const auto tuning = readTuningFiles (scale, map);
    // Returning here keeps an unreadable file from starting a change of the sound at all.
    if (const auto* error = std::get_if<TuningError> (&tuning))
    {
        showProblem (*error);
        return;
    }
    std::optional<TuningError> problem;
    // The lambda borrows this function's locals by reference, so it has to run before
    // changeWholeSound returns. The problem is carried out through the optional and shown once the
    // change is over.
    changeWholeSound (processor, "Tuning", [&processor, &tuning, &problem]
                      { problem = processor.loadTuning (std::get<TovraKoltAudioProcessor::NamedTuning> (tuning)); });
    if (problem)
        showProblem (*problem);
}

void addTuningEntries (juce::PopupMenu& menu, TovraKoltAudioProcessor& processor)
{
    // The actions below copy this weak reference, so a menu item chosen late does not depend on
    // the processor still existing.
    const ProcessorReference reference (&processor);

    juce::PopupMenu::Item load ("Tuning...");
    load.itemID = firstTuningMenuItemId;
    load.action = [reference] { chooseScale (reference); };
    menu.addItem (std::move (load));

    juce::PopupMenu::Item equal ("Equal temperament");
    equal.itemID = firstTuningMenuItemId + 1;
    // An empty tuning name stands for equal temperament. The tick is worked out when the menu is
    // built, so a menu has to be filled anew to show a later change.
    equal.isTicked = processor.getTuningName().isEmpty();
    equal.action = [reference]
    {
        // The plain pointer is taken only after the weak reference has been resolved, and serves
        // just this one change.
        if (auto* target = reference.get())
            changeWholeSound (*target, "Equal temperament", [target] { target->useEqualTemperament(); });
    };
    menu.addItem (std::move (equal));
}
} // namespace tovrakolt
