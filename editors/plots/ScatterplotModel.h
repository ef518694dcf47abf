#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "editors/plots/ScatterplotParameters.h"

namespace scatterplot
{
struct Connection;

// One data row drawn as a marker.
struct Node
{
    Node(double xValue, double yValue, double widthValue, double heightValue, int rowIndex,
         int buffer)
        : x(xValue), y(yValue), width(widthValue), height(heightValue), row(rowIndex),
          bufferIndex(buffer)
    {
    }

    double x, y, width, height;
    double angle = 0.0;
    juce::Colour edgeColour{juce::Colours::black};
    juce::Colour fillColour{juce::Colours::white};
    juce::Array<Connection*> outgoing; // owned by the model's connection array
    juce::String labelText;
    juce::Colour labelColour{juce::Colours::black};
    int labelPosition = 0;
    double labelXOffset = 0.0;
    double labelYOffset = 0.0;
    juce::Font labelFont{10.0f, juce::Font::plain};
    int markerType = 0;
    int row;
    int bufferIndex;
};

struct Connection
{
    int sourceRow = 0;
    int targetRow = 0;
    juce::Colour colour{juce::Colours::black};
    int thickness = 1;
    int style = 0;
    double headSize = 10.0;
    double weight = 1.0;
    int bufferIndex = 0;
};

// The model of one buffer: nodes in row order (array position = row), their connections in
// reading order and a row map.
struct BufferModel
{
    juce::OwnedArray<Node> nodes;
    juce::OwnedArray<Connection> connections;
    juce::HashMap<int, Node*> rows{101};
    int bufferIndex = -1; // of the last build

    void clear()
    {
        rows.clear();
        connections.clear();
        nodes.clear();
    }
    Node* nodeAtRow(int row) const
    {
        // Rows are read in order, so the array position is the row: no walk along the
        // map's few buckets.
        if (row >= 0 && row < nodes.size() && nodes.getUnchecked(row)->row == row)
            return nodes.getUnchecked(row);
        return rows[row];
    }
};

// A node or connection kept across a rebuild by what names it in the data.
struct NodeKey
{
    int buffer;
    int row;
};
struct ConnectionKey
{
    int buffer;
    int source;
    int target;
    int ordinal; // among the source's connections to the same target
};

// What a model read needs from the editor.
struct ReadContext
{
    _dral_guiInterfaceScatterplot* record = nullptr;
    void* handle = nullptr;
    const Parameters* parameters = nullptr;
    int linkedView = -1;
    juce::Font labelFont{10.0f, juce::Font::plain};
    juce::Colour edgeColour, fillColour, labelColour, connectionColour;
};

// Rebuilds one buffer's model from the record (locks the object around its reads).
void buildBufferModel(const ReadContext& context, void* object, BufferModel& model,
                      int bufferIndex);
// Reads the last row of the object and appends it; false when there is none.
bool appendLastRow(const ReadContext& context, void* object, BufferModel& model,
                   int bufferIndex);
// Recomputes node, label and connection colours in place.
void refreshColours(const ReadContext& context, void* object, BufferModel& model);
// Recomputes label fonts in place.
void refreshFonts(const ReadContext& context, void* object, BufferModel& model);

// Looks the parameters' column names up (parameters named "-" keep their index); the
// connection columns only when connections are enabled and a view is linked. Returns
// whether connections are enabled.
bool lookUpColumns(_dral_guiInterfaceScatterplot* record, void* object, void* handle,
                   Parameters& parameters, int linkedView, bool lock);

// Widens the bounds of the mapped parameters in list by the object's column extents; first
// replaces them. Equal ends are widened by 0.5 each way.
void accumulateBounds(_dral_guiInterfaceScatterplot* record, void* object, void* handle,
                      Parameters& parameters, const juce::Array<int>& list, bool first);
// The bounds updater of one parameter over the given objects (null ones skipped).
void updateBoundsOver(_dral_guiInterfaceScatterplot* record, const juce::Array<void*>& objects,
                      void* handle, Parameters& parameters, int parameter);

// Label font style code: 1 bold, 2 italic, 3 underlined, anything else plain.
int fontStyleFlags(int code);

ConnectionKey keyOf(const BufferModel& model, const Connection& connection);
Connection* findConnection(const BufferModel& model, const ConnectionKey& key);
} // namespace scatterplot
