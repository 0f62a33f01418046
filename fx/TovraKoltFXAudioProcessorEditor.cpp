/*
 * Lays out and paints the effect's editor on a grid of fixed column widths and equal rows. Each
 * control's place comes from its slot in the parameter table, while the sections give the titles,
 * the tints and the column ranges in which switches are centred. Layout and painting both measure
 * through columnX, so backgrounds stay aligned with the controls.
 */
#include "fx/TovraKoltFXAudioProcessorEditor.h"

#include "app/ParameterIds.h"
#include "fx/FactoryBank.h"
#include "ui/EditorFrame.h"
#include "ui/Palette.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tovrakolt
{
namespace
{
constexpr int comboHeight = 22;
constexpr int switchWidth = 90;
constexpr int switchHeight = 26;
constexpr int switchGap = 12;

// The header's name line of the sound browser, where the title ends.
const juce::Rectangle<int> soundNameArea { 145, 0, 420, 34 };
} // namespace

TovraKoltFXAudioProcessorEditor::TovraKoltFXAudioProcessorEditor (TovraKoltFXAudioProcessor& owner)
    : ZoomableEditor (owner), effectProcessor (owner), controls (owner.parameters, effectParameterTable, owner.getPlayerTools().midiLearn),
      soundBrowser (*this, owner.programs, effectPresetFormat, soundNameArea,
                    [this] { controls.showParameterValues (effectProcessor.parameters); })
{
    setLookAndFeel (&laf);
    controls.addAndMakeVisibleIn (*this);
    // The look and feel draws the switch named "midi" as the MIDI/AUTO trigger switch.
    controls.toggleFor (ids::envelopeMidi).setName ("midi");

    // The widths add up to 1480. setSize calls resized at once, so the controls must already exist
    // and be added here.
    setSize (std::accumulate (columnWidths.begin(), columnWidths.end(), 0),
             headerHeight + titleHeight + numRows * gridRowHeight);
    enableZoom();
}

TovraKoltFXAudioProcessorEditor::~TovraKoltFXAudioProcessorEditor()
{
    // laf is destroyed before the base component, which must not be left pointing to it.
    setLookAndFeel (nullptr);
}

int TovraKoltFXAudioProcessorEditor::columnX (int column) const noexcept
{
    // Sums the widths left of the column: column 4 starts at 95 + 22 + 95 + 95 = 307. One past the
    // last column is valid too and gives the full width, which titleArea needs for the last
    // section.
    return std::accumulate (columnWidths.begin(), columnWidths.begin() + column, 0);
}

int TovraKoltFXAudioProcessorEditor::rowHeight() const noexcept
{
    // Whole-number division, so any remainder stays as an empty strip at the bottom.
    return (getHeight() - headerHeight - titleHeight) / numRows;
}

juce::Rectangle<int> TovraKoltFXAudioProcessorEditor::cell (int column, int row) const noexcept
{
    // Column 2, row 1 at the initial size starts at x = 117, y = 34 + 16 + 95 = 145.
    return { columnX (column), headerHeight + titleHeight + row * rowHeight(), columnWidths[(size_t) column], rowHeight() };
}

juce::Rectangle<int> TovraKoltFXAudioProcessorEditor::titleArea (const Section& section) const noexcept
{
    const auto x = columnX (section.firstColumn);
    // The width runs to the start of the column after the section, so inner columns count and the
    // gutter does not: the filter's title spans 307 - 117 = 190.
    return { x, headerHeight, columnX (section.lastColumn + 1) - x, titleHeight };
}

void TovraKoltFXAudioProcessorEditor::resized()
{
    controls.forEachKnob ([this] (auto placed) { placed.control.setBounds (cell (placed.parameter.slot.column, placed.parameter.slot.row)); });
    controls.forEachComboBox ([this] (auto placed)
    {
        const auto area = cell (placed.parameter.slot.column, placed.parameter.slot.row);
        // Inset by 4 on each side and centred vertically: a 95 by 95 cell gives a box 87 wide, 36
        // below the cell's top.
        placed.control.setBounds (area.getX() + 4, area.getY() + (area.getHeight() - comboHeight) / 2,
                                  area.getWidth() - 8, comboHeight);
    });
    placeSwitches();
    soundBrowser.layOut();
}

// A section's switches of one row sit side by side, centred over the cells that no knob or combo box
// of that row takes.
void TovraKoltFXAudioProcessorEditor::placeSwitches()
{
    for (const auto& section : sections)
        for (int row = 0; row < numRows; ++row)
        {
            std::vector<NamedToggle*> switches;
            controls.forEachToggle ([&] (auto placed)
            {
                const auto& slot = placed.parameter.slot;
                if (slot.row == row && slot.column >= section.firstColumn && slot.column <= section.lastColumn)
                    switches.push_back (&placed.control);
            });
            // Besides saving work, this keeps rowWidth from becoming negative: no switches would
            // give -12.
            if (switches.empty())
                continue;

            // The bounds start crossed, so the first free column found sets both. Switches don't
            // count as taking a cell, so a switch's own column is free unless a knob or combo box
            // shares it.
            int firstFree = section.lastColumn + 1, lastFree = section.firstColumn - 1;
            for (int column = section.firstColumn; column <= section.lastColumn; ++column)
            {
                const bool taken = std::any_of (effectParameterTable.begin(), effectParameterTable.end(), [&] (const auto& entry)
                                                { return entry.kind != ParameterKind::toggle && entry.slot.row == row && entry.slot.column == column; });
                if (! taken)
                {
                    firstFree = std::min (firstFree, column);
                    lastFree = std::max (lastFree, column);
                }
            }

            // The union spans from the first free cell to the last, including any taken cells
            // between them.
            const auto area = cell (firstFree, row).getUnion (cell (lastFree, row));
            // There is one gap fewer than switches: two need 2 * 90 + 12 = 192, and in three free
            // columns of 80 they start 24 from the left edge.
            const int rowWidth = (int) switches.size() * switchWidth + ((int) switches.size() - 1) * switchGap;
            int x = area.getX() + (area.getWidth() - rowWidth) / 2;
            const int y = area.getY() + (area.getHeight() - switchHeight) / 2;
            for (auto* control : switches)
            {
                control->setBounds (x, y, switchWidth, switchHeight);
                x += switchWidth + switchGap;
            }
        }
}

void TovraKoltFXAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    // The panel goes down first, because the tints and titles are drawn over it.
    editorframe::paintPanel (g, width, height, { columnX (gutterColumns[0]), columnX (gutterColumns[1]), columnX (gutterColumns[2]),
                                                 columnX (gutterColumns[3]), columnX (gutterColumns[4]) });

    // The cutoff's modulators share the envelope switch's green: a faint tint behind them and
    // their titles in a deep shade of it; every other title is a dark slate on the plain panel.
    g.setFont (palette::monospacedFont (10.5f, juce::Font::bold));
    for (const auto& section : sections)
    {
        const auto title = titleArea (section);
        if (section.modulatesCutoff)
        {
            // An alpha of 0x0B is 11 of 255, about 4 percent. The tint reaches from below the
            // header to the bottom edge, title strip included.
            g.setColour (palette::envGreen.withAlpha ((juce::uint8) 0x0B));
            g.fillRect (title.getX(), headerHeight, title.getWidth(), height - headerHeight);
        }
        // Set for every section, since the graphics context would otherwise keep the tint's colour
        // or the previous title's.
        g.setColour (section.modulatesCutoff ? palette::envGreenDark : palette::sectionTitle);
        g.drawText (section.title, title.toFloat(), juce::Justification::centred, false);
    }

    editorframe::paintHeader (g, width, true);
    // Follows the header so that the browser's own drawing lies on top of it.
    soundBrowser.paint (g);
}
} // namespace tovrakolt
