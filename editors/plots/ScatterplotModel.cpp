/*
 * Turns the rows of a data object into nodes and connections ready for drawing, and brings their
 * colours, fonts, column indexes and bounds up to date. A build or an append locks the object,
 * seeds a RowValues from the parameter defaults and passes it through the record's calls row by
 * row. Mapped parameters are then converted from what the record wrote, while unmapped ones come
 * from the defaults or the context. The refresh functions rerun parts of that path over existing
 * nodes. Column indexes have to be looked up before a read, because the reads hand them to the
 * record.
 */
#include "editors/plots/ScatterplotModel.h"

#include "editors/framework/core/DralUtilities.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace scatterplot
{
namespace
{
// In/out values handed to the record; what it leaves stays from the defaults or the
// previous row.
struct RowValues
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0, angle = 0.0, type = 0.0;
    double edgeColour = 0.0, edgeOpacity = 0.0, fillColour = 0.0, fillOpacity = 0.0;
    double labelXOffset = 0.0, labelYOffset = 0.0, labelPosition = 0.0;
    double labelColour = 0.0, labelOpacity = 0.0, fontSize = 0.0, fontStyle = 0.0;
    double connectionStyle = 0.0, connectionThickness = 0.0, connectionColour = 0.0;
    double connectionOpacity = 0.0, headSize = 0.0, weight = 0.0;
    // Kept apart from width and height, which the record overwrites row by row, so the defaults
    // are still there when a row yields negative sizes.
    double fallbackWidth = 0.0, fallbackHeight = 0.0;
    // Truncated once in prepare, as these defaults do not change between the rows of a pass.
    int typeDefault = 0, labelPositionDefault = 0;
    juce::Font font;
};

// The fixedwidth column stands in when width is unmapped, so one record argument serves both.
// prepare picks the default by the same test; the two must agree, or a size would start from the
// wrong parameter's default.
int widthColumn(const Parameters& p)
{
    return p.mapped(width) ? p.columnIndex[width] : p.columnIndex[fixedwidth];
}

int heightColumn(const Parameters& p)
{
    return p.mapped(height) ? p.columnIndex[height] : p.columnIndex[fixedheight];
}

// Gives the starting values of one pass. The same RowValues then travels through all rows of that
// pass, so a pass has to begin with a fresh one or it would inherit values from the last row of
// another.
RowValues prepare(const ReadContext& c)
{
    const Parameters& p = *c.parameters;
    RowValues v;
    v.width = p.mapped(width) ? p.defaults[width] : p.defaults[fixedwidth];
    v.height = p.mapped(height) ? p.defaults[height] : p.defaults[fixedheight];
    v.angle = p.defaults[angle];
    v.labelXOffset = p.defaults[labelxoffset];
    v.labelYOffset = p.defaults[labelyoffset];
    v.fontSize = p.defaults[labelfontsize];
    v.fontStyle = p.defaults[labelfontstyle];
    v.connectionStyle = p.defaults[connectionstyle];
    v.connectionThickness = p.defaults[connectionthickness];
    v.fallbackWidth = v.width;
    v.fallbackHeight = v.height;
    v.typeDefault = DralUtilities::truncateOrZero(p.defaults[type]);
    v.labelPositionDefault = DralUtilities::truncateOrZero(p.defaults[labelposition]);
    v.font = c.labelFont;
    return v;
}

// Tells whether the record has to be asked for point colours at all; with none of the four mapped,
// the colour is the same for all rows and the call is skipped.
bool anyPointColourMapped(const Parameters& p)
{
    return p.mapped(edgecolor) || p.mapped(edgeopacity) || p.mapped(fillcolor)
           || p.mapped(fillopacity);
}

// Colour and opacity are decided separately, so a mapped fill colour can go with a default fill
// opacity. withAlpha replaces the alpha of the chosen colour, whatever it was, so the opacity
// parameter alone sets the transparency.
void readPointColours(const ReadContext& c, void* object, int row, RowValues& v, Node& node)
{
    const Parameters& p = *c.parameters;
    if (!anyPointColourMapped(p))
    {
        node.edgeColour = c.edgeColour.withAlpha(static_cast<float>(p.defaults[edgeopacity]));
        node.fillColour = c.fillColour.withAlpha(static_cast<float>(p.defaults[fillopacity]));
        return;
    }
    c.record->get_point_colors(object, c.handle, row, &v.edgeColour, &v.edgeOpacity,
                               &v.fillColour, &v.fillOpacity, p.columnIndex[edgecolor],
                               p.columnIndex[edgeopacity], p.columnIndex[fillcolor],
                               p.columnIndex[fillopacity]);
    const juce::Colour edge = p.mapped(edgecolor) ? p.colourOf(edgecolor, v.edgeColour)
                                                  : c.edgeColour;
    node.edgeColour = edge.withAlpha(p.mapped(edgeopacity)
                                         ? p.opacityOf(edgeopacity, v.edgeOpacity)
                                         : static_cast<float>(p.defaults[edgeopacity]));
    const juce::Colour fill = p.mapped(fillcolor) ? p.colourOf(fillcolor, v.fillColour)
                                                  : c.fillColour;
    node.fillColour = fill.withAlpha(p.mapped(fillopacity)
                                         ? p.opacityOf(fillopacity, v.fillOpacity)
                                         : static_cast<float>(p.defaults[fillopacity]));
}

// Reads the label into v; the text is copied at once as the record may reuse its buffer.
juce::String readLabel(const ReadContext& c, void* object, int row, RowValues& v)
{
    const Parameters& p = *c.parameters;
    char* text = nullptr; // never hand back a pointer from an earlier row
    c.record->get_point_label(object, c.handle, c.linkedView, row, &text, &v.labelXOffset,
                              &v.labelYOffset, &v.labelPosition, &v.labelColour,
                              &v.labelOpacity, &v.fontSize, &v.fontStyle,
                              p.columnIndex[labeltext], p.columnIndex[labelxoffset],
                              p.columnIndex[labelyoffset], p.columnIndex[labelposition],
                              p.columnIndex[labelcolor], p.columnIndex[labelopacity],
                              p.columnIndex[labelfontsize], p.columnIndex[labelfontstyle]);
    return DralUtilities::textFromUTF8(text);
}

// Works on the labelColour and labelOpacity that readLabel leaves in v, so readLabel has to run
// for the same row first.
juce::Colour labelColourOf(const ReadContext& c, const RowValues& v)
{
    const Parameters& p = *c.parameters;
    const juce::Colour colour = p.mapped(labelcolor) ? p.colourOf(labelcolor, v.labelColour)
                                                     : c.labelColour;
    return colour.withAlpha(p.mapped(labelopacity) ? p.opacityOf(labelopacity, v.labelOpacity)
                                                   : static_cast<float>(p.defaults[labelopacity]));
}

// Needs readConnection to have filled v for this connection; otherwise a mapped colour or opacity
// would be that of the connection read before.
juce::Colour connectionColourOf(const ReadContext& c, const RowValues& v)
{
    const Parameters& p = *c.parameters;
    const juce::Colour colour = p.mapped(connectioncolor)
                                    ? p.colourOf(connectioncolor, v.connectionColour)
                                    : c.connectionColour;
    return colour.withAlpha(p.mapped(connectionopacity)
                                ? p.opacityOf(connectionopacity, v.connectionOpacity)
                                : static_cast<float>(p.defaults[connectionopacity]));
}

// Style, thickness, colour, opacity, head size and weight go in with what the previous connection
// left in v, so a record that skips one of them repeats the earlier value. Callers check first
// that a view is linked.
void readConnection(const ReadContext& c, void* object, int row, int j, int& target,
                    RowValues& v)
{
    const Parameters& p = *c.parameters;
    c.record->get_connection(object, c.handle, c.linkedView, row, j, &target, &v.connectionStyle,
                             &v.connectionThickness, &v.connectionColour, &v.connectionOpacity,
                             &v.headSize, &v.weight, p.columnIndex[connectionstyle],
                             p.columnIndex[connectionthickness], p.columnIndex[connectioncolor],
                             p.columnIndex[connectionopacity], p.columnIndex[connectionheadsize],
                             p.columnIndex[connectionweight]);
}

// Reads one row in a fixed order: geometry, colours, label, then connections. The node is added to
// the model before its connections, because they are hung on the stored node.
void readRow(const ReadContext& c, void* object, int row, int bufferIndex, RowValues& v,
             BufferModel& model)
{
    const Parameters& p = *c.parameters;
    c.record->get_point_geometry(object, c.handle, row, &v.x, &v.y, &v.width, &v.height,
                                 &v.angle, &v.type, p.columnIndex[x], p.columnIndex[y],
                                 widthColumn(p), heightColumn(p), p.columnIndex[angle],
                                 p.columnIndex[type]);
    double w = v.width, h = v.height;
    // A negative size means the row gives none. Both negative take the defaults, and one negative
    // copies the other: width -1 with height 8 gives 8 by 8. Zero is kept as it is, and the
    // drawing code deals with it.
    if (w < 0.0 && h < 0.0)
    {
        w = v.fallbackWidth;
        h = v.fallbackHeight;
    }
    else if (w < 0.0)
        w = h;
    else if (h < 0.0)
        h = w;

    auto node = std::make_unique<Node>(v.x, v.y, w, h, row, bufferIndex);
    // A mapped value goes through the parameter's own conversion, while the unmapped case uses the
    // default that prepare has already truncated.
    node->markerType = p.mapped(type) ? p.intOf(type, v.type) : v.typeDefault;
    node->angle = p.mapped(angle) ? p.mapValue(angle, v.angle) : v.angle;
    readPointColours(c, object, row, v, *node);

    // Has to come before the label colour, font, position and offsets below, since this call is
    // what fills their fields in v.
    node->labelText = readLabel(c, object, row, v);
    node->labelColour = labelColourOf(c, v);
    // v.font lasts for the whole pass. That is harmless because a mapped style is set anew for
    // each row, an unmapped one is never changed, and the height is set on each row.
    if (p.mapped(labelfontstyle))
        v.font.setStyleFlags(fontStyleFlags(p.intOf(labelfontstyle, v.fontStyle)));
    const double fontHeight = p.mapped(labelfontsize) ? p.mapValue(labelfontsize, v.fontSize)
                                                      : v.fontSize;
    v.font.setHeight(static_cast<float>(fontHeight));
    node->labelFont = v.font;
    node->labelPosition = p.mapped(labelposition) ? p.intOf(labelposition, v.labelPosition)
                                                  : v.labelPositionDefault;
    node->labelXOffset = p.mapped(labelxoffset) ? p.mapValue(labelxoffset, v.labelXOffset)
                                                : v.labelXOffset;
    node->labelYOffset = p.mapped(labelyoffset) ? p.mapValue(labelyoffset, v.labelYOffset)
                                                : v.labelYOffset;

    // The array takes over ownership here, so from now on the row is reached through added; node
    // is empty after release.
    Node* added = model.nodes.add(node.release());
    // Rows read in order stand at their own array position (nodeAtRow looks there first);
    // only the others go into the map, whose few buckets would make each insert a long walk.
    if (model.nodes.size() - 1 != row)
        model.rows.set(row, added);

    // Connections belong to a linked view. Without one the node stays with an empty outgoing list,
    // and the record is not asked.
    if (c.linkedView < 0)
        return;
    const int count = c.record->get_num_connections(object, c.handle, c.linkedView, row);
    for (int j = 0; j < count; ++j)
    {
        // Reset for each connection so that a target the record leaves unset does not repeat the
        // previous one. No node has row -1, so looking that target up finds nothing.
        int target = -1;
        readConnection(c, object, row, j, target, v);
        auto* connection = new Connection();
        connection->sourceRow = row;
        connection->targetRow = target;
        connection->bufferIndex = bufferIndex;
        connection->style = p.mapped(connectionstyle)
                                ? p.intOf(connectionstyle, v.connectionStyle)
                                : DralUtilities::truncateOrZero(p.defaults[connectionstyle]);
        connection->thickness =
            p.mapped(connectionthickness)
                ? p.intOf(connectionthickness, v.connectionThickness)
                : DralUtilities::truncateOrZero(p.defaults[connectionthickness]);
        connection->colour = connectionColourOf(c, v);
        // Head size and weight are taken from the record unconverted, unlike style and thickness.
        // The fallbacks equal the initial values in Connection.
        connection->headSize = p.mapped(connectionheadsize) ? v.headSize : 10.0;
        connection->weight = p.mapped(connectionweight) ? v.weight : 1.0;
        // The model's array owns the connection and outgoing only points to it. Both are filled in
        // reading order, which refreshColours needs to match index j and keyOf needs to count
        // ordinals.
        model.connections.add(connection);
        added->outgoing.add(connection);
    }
}
} // namespace

// The codes are single choices and not bits to be combined: 3 gives underlined, not bold plus
// italic. Plain is also the answer for negative or unknown codes.
int fontStyleFlags(int code)
{
    switch (code)
    {
    case 1: return juce::Font::bold;
    case 2: return juce::Font::italic;
    case 3: return juce::Font::underlined;
    default: return juce::Font::plain;
    }
}

// Deletes all nodes and connections of the model first, so pointers held elsewhere, such as in a
// selection, dangle afterwards. Take a ConnectionKey or NodeKey before the call and look the item
// up again after it.
void buildBufferModel(const ReadContext& c, void* object, BufferModel& model, int bufferIndex)
{
    c.record->lock_data(object, c.handle, 0);
    const int n = c.record->get_num_points(object, c.handle);
    // Done even when the object has no points, so an emptied object leaves an empty model and not
    // the old rows.
    model.clear();
    model.bufferIndex = bufferIndex;
    if (n > 0)
    {
        RowValues v = prepare(c);
        // Room for the points a drawing gesture appends next, without moving the whole array.
        model.nodes.ensureStorageAllocated(n + 256);
        for (int r = 0; r < n; ++r)
            readRow(c, object, r, bufferIndex, v, model);
    }
    c.record->unlock_data(object, c.handle);
}

// Adds to the model without clearing it, so existing pointers to nodes stay valid. With n points
// the new node has row n - 1, and it lands at its own array position when the model already holds
// the n - 1 rows before it.
bool appendLastRow(const ReadContext& c, void* object, BufferModel& model, int bufferIndex)
{
    c.record->lock_data(object, c.handle, 0);
    const int n = c.record->get_num_points(object, c.handle);
    if (n > 0)
    {
        // Starts from the defaults and not from the row before, so a value the record leaves unset
        // may differ here from what a full build would carry over.
        RowValues v = prepare(c);
        readRow(c, object, n - 1, bufferIndex, v, model);
    }
    c.record->unlock_data(object, c.handle);
    return n > 0;
}

// Changes only colours; geometry, label text and the number of connections stay as they were
// built. The nodes and connections are kept, so pointers to them remain valid.
void refreshColours(const ReadContext& c, void* object, BufferModel& model)
{
    c.record->lock_data(object, c.handle, 0);
    RowValues v = prepare(c);
    for (int i = 0; i < model.nodes.size(); ++i)
    {
        Node& node = *model.nodes.getUnchecked(i);
        readPointColours(c, object, node.row, v, node);
        // Called for what it writes into v. The returned text is dropped, and the label colour on
        // the next line depends on the call.
        readLabel(c, object, node.row, v);
        node.labelColour = labelColourOf(c, v);
        if (c.linkedView < 0)
            continue;
        const int count = c.record->get_num_connections(object, c.handle, c.linkedView, i);
        // The second limit guards against a record that now reports more connections than the
        // model holds: with 5 reported and 3 built, only the first 3 are recoloured.
        for (int j = 0; j < count && j < node.outgoing.size(); ++j)
        {
            int target = -1;
            readConnection(c, object, i, j, target, v);
            node.outgoing.getUnchecked(j)->colour = connectionColourOf(c, v);
        }
    }
    c.record->unlock_data(object, c.handle);
}

void refreshFonts(const ReadContext& c, void* object, BufferModel& model)
{
    const Parameters& p = *c.parameters;
    c.record->lock_data(object, c.handle, 0);
    RowValues v = prepare(c);
    for (auto* node : model.nodes)
    {
        // Set again for each node, so that a record leaving them untouched gives 12.0 and 0 here
        // and not the size and style of the node before.
        v.fontSize = 12.0;
        v.fontStyle = 0.0;
        readLabel(c, object, node->row, v);
        // A fresh copy of the context's font for each node, so a style set for one label cannot
        // reach the next.
        juce::Font font = c.labelFont;
        if (p.mapped(labelfontstyle))
            font.setStyleFlags(fontStyleFlags(p.intOf(labelfontstyle, v.fontStyle)));
        font.setHeight(static_cast<float>(
            p.mapped(labelfontsize) ? p.mapValue(labelfontsize, v.fontSize) : 12.0));
        node->labelFont = font;
    }
    c.record->unlock_data(object, c.handle);
}

// With lock false the function takes no lock itself and leaves that to the caller. The connection
// flag is read from the record's link count.
bool lookUpColumns(_dral_guiInterfaceScatterplot* record, void* object, void* handle,
                   Parameters& p, int linkedView, bool lock)
{
    if (lock)
        record->lock_data(object, handle, 0);
    const bool enabled = record->get_num_links(object, handle) > 0;
    int found[numParameters];
    // A name the record does not resolve stays at -1. So do the connection columns when their
    // lookup is skipped, which clears indexes left from an earlier lookup.
    std::fill(std::begin(found), std::end(found), -1);
    // Holds the strings for as long as the record calls run. name hands out raw pointers into
    // them, which would dangle if the strings were temporaries.
    juce::StringArray names;
    for (int k = 0; k < numParameters; ++k)
        names.add(p.columnName[k]);
    const auto name = [&names](int k) { return names[k].toRawUTF8(); };
    // Names and results are paired by position, so parameters 0 to 19 must keep the order of the
    // record's arguments, and 20 to 25 that of the connection call below. Reordering the
    // parameters means changing both calls.
    record->get_column_indexes(object, handle, name(0), name(1), name(2), name(3), name(4),
                               name(5), name(6), name(7), name(8), name(9), name(10), name(11),
                               name(12), name(13), name(14), name(15), name(16), name(17),
                               name(18), name(19), &found[0], &found[1], &found[2], &found[3],
                               &found[4], &found[5], &found[6], &found[7], &found[8], &found[9],
                               &found[10], &found[11], &found[12], &found[13], &found[14],
                               &found[15], &found[16], &found[17], &found[18], &found[19]);
    if (enabled && linkedView >= 0)
        record->get_connection_column_indexes(object, handle, linkedView, name(20), name(21),
                                              name(22), name(23), name(24), name(25),
                                              &found[20], &found[21], &found[22], &found[23],
                                              &found[24], &found[25]);
    if (lock)
        record->unlock_data(object, handle);
    for (int k = 0; k < numParameters; ++k)
        if (p.columnName[k] != "-")
            p.columnIndex[k] = found[k];
    return enabled;
}

// Call it once per object, with first true for the first one. Ranges 2 to 5 and then 1 to 4 give 1
// to 5, while a lone constant column of 3 gives 2.5 to 3.5, so the range has a width to scale by.
void accumulateBounds(_dral_guiInterfaceScatterplot* record, void* object, void* handle,
                      Parameters& p, const juce::Array<int>& list, bool first)
{
    for (int parameter : list)
    {
        if (!p.mapped(parameter))
            continue;
        double a = 0.0, b = 0.0;
        record->get_column_min_max(object, handle, -1, &a, &b, p.columnIndex[parameter]);
        RangeRecord& r = p.ranges[parameter];
        if (first || r.boundsMin > a)
            r.boundsMin = a;
        if (first || b > r.boundsMax)
            r.boundsMax = b;
        if (r.boundsMin == r.boundsMax)
        {
            r.boundsMin -= 0.5;
            r.boundsMax += 0.5;
        }
    }
}

void updateBoundsOver(_dral_guiInterfaceScatterplot* record, const juce::Array<void*>& objects,
                      void* handle, Parameters& p, int parameter)
{
    if (!p.mapped(parameter))
        return;
    // Start values turned inside out, so the first real extent replaces both.
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (void* object : objects)
    {
        if (object == nullptr)
            continue;
        // Seeded with the running bounds, so an object for which the record writes nothing leaves
        // them unchanged.
        double a = lo, b = hi;
        record->get_column_min_max(object, handle, -1, &a, &b, p.columnIndex[parameter]);
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    RangeRecord& r = p.ranges[parameter];
    r.boundsMin = lo;
    r.boundsMax = hi;
    // Widened only after all objects are in, so a constant column in one object does not stretch a
    // range that others already make wide.
    if (lo == hi)
    {
        r.boundsMin = lo - 0.5;
        r.boundsMax = hi + 0.5;
    }
}

// Parallel connections to one target are told apart by their place among them. With outgoing
// targets 4, 7, 4 the last connection gets ordinal 1, since one earlier connection also goes to 4.
// Connections are compared by address, so pass the one stored in the model.
ConnectionKey keyOf(const BufferModel& model, const Connection& connection)
{
    int ordinal = 0;
    if (const Node* source = model.nodeAtRow(connection.sourceRow))
        for (const Connection* other : source->outgoing)
        {
            if (other == &connection)
                break;
            if (other->targetRow == connection.targetRow)
                ++ordinal;
        }
    return {connection.bufferIndex, connection.sourceRow, connection.targetRow, ordinal};
}

// The inverse of keyOf. key.buffer is not compared, so the caller has to pass the model of that
// buffer; null means the row or the connection is gone.
Connection* findConnection(const BufferModel& model, const ConnectionKey& key)
{
    const Node* source = model.nodeAtRow(key.source);
    if (source == nullptr)
        return nullptr;
    int ordinal = 0;
    // The ordinal advances only on a matching target, because && skips the increment otherwise.
    // For targets 4, 7, 4 and a key of target 4, ordinal 1, the first match is counted as 0 and
    // the third connection is returned.
    for (Connection* connection : source->outgoing)
        if (connection->targetRow == key.target && ordinal++ == key.ordinal)
            return connection;
    return nullptr;
}
} // namespace scatterplot
