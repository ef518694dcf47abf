/*
 * Defines the function tables through which editors read and change data without knowing its type.
 * Each record extends a common base holding the name, locking and buffer lookup, and adds slots
 * for one kind of data; an editor passes its object and handle back with the calls and receives
 * results through pointers. Columns, event handles and raw data pointers obtained from one slot
 * are handed to or released by others, so calls have to follow that order. The order of the fields
 * is the binary layout shared by whoever fills a record and whoever calls it, so both sides must
 * be built against the same declarations.
 */
#pragma once

// Gui-interface records: tables of functions through which an editor reaches its data.
// Every slot receives the data object and the data handle first. A slot the data owner
// does not provide is null.

using DralListSlot = void* (*)(void*, void*, ...);

// Fields have no default initialisers, so a record must be zero-initialised for its unfilled slots
// to be null. Derived records start with these fields, which lets any of them be handled through a
// pointer to this type.
struct _dral_guiInterface
{
    // DralEditor::changeInterface compares the requested kind with this text and does nothing when
    // they are equal, so two interfaces of one object need different names.
    const char* name;
    const char* second_name;
    void (*get_possible_interfaces)(void* object, void* handle, int* count, const char** names,
                                    const char** secondNames);
    // Locking goes by object and handle, not by record: when DralEditor paints several buffers, it
    // takes its lock for each buffer object in turn. Each lock_data needs its unlock_data with the
    // same two pointers.
    void (*lock_data)(void* object, void* handle, int exclusive);
    void (*unlock_data)(void* object, void* handle);
    const char* (*get_default_config)(void* object, void* handle);
    // When this slot is null, DralEditor counts no buffers in its all-buffers mode and falls back
    // to a default domain and value range.
    int (*get_num_buffers)(void* object, void* handle);
    // The buffer number counts from 0. A null answer means there is no such buffer, and
    // DralEditor::collectBuffers leaves it out.
    void* (*get_buffer)(void* object, void* handle, int buffer);
    int (*get_buffer_index)(void* object, void* handle);
    // Holds a place in the table: taking it out would move the slots of every derived record.
    void (*reserved)();
};

// Points are addressed by column and index, with time and value returned through pointers. The
// list slots at the end belong to walking the points instead of indexing them.
struct _dral_guiInterfaceBpf : _dral_guiInterface
{
    int (*get_size)(void*, void*);
    void (*get_point)(void*, void*, int column, int index, double* time, double* value);
    int (*is_vector)(void*, void*);
    // The caller gives a time and no index, so the data owner decides where the point goes.
    // Indexes noted before the call may refer to other points afterwards.
    int (*insert_point)(void*, void*, int column, double time, double value);
    void (*set_point)(void*, void*, int column, int index, double time, double value);
    // There is no column parameter, so a removal cannot be limited to one column.
    void (*remove_points)(void*, void*, int first, int count);
    // DralListSlot is variadic: the compiler checks nothing after the first two arguments.
    // Pointers must be passed with their exact type, a float arrives as a double, and the function
    // stored here must itself be declared variadic.
    DralListSlot get_first_point;
    DralListSlot get_next_point;
};

// Resembles the Bpf record with a curve in place of the column, but get_bpf_num comes first and
// shifts the slots. A pointer to one record must not be cast to the other: a call to get_size
// would reach get_bpf_num.
struct _dral_guiInterfaceMultibpf : _dral_guiInterface
{
    int (*get_bpf_num)(void*, void*);
    int (*get_size)(void*, void*);
    void (*get_point)(void*, void*, int curve, int index, double* time, double* value);
    int (*is_vector)(void*, void*);
    int (*insert_point)(void*, void*, int curve, double time, double value);
    void (*set_point)(void*, void*, int curve, int index, double time, double value);
    // As there is no curve parameter, the range of points is not tied to one curve.
    void (*remove_points)(void*, void*, int first, int count);
    DralListSlot get_first_point;
    DralListSlot get_next_point;
    // title: the caller's buffer of 1024 bytes
    void (*get_bpf)(void*, void*, int curve, void** object, _dral_guiInterface** record,
                    char** title);
    const char* (*get_bpf_name)(void*, void*, int curve);
    // Covers a curve as a whole; the wave records' slot of the same name also takes a first frame
    // and a count.
    void (*get_min_max_values)(void*, void*, int curve, double* min, double* max);
};

// Offers two ways to the samples: the raw pointer from get_ptr, or slots that measure or edit a
// span. The spans come in two forms, first or from with a count, and from with to; both are plain
// ints, so mixing them up still compiles.
struct _dralGuiInterfaceWave : _dral_guiInterface
{
    int (*get_size)(void*, void*);
    // Step through the data by stride rather than by 1, since samples of a column need not be
    // adjacent. The access ends with release_ptr, after which the pointer must not be used.
    void (*get_ptr)(void*, void*, int column, float** data, int* frames, int* stride);
    void (*release_ptr)(void*, void*);
    void (*get_min_max_values)(void*, void*, int column, int first, int count, double* min,
                               double* max);
    // The second extremes come before the main ones. All four are double pointers, so swapped
    // arguments compile without a warning.
    void (*get_two_min_max)(void*, void*, int column, int first, int count, double* secondMin,
                            double* secondMax, double* min, double* max);
    void (*interpolate)(void*, void*, int column, int from, int to, double fromValue,
                        double toValue);
    void (*increment)(void*, void*, int column, int from, int to, double delta);
    void (*set)(void*, void*, int column, int frame, double value);
    void (*shift_data)(void*, void*, int column, int from, int count);
    void (*delete_interval)(void*, void*, int column, int from, int to);
};

// Works like the wave record with a wave index for the column, but get_waves_num comes first, so
// the two are not interchangeable by a cast. The title buffer of get_wave is 256 bytes, while
// get_bpf and get_object expect 1024; one sized for this slot is too small for those.
struct _dralGuiInterfaceMultiwave : _dral_guiInterface
{
    int (*get_waves_num)(void*, void*);
    int (*get_size)(void*, void*);
    void (*get_ptr)(void*, void*, int wave, float** data, int* frames, int* stride);
    void (*release_ptr)(void*, void*);
    void (*get_min_max_values)(void*, void*, int wave, int first, int count, double* min,
                               double* max);
    void (*get_two_min_max_values)(void*, void*, int wave, int first, int count, double* secondMin,
                                   double* secondMax, double* min, double* max);
    void (*interpolate)(void*, void*, int wave, int from, int to, double fromValue, double toValue);
    void (*increment)(void*, void*, int wave, int from, int to, double delta);
    // title: the caller's buffer of 256 bytes
    void (*get_wave)(void*, void*, int wave, void** object, _dral_guiInterface** record,
                     char** title);
    const char* (*get_wave_name)(void*, void*, int wave);
    void (*set)(void*, void*, int wave, int frame, double value);
    // Unlike in the wave record, neither this slot nor delete_interval names a wave, so an edit of
    // this kind cannot be confined to one.
    void (*shift_data)(void*, void*, int from, int count);
    void (*delete_interval)(void*, void*, int from, int to);
};

// Serves two storage forms: a block of frames fetched with get_values and given back with
// release_values, and time-tagged frames walked one by one with get_first and get_next.
struct _dral_guiInterfaceSono : _dral_guiInterface
{
    int (*get_length)(void*, void*);
    int (*get_spectrum_size)(void*, void*);
    double (*get_duration)(void*, void*);
    void (*get_values)(void*, void*, int* frames, int* size, float** values);
    void (*release_values)(void*, void*);
    void (*get_min_max)(void*, void*, int first, int count, double* min, double* max);
    void (*get_two_min_max)(void*, void*, int first, int count, double* secondMin,
                            double* secondMax, double* min, double* max);
    void (*get_mean_stddev)(void*, void*, double* mean, double* stddev);
    int (*is_vector)(void*, void*);
    // Frames of time-tagged tracks are walked by handle. A handle is compared with
    // get_null's answer, never with a null pointer: the first frame may be one.
    void* (*get_first)(void*, void*, double* time, int* size, int* dims, float** values);
    // Here t is the time being asked for and is passed by value; time, before it, is an output
    // that receives the time of the frame found.
    void* (*get_by_time)(void*, void*, double* time, double* duration, int* size, int* dims,
                         double t, float** values);
    // Takes the handle from the previous step. The duration is reported here and by get_by_time,
    // but get_first has no output for it.
    void* (*get_next)(void*, void*, void* frame, double* time, double* duration, int* size,
                      int* dims, float** values);
    void* (*get_prev)(void*, void*, void* frame, double* time, double* duration, int* size,
                      int* dims, float** values);
    // The value that marks the end of a walk; fetch it with the same object and handle as the
    // frames it is compared with.
    void* (*get_null)(void*, void*);
};

// Column names are resolved first with get_column_indexes, and the indexes, lookup and record it
// returns are passed on to get_trace. Argument order differs between slots: get_trace takes frame
// then trace, set_trace takes trace then frame, and all are ints. In get_ptr, a size of 12 with 3
// columns means 4 rows.
struct _dral_guiInterfaceTraces : _dral_guiInterface
{
    int (*is_vector)(void*, void*);
    int (*is_time_tagged)(void*, void*);
    int (*get_traces_num)(void*, void*);
    int (*get_length)(void*, void*);
    int (*get_num_columns)(void*, void*);
    // Returns the index column last, whereas get_trace expects it before the value, colour and
    // thickness columns.
    void (*get_column_indexes)(void*, void*, const char* valueName, const char* colourName,
                               const char* thicknessName, int* valueColumn, int* colourColumn,
                               int* thicknessColumn, int* indexColumn, void** lookup,
                               void** record);
    // Range of value -/+ half the thickness over count frames from first (-1 and 0: all).
    void (*get_value_range)(void*, void*, int valueColumn, int thicknessColumn, int first,
                            int count, double* min, double* max);
    void (*get_color_range)(void*, void*, int column, double* min, double* max);
    double (*get_duration)(void*, void*);
    // size: values per frame (rows x columns); columns: values per row.
    void (*get_ptr)(void*, void*, int* size, int* columns, float** values);
    void (*release_ptr)(void*, void*);
    // Non-zero when trace `trace` exists in frame and frame + 1; outputs: times, values,
    // colours and thicknesses at both frames.
    int (*get_trace)(void*, void*, int frame, int trace, int indexColumn, int valueColumn,
                     int colourColumn, int thicknessColumn, double* time1, double* time2,
                     double* value1, double* value2, double* colour1, double* colour2,
                     double* thickness1, double* thickness2, void* lookup, void* record);
    void (*get_trace_time)(void*, void*, int frame, double* time1, double* time2);
    // Writes into the row of trace `trace` that get_trace resolves in that frame.
    void (*set_trace)(void*, void*, int trace, int frame, int valueColumn, int colourColumn,
                      int thicknessColumn, double time, double value, double colour,
                      double thickness);
    // Takes up the room of seven pointers; changing the count would move the two hashtable slots
    // behind it.
    DralListSlot unfilled[7];
    void (*clear_hashtable)(void*, void*, void* table);
    // The table is passed by value, so the caller's own pointer stays set after the release and
    // has to be dropped there.
    void (*release_hashtable)(void*, void*, void* table);
};

// Each index stands for a point and its two control points, read and written through separate
// slots. The three getters share one signature, as do the three setters, so putting a function in
// the wrong slot while filling the record is not caught by the compiler.
struct _dral_guiInterfaceSpline : _dral_guiInterface
{
    int (*get_size)(void*, void*);
    void (*get_point)(void*, void*, int column, int index, double* time, double* value);
    void (*get_first_control_point)(void*, void*, int column, int index, double* time,
                                    double* value);
    void (*get_second_control_point)(void*, void*, int column, int index, double* time,
                                     double* value);
    // Carries no control points; particular ones have to be set afterwards through the two control
    // point slots.
    int (*insert_point)(void*, void*, int column, double time, double value);
    void (*set_point)(void*, void*, int column, int index, double time, double value);
    void (*set_first_control_point)(void*, void*, int column, int index, double time, double value);
    void (*set_second_control_point)(void*, void*, int column, int index, double time,
                                     double value);
    void (*remove_points)(void*, void*, int first, int count);
};

// A table of cells whose content type is told by the int that get_value returns. The four aliases
// below name this same type, so overloads or type checks cannot tell them apart; the record's name
// has to do that.
struct _dralGuiInterfaceMatrix : _dral_guiInterface
{
    void (*get_matrix_config)(void*, void*, int* flagA, int* flagB);
    int (*get_rows)(void*, void*);
    int (*get_cols)(void*, void*);
    // kind 3 writes into the caller's buffer of at least 64 bytes
    int (*get_value)(void*, void*, int row, int column, double* number, int* unused, char** text);
    // The caller picks the setter by the type it wants to store; the call carries no separate type
    // argument.
    void (*set_float)(void*, void*, int row, int column, double value);
    void (*set_int)(void*, void*, int row, int column, int value);
    void (*set_string)(void*, void*, int row, int column, const char* text);
    // title: the caller's buffer of 1024 bytes
    void (*get_object)(void*, void*, int row, int column, void** object, void** record,
                       char** title);
    // Gives back an object obtained from get_object. That slot returns its record as a plain void
    // pointer, unlike get_bpf and get_wave, so it must be cast before use.
    void (*release_object)(void*, void*, void* object);
    const char* (*get_column_name)(void*, void*, int column);
    void (*get_toolbar_config)(void*, void*, int* rows, int* columns);
    int (*insert_row)(void*, void*, int row);
    void (*remove_row)(void*, void*, int row);
};

using _dralGuiInterfaceInfo = _dralGuiInterfaceMatrix;
using _dralGuiInterfaceSummary = _dralGuiInterfaceMatrix;
using _dralGuiInterfaceBuffersInfo = _dralGuiInterfaceMatrix;
using _dralGuiInterfaceBuffersSummary = _dralGuiInterfaceMatrix;

// Markers up to set_offset; the buffer chooser's markers view uses this part alone.
// Index mode (is_vector non-zero) addresses markers by index; list mode walks event handles.
// Labels come back as UTF-8 text owned by the data owner.
struct _dralGuiInterfaceBufferChooserMarkers : _dral_guiInterface
{
    int (*is_vector)(void*, void*);
    int (*get_size)(void*, void*);
    int (*get_num_columns)(void*, void*);
    // Five names go in and five indexes come out in the same order. The indexes are then passed
    // back to slots such as move, add and get_by_index, so this call comes first.
    void (*get_column_indexes)(void*, void*, const char* durationName, const char* offsetName,
                               const char* cueName, const char* cue2Name, const char* labelName,
                               int* duration, int* offset, int* cue, int* cue2, int* label);
    double (*get_duration)(void*, void*, int durationColumn, int offsetColumn);
    // Takes both an event and an index so that one slot serves both modes: the index counts in
    // index mode, the event handle in list mode.
    int (*move)(void*, void*, void* event, int index, int durationColumn, int offsetColumn,
                double time, int cueColumn, int cue2Column);
    void (*remove)(void*, void*, void* event, int index);
    // The five doubles come out as time, duration, offset, cue and cue2. A walk passes the
    // returned handle to get_next_event or get_prev_event.
    void* (*get_first_event)(void*, void*, double* time, double* duration, double* offset,
                             double* cue, double* cue2, const char** label);
    void* (*get_last_event)(void*, void*, double* time, double* duration, double* offset,
                            double* cue, double* cue2, const char** label);
    void* (*get_next_event)(void*, void*, void* event, double* time, double* duration,
                            double* offset, double* cue, double* cue2, const char** label);
    void* (*get_prev_event)(void*, void*, void* event, double* time, double* duration,
                            double* offset, double* cue, double* cue2, const char** label);
    void (*list_slot6)(void*, void*); // no caller
    // Gives only time, duration and offset; cues and label come from the walking slots or
    // get_by_index.
    void (*get_event_values)(void*, void*, void* event, double* time, double* duration,
                             double* offset);
    // The event handle where the data owner has one, else null.
    void* (*get_by_index)(void*, void*, int index, double* time, double* duration,
                          double* offset, double* cue, double* cue2, const char** label,
                          int durationColumn, int offsetColumn, int cueColumn, int cue2Column);
    double (*get_time_by_index)(void*, void*, int index);
    // Time is a double, but duration, offset and both cues are floats and keep only about seven
    // digits on the way in. The new marker's index is written through the pointer, and the return
    // value is a handle.
    void* (*add)(void*, void*, const char* label, int* index, int durationColumn,
                 int offsetColumn, double time, float duration, float offset, float cue,
                 float cue2, int cueColumn, int cue2Column);
    // Has no column parameter, unlike the cue, duration and offset setters after it.
    void (*set_label)(void*, void*, void* event, int index, const char* label);
    void (*set_cue)(void*, void*, void* event, int index, int column, double value);
    void (*set_cue2)(void*, void*, void* event, int index, int column, double value);
    void (*set_duration)(void*, void*, void* event, int index, int column, double value);
    void (*set_offset)(void*, void*, void* event, int index, int column, double value);
};

// Adds its slot after the shared ones, so this record can be passed wherever the shorter markers
// record is expected. A slot added to the base moves this one.
struct _dralGuiInterfaceMarkers : _dralGuiInterfaceBufferChooserMarkers
{
    _dral_guiInterface* (*get_inspector_gui)(void*, void*);
};

// Cells can be reached one at a time or through the block from get_data_ptr, which needs
// release_data_ptr when done.
struct _dral_guiInterfacePixels : _dral_guiInterface
{
    int (*get_cols)(void*, void*);
    int (*get_rows)(void*, void*);
    // Reports no dimensions, so they have to be read from get_cols and get_rows.
    void (*get_data_ptr)(void*, void*, float** values);
    // Row comes before column, although the table lists get_cols before get_rows.
    double (*get_value)(void*, void*, int row, int column);
    void (*set_value)(void*, void*, int row, int column, double value);
    void (*release_data_ptr)(void*, void*);
    // The maximum slot precedes the minimum one, the reverse of the min and max order used
    // elsewhere; both have the same type, so a swap when filling the record goes unnoticed.
    double (*get_max_value)(void*, void*);
    double (*get_min_value)(void*, void*);
};

// No data owner of this system fills this record. get_column_indexes takes one (name,
// int* index) pair per point and label parameter; the other slots have fixed arities.
struct _dral_guiInterfaceScatterplot : _dral_guiInterface
{
    int (*get_num_points)(void*, void*);
    int (*get_num_columns)(void*, void*);
    int (*get_num_links)(void*, void*);
    // Twenty column names (parameters x .. labelfontstyle), then their twenty out-indexes.
    void (*get_column_indexes)(void*, void*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*, const char*,
                               const char*, int*, int*, int*, int*, int*, int*, int*, int*, int*,
                               int*, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*);
    // The six connection parameters looked up in the linked view: names, then out-indexes.
    void (*get_connection_column_indexes)(void*, void*, int linkedView, const char* style,
                                          const char* colour, const char* opacity,
                                          const char* thickness, const char* headSize,
                                          const char* weight, int* styleIndex, int* colourIndex,
                                          int* opacityIndex, int* thicknessIndex,
                                          int* headSizeIndex, int* weightIndex);
    // Six outputs are followed by the six columns they are read from, in the same order; a
    // mismatch between the halves compiles but fills the wrong property.
    void (*get_point_geometry)(void*, void*, int row, double* x, double* y, double* width,
                               double* height, double* angle, double* marker, int xColumn,
                               int yColumn, int widthColumn, int heightColumn, int angleColumn,
                               int markerColumn);
    void (*get_point_colors)(void*, void*, int row, double* edgeColour, double* edgeOpacity,
                             double* fillColour, double* fillOpacity, int edgeColourColumn,
                             int edgeOpacityColumn, int fillColourColumn, int fillOpacityColumn);
    // Gives the count for one row of one linked view; get_connection then takes a connection
    // number within that row.
    int (*get_num_connections)(void*, void*, int linkedView, int row);
    // Thickness comes second here, before colour and opacity, while get_connection_column_indexes
    // lists it fourth. Copying the order from there would mix the columns up.
    void (*get_connection)(void*, void*, int linkedView, int row, int connection, int* target,
                           double* style, double* thickness, double* colour, double* opacity,
                           double* headSize, double* weight, int styleColumn, int thicknessColumn,
                           int colourColumn, int opacityColumn, int headSizeColumn,
                           int weightColumn);
    void (*get_point_label)(void*, void*, int linkedView, int row, char** text, double* xOffset,
                            double* yOffset, double* position, double* colour, double* opacity,
                            double* fontSize, double* fontStyle, int textColumn, int xOffsetColumn,
                            int yOffsetColumn, int positionColumn, int colourColumn,
                            int opacityColumn, int fontSizeColumn, int fontStyleColumn);
    // buffer -1: the own buffer.
    void (*remove_points)(void*, void*, int count, int* rows, int buffer);
    void (*reserved2)();
    void (*remove_connections)(void*, void*, int sourceRow, int targetRow, int buffer);
    // Writes two cells of one row in one call, with both columns given before both values;
    // set_value writes a single cell.
    void (*set_values)(void*, void*, int row, int buffer, int xColumn, int yColumn, double x,
                       double y);
    void (*set_value)(void*, void*, int row, int buffer, int column, double value);
    void (*add_point)(void*, void*, int xColumn, int yColumn, double x, double y);
    // The outputs stand before the column index, unlike in most range slots of the other records.
    void (*get_column_min_max)(void*, void*, int buffer, double* min, double* max, int column);
    void (*get_bounds)(void*, void*, double* min, double* max, double* sizeAtMin,
                       double* sizeAtMax, int fixedSize, int valueColumn, int sizeColumn);
    void (*relink_connection)(void*, void*, int sourceRow, int targetRow);
    int (*get_view_index)(void*, void*, const char* viewName);
};

// Follows the markers record, with events addressed by handle or index, but has no column lookup:
// a note is always time, pitch and duration, in that order.
struct _dralGuiInterfaceScore : _dral_guiInterface
{
    int (*is_vector)(void*, void*);
    int (*get_size)(void*, void*);
    double (*get_duration)(void*, void*);
    void (*move)(void*, void*, void* event, int index, double time);
    void (*set_duration)(void*, void*, void* event, int index, double duration);
    void (*remove)(void*, void*, void* event, int index);
    void* (*get_first_event)(void*, void*, double* time, double* pitch, double* duration);
    void* (*get_next_event)(void*, void*, void* event, double* time, double* pitch,
                            double* duration);
    void* (*get_prev_event)(void*, void*, void* event, double* time, double* pitch,
                            double* duration);
    void (*get_event_values)(void*, void*, void* event, double* time, double* pitch,
                             double* duration);
    // Returns no event handle, unlike the markers' slot of the same name, so further calls on this
    // note have to go by index.
    void (*get_by_index)(void*, void*, int index, double* time, double* pitch, double* duration);
    // Reports the new note both ways, the handle as return value and the index through the
    // pointer.
    void* (*add)(void*, void*, int* index, double time, double pitch, double duration);
    void (*set_pitch)(void*, void*, void* event, int index, double pitch);
};
