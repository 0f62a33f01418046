// Which MIDI inputs the standalone programs open by themselves: a table of sessions in which devices
// come and go, the user turns inputs off and on in the settings dialog, and the program restarts.
#include "app/MidiInputAutoOpen.h"

#include <gtest/gtest.h>

#include <set>

namespace tovrakolt
{
namespace
{
// What happens next in a session.
struct Step
{
    // Each kind reads the devices field in its own way, and restart leaves it unread.
    enum Kind
    {
        devicesPresent, // the list the system reports now
        userTurnsOff,   // in the settings dialog
        userTurnsOn,
        openFails,      // the device cannot be opened (busy)
        restart,        // quit and start again: open inputs and the turned-off list are kept
    };
    Kind kind;
    std::vector<std::string> devices; // "name/identifier" for devicesPresent, identifiers otherwise
    // The whole set of open identifiers after the step, compared even when the step should change
    // nothing. A step that only marks a device as busy therefore still states what is open.
    std::set<std::string> expectedOpen;
};

struct Session
{
    std::string description;
    std::vector<Step> steps;
};

// GoogleTest finds this overload through the argument's namespace and prints the description for a
// failing session, not its raw bytes.
void PrintTo (const Session& session, std::ostream* stream) { *stream << session.description; }

// The device manager's side: which identifiers are open. Opening obeys the choice's changes.
class SessionRunner
{
public:
    // Applies one step to the simulated device manager and passes the outcome to the choice under
    // test. The caller compares the open set afterwards.
    void run (const Step& step)
    {
        switch (step.kind)
        {
            case Step::devicesPresent:
                // The new list replaces the old one completely, so a device the step leaves out
                // counts as unplugged.
                present.clear();
                for (const auto& device : step.devices)
                {
                    // Splits at the first slash: "Keys/20:0" gives the name "Keys" and the
                    // identifier "20:0".
                    const auto slash = device.find ('/');
                    present.add ({ device.substr (0, slash), device.substr (slash + 1) });
                }
                lookAtDevices();
                break;
            case Step::userTurnsOff:
            case Step::userTurnsOn:
                for (const auto& identifier : step.devices)
                {
                    if (step.kind == Step::userTurnsOff)
                        open.erase (identifier);
                    else
                        open.insert (identifier);
                }
                // The set has to change before this call, because the choice learns what the user
                // did by asking which inputs are open now.
                choice.openInputsMayHaveChanged (isOpen());
                break;
            case Step::openFails:
                // Refusals add up and are never lifted, not even by a restart, so a device marked
                // busy stays so for the rest of the session.
                unopenable.insert (step.devices.begin(), step.devices.end());
                break;
            case Step::restart:
                // Only the turned-off names reach the new choice, after a round trip through
                // newline-separated text. The open set and the list of present devices stay in the
                // runner.
                choice = MidiInputChoice (juce::StringArray::fromLines (choice.turnedOffNames().joinIntoString ("\n")));
                lookAtDevices();
                break;
        }
    }

    std::set<std::string> open, unopenable;

private:
    // The returned function reads the runner's live set through the captured pointer, so it sees
    // later changes and must not outlive the runner.
    MidiInputChoice::IsOpen isOpen() const
    {
        return [this] (const juce::String& identifier) { return open.count (identifier.toStdString()) != 0; };
    }

    void lookAtDevices()
    {
        // The choice only proposes changes; the loops below carry them out, closing before
        // opening.
        const auto changes = choice.inputsPresent (present, isOpen());
        for (const auto& identifier : changes.toClose)
            open.erase (identifier.toStdString());
        // A refused device is left out of the open set without any error, as if the attempt to
        // open it had failed.
        for (const auto& identifier : changes.toOpen)
            if (unopenable.count (identifier.toStdString()) == 0)
                open.insert (identifier.toStdString());
        // Reports what really opened, so a refused device shows up here as closed although the
        // user never turned it off.
        choice.openInputsMayHaveChanged (isOpen());
    }

    MidiInputChoice choice;
    juce::Array<juce::MidiDeviceInfo> present;
};

// In the third session "Pads" is turned off as 24:0 and comes back as 28:0, yet must stay closed,
// so the identifier alone cannot be what is remembered. In the last, 20:0 is refused but "Keys"
// opens as 21:0 after a restart, which would fail if the refusal had been stored as a turned-off
// name.
const Session sessions[] {
    { "every input present at the first start is opened",
      { { Step::devicesPresent, { "Keys/20:0", "Pads/24:0" }, { "20:0", "24:0" } } } },
    { "an input plugged in later is opened",
      { { Step::devicesPresent, { "Keys/20:0" }, { "20:0" } },
        { Step::devicesPresent, { "Keys/20:0", "Pads/24:0" }, { "20:0", "24:0" } } } },
    { "an input turned off stays off while present, after a restart and when plugged in again",
      { { Step::devicesPresent, { "Keys/20:0", "Pads/24:0" }, { "20:0", "24:0" } },
        { Step::userTurnsOff, { "24:0" }, { "20:0" } },
        { Step::devicesPresent, { "Keys/20:0", "Pads/24:0" }, { "20:0" } },
        { Step::restart, {}, { "20:0" } },
        { Step::devicesPresent, { "Keys/20:0" }, { "20:0" } },
        { Step::devicesPresent, { "Keys/20:0", "Pads/28:0" }, { "20:0" } } } },
    { "an input turned on again is opened again when plugged in later",
      { { Step::devicesPresent, { "Pads/24:0" }, { "24:0" } },
        { Step::userTurnsOff, { "24:0" }, {} },
        { Step::userTurnsOn, { "24:0" }, { "24:0" } },
        { Step::devicesPresent, {}, {} },
        { Step::devicesPresent, { "Pads/24:0" }, { "24:0" } } } },
    { "an input unplugged is closed, and opened when it comes back",
      { { Step::devicesPresent, { "Keys/20:0" }, { "20:0" } },
        { Step::devicesPresent, {}, {} },
        { Step::devicesPresent, { "Keys/20:0" }, { "20:0" } } } },
    { "an input that could not be opened is not taken as turned off",
      { { Step::openFails, { "20:0" }, {} },
        { Step::devicesPresent, { "Keys/20:0" }, {} },
        { Step::devicesPresent, {}, {} },
        { Step::restart, {}, {} },
        { Step::devicesPresent, { "Keys/21:0" }, { "21:0" } } } },
};

class MidiInputChoiceTest : public ::testing::TestWithParam<Session>
{
};

TEST_P (MidiInputChoiceTest, opensWhatIsPresentAndKeepsWhatTheUserTurnedOffClosed)
{
    // One runner serves the whole session, so each step builds on the state the earlier ones left.
    SessionRunner runner;
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        // Steps are counted from 1 in failure messages, matching their position in the table.
        SCOPED_TRACE ("step " + std::to_string (i + 1));
        runner.run (steps[i]);
        EXPECT_EQ (runner.open, steps[i].expectedOpen);
    }
}

// Test names may not contain spaces, so the sessions are numbered from 1 and the description
// appears through PrintTo.
INSTANTIATE_TEST_SUITE_P (Sessions, MidiInputChoiceTest, ::testing::ValuesIn (sessions),
                          [] (const auto& instance) { return "session" + std::to_string (instance.index + 1); });
} // namespace
} // namespace tovrakolt
