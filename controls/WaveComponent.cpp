/*
 * Draws one shape and passes the mouse to the editing classes. Mouse events become
 * ShapeMouseEvents for mouseEditor, which works on editor; their requests come back through the
 * ShapeEditHost overrides, which pass parameter values and texts on to the owner. Host values
 * enter through editor as well. Painting reads the point, display and spectrum tables in the
 * shared WaveData at that moment, so a change there shows at the next repaint. The geometry inside
 * mouseEditor serves both drawing and hit positions, and zooming changes just its horizontal
 * margin.
 */
#include "controls/WaveComponent.h"

#include "controls/Font.h"
#include "core/EventIds.h"
#include "core/Resources.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
    const juce::Colour readoutColour { 0xffa0a0a0 };
    const juce::Colour stoppedLineColour { 0xffadadad };
    const juce::Colour spectrumColour { 0xffb47e52 };

    juce::Image builtInImage (const char* name)
    {
        const auto blob = resources::find (name);
        // A resource that isn't found gives an invalid image, which paintHandles skips.
        return blob.isEmpty() ? juce::Image() : juce::ImageCache::getFromMemory (blob.data, (int) blob.size);
    }

    juce::Colour gridColour (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }

    ShapeMouseEvent toShapeEvent (const juce::MouseEvent& e)
    {
        ShapeMouseEvent s;
        s.x = e.x;
        s.y = e.y;
        // Both positions are passed on: x and y are relative to this component, the screen pair is
        // in the coordinates that setCursorScreenPosition takes.
        const auto screen = e.getScreenPosition();
        s.screenX = screen.x;
        s.screenY = screen.y;
        s.left = e.mods.isLeftButtonDown();
        s.right = e.mods.isRightButtonDown();
        s.ctrl = e.mods.isCtrlDown();
        s.shift = e.mods.isShiftDown();
        return s;
    }
} // namespace

WaveComponent::WaveComponent (ShapeEditOwner& ownerControl, WaveData& waveData, int width, int marginX, bool baseLine,
                              float minimum, float maximum, juce::Colour colour, bool spectrum, bool firstPointPinned,
                              const juce::String& captionText)
    : owner (ownerControl),
      data (waveData),
      editor (waveData, *this, (uint32_t) juce::Time::currentTimeMillis()),
      mouseEditor (editor, ShapeGeometry { width, ShapeGeometry::defaultHeight, marginX, ShapeGeometry::defaultMarginY }, firstPointPinned),
      mouse (*this),
      drawBaseLine (baseLine),
      readoutMin (minimum),
      readoutMax (maximum),
      showSpectrum (spectrum),
      lineColour (colour),
      caption (captionText)
{
    handleImages[0] = builtInImage ("point-handle-1.png");
    handleImages[1] = builtInImage ("point-handle-2.png");
    handleImages[2] = builtInImage ("point-handle-3.png");
    hoverImage = builtInImage ("point-hover.png");
    dragImage = builtInImage ("point-drag.png");
    // Setting the size can call resized, which writes to mouseEditor.geometry, so the members must
    // exist by now.
    setSize (width, ShapeGeometry::defaultHeight);
}

WaveComponent::~WaveComponent() = default;

void WaveComponent::resized()
{
    // The margins stay as they are, so a zoom survives a resize.
    mouseEditor.geometry.width = getWidth();
    mouseEditor.geometry.height = getHeight();
}

// ---- Edits and texts ----------------------------------------------------------------------

void WaveComponent::sendParameter (int parameterIndex, float value) { owner.sendPointParameter (parameterIndex, value); }

void WaveComponent::postText (int eventId, const juce::String& text) { owner.postShapeText (eventId, text); }

uint32_t WaveComponent::millisecondCounter() { return juce::Time::getMillisecondCounter(); }

void WaveComponent::setCursorScreenPosition (int x, int y) { juce::Desktop::setMousePosition ({ x, y }); }

// ---- Mouse --------------------------------------------------------------------------------

void WaveComponent::mouseMove (const juce::MouseEvent& e) { mouseEditor.mouseMove (toShapeEvent (e)); }
void WaveComponent::mouseExit (const juce::MouseEvent&) { mouseEditor.mouseExit(); }
void WaveComponent::mouseDown (const juce::MouseEvent& e) { mouseEditor.mouseDown (toShapeEvent (e)); }
// JUCE reports moves with a button held as drags. Both kinds go to the same handler, which has to
// know from the earlier mouseDown whether a drag is under way.
void WaveComponent::mouseDrag (const juce::MouseEvent& e) { mouseEditor.mouseMove (toShapeEvent (e)); }
void WaveComponent::mouseUp (const juce::MouseEvent& e) { mouseEditor.mouseUp (toShapeEvent (e)); }
void WaveComponent::mouseDoubleClick (const juce::MouseEvent& e) { mouseEditor.mouseDoubleClick (toShapeEvent (e)); }

// ---- View switches ------------------------------------------------------------------------

void WaveComponent::setAudioStopped (bool stopped)
{
    audioStopped = stopped;
    repaint();
}

void WaveComponent::toggleZoom()
{
    auto& geometry = mouseEditor.geometry;
    // The margin is the zoom: a wider one leaves fewer pixels for the period and more for its
    // repetition on both sides. At width 930 a margin of 72 leaves 786.
    geometry.marginX = ShapeGeometry::nextZoomMargin (geometry.marginX, geometry.width);
    repaint();
}

void WaveComponent::toggleTripletGrid()
{
    // The grid flags live in the shared WaveData, so they outlast this component and are seen by
    // whoever else uses that data.
    data.viewFlags[WaveData::tripletGridFlag] = ! data.viewFlags[WaveData::tripletGridFlag];
    repaint();
}

void WaveComponent::toggleNoteGrid()
{
    data.viewFlags[WaveData::noteGridFlag] = ! data.viewFlags[WaveData::noteGridFlag];
    repaint();
}

// ---- Painting -----------------------------------------------------------------------------

void WaveComponent::paint (juce::Graphics& g)
{
    // Back to front: the grid and the bars lie under the line, and the handles on top so that they
    // stay visible.
    paintGrid (g);
    if (showSpectrum)
        paintSpectrum (g);
    paintReadout (g);
    if (caption.isNotEmpty())
    {
        g.setColour (readoutColour);
        g.setFont (Font (2, juce::Font::plain));
        g.drawSingleLineText (caption, 6, 21);
    }
    paintLine (g);
    paintHandles (g);
}

void WaveComponent::paintGrid (juce::Graphics& g) const
{
    const auto& geo = mouseEditor.geometry;
    const int w = geo.width, h = geo.height, mx = geo.marginX, my = geo.marginY;
    const bool triplet = data.viewFlags[WaveData::tripletGridFlag];
    const bool noteGrid = data.viewFlags[WaveData::noteGridFlag];

    // n divisions: the n - 1 interior vertical lines, the n + 1 horizontal boundaries.
    auto vertical = [&] (int n)
    {
        // With width 930, margin 72 and n = 4 the first line is at 72 + 786 / 4 = 268.5, cut to
        // column 268. The outer edges are left out here and drawn further down when there is a
        // margin.
        for (int k = 1; k < n; ++k)
            g.drawVerticalLine ((int) ((float) mx + (float) k * (float) (w - 2 * mx) / (float) n), (float) my, (float) (h - my));
    };
    auto horizontal = [&] (int n)
    {
        for (int k = 0; k <= n; ++k)
            g.drawHorizontalLine ((int) ((float) my + (float) k * (float) (h - 2 * my) / (float) n), 0.0f, (float) w);
    };

    // Columns per level, fine to coarse, as { triplet, straight }. Each coarser level falls on
    // lines of the finer one, and the translucent strokes add up, so the main divisions come out
    // brightest.
    const int divisions[3][2] = { { 48, 64 }, { 12, 16 }, { 3, 4 } };
    const int alphas[3] = { 13, 18, 28 };
    const int rows[3] = { 20, 4, 4 };
    for (int level = 0; level < 3; ++level)
    {
        g.setColour (gridColour (alphas[level]));
        vertical (divisions[level][triplet ? 0 : 1]);
        if (! noteGrid)
            horizontal (rows[level]);
    }
    // The note grid replaces the rows of all three levels. Every third of the 24 divisions is
    // drawn again by the 8, which makes it stronger.
    if (noteGrid)
    {
        g.setColour (gridColour (28));
        horizontal (24);
        horizontal (8);
    }
    if (mx > 0)
    {
        g.setColour (gridColour (89));
        g.drawVerticalLine (mx, (float) my, (float) (h - my));
        g.drawVerticalLine (w - mx, (float) my, (float) (h - my));
    }
    if (drawBaseLine)
    {
        // On row h, just below the component: it never shows.
        g.setColour (noteGrid ? juce::Colour (0xff8c8c8c) : juce::Colour (0xff3e3e3e));
        g.drawHorizontalLine (h, 0.0f, (float) w);
    }
}

void WaveComponent::paintSpectrum (juce::Graphics& g) const
{
    const int wave = editor.getWaveIndex();
    const float* table = data.spectrumTables[wave];
    const int size = data.spectrumSizes[wave];
    if (table == nullptr || size <= 0)
        return;

    const auto& geo = mouseEditor.geometry;
    const int bottom = geo.height - geo.marginY;
    for (int k = 0; k < size / 4; ++k)
    {
        // Real parts start at entry 0 and imaginary parts at size / 2. The loop covers the lower
        // half of each: a size of 256 gives 64 bars.
        const float re = WaveData::readTable (table, k);
        const float im = WaveData::readTable (table, k + size / 2);
        // Adding 1 under the root keeps the logarithm at zero or above. An empty bin gives m = 0
        // and a top one full area height below the margin; re * re + im * im = 9999 gives m = 2
        // and a top right at the margin. Stronger bins rise above it.
        const float m = std::log10 (std::sqrt (re * re + im * im + 1.0f));
        const int top = geo.marginY + (int) ((1.0f - 0.5f * m) * (float) geo.areaHeight());
        // Bars are 10 pixels wide with a gap of 2, independent of the zoom margin.
        const int left = 12 * k;
        g.setGradientFill (juce::ColourGradient (spectrumColour.withAlpha ((juce::uint8) 128), (float) left, (float) top,
                                                 spectrumColour.withAlpha ((juce::uint8) 76), (float) (left + 10), (float) bottom, false));
        g.fillRect (left, top, 10, bottom - top);
        g.setColour (spectrumColour.withAlpha ((juce::uint8) 89));
        g.drawHorizontalLine (top, (float) left, (float) (left + 10));
    }
}

void WaveComponent::paintReadout (juce::Graphics& g)
{
    if (! mouseEditor.isReadoutVisible())
        return;
    const auto& geo = mouseEditor.geometry;
    g.setColour (readoutColour);
    // The cast truncates, so the small addition keeps a float result just under a whole number
    // from slipping one column to the left.
    g.drawVerticalLine ((int) ((float) geo.areaWidth() * mouseEditor.getReadoutX() + (float) geo.marginX + 0.01f), 0.0f,
                        (float) geo.height);
    // Rows grow downwards while the readout value grows upwards, hence 1 - y.
    g.drawHorizontalLine ((int) ((float) geo.areaHeight() * (1.0f - mouseEditor.getReadoutY()) + (float) geo.marginY), 0.0f,
                          (float) geo.width);
    // The text is sent from painting, so it follows the crosshair: whatever changes the readout
    // has to cause a repaint.
    postText (eventids::infoText, mouseEditor.readoutText (readoutMin, readoutMax));
}

void WaveComponent::paintLine (juce::Graphics& g) const
{
    const int wave = editor.getWaveIndex();
    const float* table = data.displayTables[wave];
    const int n = data.displaySizes[wave];
    if (table == nullptr || n <= 0)
        return;

    const auto& geo = mouseEditor.geometry;
    const int mx = geo.marginX, area = geo.areaWidth();
    if (area <= 0)
        return;
    const int centre = geo.height / 2;
    const int range = geo.areaHeight() / 2;
    // Table entries per pixel, chosen so that the last column reaches entry n - 1: 2048 entries
    // over 786 pixels give about 2.6.
    const float step = (float) (n - 1) / (float) area;
    auto rowAt = [&] (float index)
    {
        // Adding up step collects rounding errors, and the margins may run past the table, so the
        // index is clamped before the read.
        const int i = std::clamp ((int) index, 0, n - 1);
        // A value of 1 lands range pixels above the centre row and -1 the same distance below.
        return (float) centre - (float) range * WaveData::readTable (table, i);
    };

    juce::Path line;
    line.startNewSubPath ((float) mx, rowAt (0.0f));
    float index = 0.0f;
    for (int i = 1; i <= area; ++i)
    {
        index += step;
        line.lineTo ((float) (mx + i), rowAt (index));
    }
    g.setColour (audioStopped ? stoppedLineColour : lineColour);
    g.strokePath (line, juce::PathStrokeType (2.5f));

    if (mx <= 0)
        return;
    const auto colour = audioStopped ? stoppedLineColour : lineColour;
    juce::Path continuation;
    // The right margin starts again at entry 0, as the next period would, with the same step so
    // that the slope matches the main line.
    continuation.startNewSubPath ((float) (geo.width - mx), rowAt (0.0f));
    index = 0.0f;
    for (int i = 1; i <= mx; ++i)
    {
        index += step;
        continuation.lineTo ((float) (geo.width - mx + i), rowAt (index));
    }
    // To the left the index runs down from the table's end; each step reads after it moves, so
    // the first read is the last entry's neighbourhood and never one past the end.
    continuation.startNewSubPath ((float) mx, rowAt (0.0f));
    index = (float) n;
    // With 2048 entries and a step of about 2.6 the first read is entry 2045.
    for (int i = 1; i < mx; ++i)
    {
        index -= step;
        continuation.lineTo ((float) (mx - i), rowAt (index));
    }
    // Both margins share one path and are stroked thinner, greyer and darker than the main line,
    // to set the repetition apart from the editable period.
    g.setColour (colour.withMultipliedSaturation (0.4f).withMultipliedBrightness (0.3f));
    g.strokePath (continuation, juce::PathStrokeType (2.0f));
}

void WaveComponent::paintHandles (juce::Graphics& g) const
{
    const int wave = editor.getWaveIndex();
    const auto& shape = data.points[wave];
    const auto& geo = mouseEditor.geometry;
    auto drawAt = [&] (const juce::Image& image, int slot)
    {
        // The image's top left corner goes 8 pixels left of and above the point, so the spot 8
        // pixels into the image marks it.
        if (image.isValid())
            g.drawImageAt (image, geo.handleColumnOf (shape.x[slot]) - 8, (int) geo.rowOf (shape.y[slot]) - 8);
    };

    // Types 1 to 3 pick images 0 to 2. Slots of any other type get no handle, and the test also
    // keeps the array index in range.
    for (int i = 0; i < WavePoints::numPoints; ++i)
        if (shape.type[i] >= 1 && shape.type[i] <= 3)
            drawAt (handleImages[shape.type[i] - 1], i);

    // The hover point belongs to the wave it was found on. After a switch to another wave the same
    // slot is a different point, so it isn't highlighted.
    const int hover = mouseEditor.getHoverPoint();
    if (hover >= 0 && mouseEditor.getHoverWave() == wave)
        drawAt (mouseEditor.isDragging() ? dragImage : hoverImage, hover);
}
} // namespace vn
