/*
 * Holds one matrix, read and written through the functions of its record, with its depth range,
 * colour mapping and cell dragging. Positions are counted in cells, 0 to the column count on the
 * domain axis and 0 to the row count on the value axis, so truncating a position gives a cell
 * index. A drag runs through startDragging, dragSelection and endMovingSelection, which share
 * movingSelection, the dragged cell and the last mouse position. The depth bounds set both the
 * colours and the limits of a drag.
 */
#include "editors/plots/PixelsEditor.h"

#include "editors/plots/PixelsRecord.h"

#include <cmath>

PixelsEditor::PixelsEditor(void* object, void* handle, _dral_guiInterfacePixels* pixelsRecord,
                           DralContainer* owner, DralEditorListener* editorListener)
    : DralEditor(object, handle, editorListener, owner), record(pixelsRecord)
{
    lightShade = backgroundColor.brighter(0.2f).withAlpha(0.5f);
    darkShade = backgroundColor.darker(0.2f);
    contrastColor = foregroundColor.withAlpha(0.6f);
    opacity = owner->getOpacity();
    DralEditor::initOriginalLength(false);
    DralEditor::init_v_range(false, DralTypes::autobounds_minmax);
    init_color_mode();
    depthLayerCount = 1;
    init_depth(false);
    depthFromData = true;
    colorModeIndex = 0;
    if (auto* toolListener = owner->getCurrentToolListener())
        addMouseListener(toolListener, false);
    interfaceName = DralUtilities::textFromUTF8(record->name);
    viewName = interfaceName;
}

PixelsEditor* createPixelsEditor(void* object, void* handle, _dral_guiInterfacePixels* record,
                                 DralContainer* container, DralEditorListener* listener)
{
    return new PixelsEditor(object, handle, record, container, listener);
}

// ---- data changes

void PixelsEditor::replaceObject(void* object, _dral_guiInterface* newRecord)
{
    // The new object and record must be in place before the length and depth are read again. The
    // cast is unchecked, so newRecord has to be a pixels record.
    dataObject = object;
    record = static_cast<_dral_guiInterfacePixels*>(newRecord);
    DralEditor::initOriginalLength(true);
    objectChanged(DralTypes::change_type(5));
}

void PixelsEditor::objectChanged(DralTypes::change_type)
{
    backgroundImageDirty = true;
    if (autoboundsMode != DralTypes::autobounds_off)
        init_depth(true);
    repaint();
}

void PixelsEditor::initOriginalLength(bool lock, void* object, double* length, double* start)
{
    const pixels::RecordLock guard(record, object, dataHandle, lock);
    *length = pixels::columnsOf(record, object, dataHandle);
    *start = 0.0;
}

void PixelsEditor::init_v_range(bool lock, void* object, double* min, double* max)
{
    const pixels::RecordLock guard(record, object, dataHandle, lock);
    *min = 0.0;
    *max = pixels::rowsOf(record, object, dataHandle);
}

// ---- depth and colours

void PixelsEditor::init_depth(bool lock)
{
    // A bound whose function is missing stays 0; with both missing the range is zero, a case
    // pixels_valuecolor handles apart.
    double min = 0.0, max = 0.0;
    {
        const pixels::RecordLock guard(record, dataObject, dataHandle, lock);
        if (record->get_min_value != nullptr)
            min = record->get_min_value(dataObject, dataHandle);
        if (record->get_max_value != nullptr)
            max = record->get_max_value(dataObject, dataHandle);
    }
    // The qualified call bypasses this class's override, which would clear depthFromData and make
    // getConfigAsString write measured bounds as if they had been set.
    DralEditor::setDepth({min, max});
}

void PixelsEditor::setDepth(juce::Array<double> values)
{
    DralEditor::setDepth(values);
    depthFromData = false;
}

void PixelsEditor::setViewAutoBounds(DralTypes::autobounds_mode mode)
{
    autoboundsMode = mode;
    if (mode != DralTypes::autobounds_off)
        init_depth(true);
}

void PixelsEditor::init_color_mode()
{
    setColorMode(juce::StringArray("rainbow"));
}

void PixelsEditor::setColorMode(juce::StringArray words)
{
    if (words.isEmpty())
        return;
    // Only the first word counts, and an unknown one leaves the mode as it was. getColorMode gives
    // back one spelling per mode, so "binary_colors" returns as "binary".
    const juce::String& word = words[0];
    if (word == "all_colors" || word == "rainbow")
        colorModeIndex = 0;
    else if (word == "fore_color" || word == "fgcolor")
        colorModeIndex = 1;
    else if (word == "binary_colors" || word == "binary")
        colorModeIndex = 2;
}

juce::StringArray PixelsEditor::getColorMode()
{
    switch (colorModeIndex)
    {
    case 1:
        return juce::StringArray("fgcolor");
    case 2:
        return juce::StringArray("binary");
    default:
        return juce::StringArray("rainbow");
    }
}

juce::Colour PixelsEditor::pixels_valuecolor(float v)
{
    const float min = static_cast<float>(depthMin());
    const float max = static_cast<float>(depthMax());
    const float range = max - min;
    // Hue falls from 0.78 at the minimum to 0 at the maximum: with a depth of 0 to 100, a value of
    // 50 gets 50 * 0.0078 = 0.39.
    if (colorModeIndex == 0)
    {
        // A zero range has no scale: every value takes the minimum's hue.
        const float hue = range != 0.0f ? (max - v) * (0.78f / range) : 0.78f;
        return juce::Colour(hue, 1.0f, 1.0f, 0.9f);
    }
    if (colorModeIndex == 2)
        return v > range * 0.5f ? foregroundColor : backgroundColor;
    const float above = range != 0.0f ? v - min : 0.0f;
    // Interpolates one channel from background to foreground: from 200 to 100 over a range of 10,
    // a value 5 above the minimum gives 200 - 10 * 5 = 150. Values outside the depth run past the
    // end colours, and casting an out-of-range float to an integer is undefined, hence the
    // clamping.
    const auto channel = [range, above](juce::uint8 from, juce::uint8 to)
    {
        const float f = static_cast<float>(from);
        const float x = range != 0.0f ? f + ((static_cast<float>(to) - f) / range) * above : f;
        if (x > 255.0f)
            return static_cast<juce::uint8>(255);
        if (!(x >= 0.0f)) // below 0, or not a number
            return static_cast<juce::uint8>(0);
        return static_cast<juce::uint8>(x);
    };
    const juce::Colour b = backgroundColor;
    const juce::Colour f = foregroundColor;
    return juce::Colour(channel(b.getRed(), f.getRed()), channel(b.getGreen(), f.getGreen()),
                        channel(b.getBlue(), f.getBlue()), f.getAlpha());
}

void PixelsEditor::backgroundColorChanged()
{
    lightShade = backgroundColor.brighter(0.2f);
    darkShade = backgroundColor.darker(0.2f);
}

void PixelsEditor::foregroundColorChanged()
{
    contrastColor = foregroundColor.withAlpha(0.6f);
}

// ---- configuration text

juce::String PixelsEditor::getConfigAsString()
{
    juce::String text = "interface pixels, " + getBasicConfigAsString();
    // Settings left at their defaults are not written: colour mode 0, and a depth that setDepth
    // has not fixed.
    if (colorModeIndex != 0)
        text << ", colormode " << getColorMode()[0];
    if (!depthFromData)
        text << ", depth " << juce::String(depthMin()) << " " << juce::String(depthMax());
    return text;
}

// ---- editing

float PixelsEditor::dragStep(bool shift) const
{
    // A range of 0 to 1 gives 0.01 per pixel, 0 to 127 gives 1, and shift multiplies either by
    // ten. A range on a limit takes the larger step, so exactly 100 gives 1.
    const float range = static_cast<float>(depthMax() - depthMin());
    float perPixel = 10.0f;
    if (range < 10.0f)
        perPixel = 0.01f;
    else if (range < 100.0f)
        perPixel = 0.1f;
    else if (range < 1000.0f)
        perPixel = 1.0f;
    return shift ? perPixel * 10.0f : perPixel;
}

void PixelsEditor::startDragging(int x, int y, int, int, bool, bool)
{
    const bool vertical = container->isVertical();
    const double column = vertical ? editorGetInvY(y) : editorGetInvX(x);
    const double row = vertical ? editorGetInvX(x) : editorGetInvY(y);
    {
        const pixels::RecordLock guard(record, dataObject, dataHandle, true);
        const int columns = pixels::columnsOf(record, dataObject, dataHandle);
        const int rows = pixels::rowsOf(record, dataObject, dataHandle);
        // A press beside the matrix has no cell to change (compared before truncation, so
        // that -0.5 is not taken for row or column 0).
        if (!(column >= 0.0 && column < columns && row >= 0.0 && row < rows))
            return;
        draggedColumn = static_cast<int>(column);
        draggedRow = static_cast<int>(row);
        // In binary mode the press itself changes the cell, to one of the depth bounds, with the
        // read and the write under one lock.
        if (colorModeIndex == 2 && record->get_value != nullptr && record->set_value != nullptr)
        {
            const double v = record->get_value(dataObject, dataHandle, draggedRow, draggedColumn);
            record->set_value(dataObject, dataHandle, draggedRow, draggedColumn,
                              v > (depthMax() - depthMin()) * 0.5 ? depthMin() : depthMax());
        }
    }
    // Reached only when the press hit a cell. The record lock has ended by here, before the
    // listener is called.
    movingSelection = true;
    lastMouseX = x;
    lastMouseY = y;
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement(true, false);
    if (listener != nullptr)
        listener->doAction("unboundMouseDrag");
}

void PixelsEditor::dragSelection(int downX, int downY, int dx, int dy, bool shift, bool)
{
    if (!movingSelection || draggedRow < 0 || draggedColumn < 0 || record->get_value == nullptr ||
        record->set_value == nullptr)
        return;
    const double perPixel = static_cast<double>(dragStep(shift));
    const pixels::RecordLock guard(record, dataObject, dataHandle, true);
    // The value is read back on each call and only the movement since the last call is added, so
    // pressing shift midway affects later movement alone, and turning back after hitting a bound
    // takes effect at once.
    double v = record->get_value(dataObject, dataHandle, draggedRow, draggedColumn);
    if (container->isVertical())
    {
        const int newX = downX + dx;
        v -= perPixel * (lastMouseX - newX);
        lastMouseX = newX;
        lastMouseY = downY;
    }
    else
    {
        const int newY = downY + dy;
        // Moving up raises the value: from y 100 to 95 at 0.01 per pixel, subtracting 0.01 * -5
        // adds 0.05.
        v -= perPixel * (newY - lastMouseY);
        lastMouseX = downX;
        lastMouseY = newY;
    }
    if (v < depthMin())
        v = depthMin();
    else if (v > depthMax())
        v = depthMax();
    record->set_value(dataObject, dataHandle, draggedRow, draggedColumn, v);
}

void PixelsEditor::endMovingSelection()
{
    movingSelection = false;
    // With no dragged cell, dragSelection and the drag overlay do nothing until a press hits one
    // again.
    draggedColumn = -1;
    draggedRow = -1;
    juce::Desktop::getInstance().getMainMouseSource().enableUnboundedMouseMovement(false, false);
    if (listener != nullptr)
        listener->doAction("infiniteMouseDrag");
}
