// The morvane box: wavelet analysis of incoming lists on top of the
// vector-history framework.
#pragma once

#include "box/box_framework.h"
#include "box/data_model.h"

#include <functional>

// The analysis side of a box; follows the framework's record.
struct MorvaneSt
{
    vectorhistorySt vh;
    symbol* mode;
    symbol* optimisation;
    float bandsperoctave;
    float minfreq;
    float maxfreq;
    float omega0;
    float delay;
    atom* filtered;
    // Runs the envelope step on the main thread after changes of the envelope.
    queue_element* envelopeStep;
};

// The longest list the box takes.
constexpr long MORVANE_MAX_LIST = 4096;
// History sizes the box takes.
constexpr atom_long MORVANE_MAX_HISTORY = 65536;

extern hostclass* morvaneClass;

// The class set-up that the bundle's main runs once.
void morvane_class_setup();
// A class set-up hook the registration calls; it has nothing to add here.
void class_initQuoltMax(hostclass* c);

// Makes the panel of a new box; none by default (the box then runs without one).
using MorvanePanelFactory =
    std::function<SpectrumPanel*(MorvaneSt* box, SpectrumGUIListener* listener, SpectrumDataOwner* data)>;
void morvane_set_panel_factory(MorvanePanelFactory factory);
// The box's own panel (none in a build without the editors).
MorvanePanelFactory morvane_default_panel_factory();
// Registers the editor families that were built, once, at the class set-up.
void morvane_register_editors();
// The host's paint method: a box of at most 100 x 20 shows only its name.
void morvane_paint(MorvaneSt* x, object* view);

void* morvane_new(symbol* name, long argc, atom* argv);
void morvane_free(MorvaneSt* x);

// The list road.
void morvane_listMethod(MorvaneSt* x, symbol* s, long argc, atom* argv);
// A list of one element: one number (int takes a float's whole part).
void morvane_floatMethod(MorvaneSt* x, symbol* s, long argc, atom* argv);
void morvane_intMethod(MorvaneSt* x, symbol* s, long argc, atom* argv);
void morvane_outputData(MorvaneSt* x, float* values, int count, int id);
// The filtered value out of its outlet, as a double.
void morvane_outputFiltered(MorvaneSt* x, double value);

// Messages and analysis values.
void morvane_reset(MorvaneSt* x, symbol* s, long argc, atom* argv);
void morvane_assist(MorvaneSt* x, void* b, long io, long index, char* text);
void morvane_set_mode(MorvaneSt* x, symbol* word);
void morvane_set_optimisation(MorvaneSt* x, symbol* word);
// False, with the list refused on the console, when n streams would not keep
// within the box's bound on filterbank history, or not every one of them has a
// filterbank after the rebuild (the box then keeps the streams it had).
bool morvane_set_input_size(MorvaneSt* x, int n);
// Rebuilds the filterbanks with the model's values for its input size; the
// caller holds the data lock.
void morvane_rebuild_filterbanks(MorvaneSt* x);
void morvane_set_filter_active(MorvaneSt* x, bool on);
// Samples the drawn envelope into the weights and the "weigths" track (main thread).
void morvane_envelope_step(MorvaneSt* x);
void morvane_track_callback(void* object, VostTrackSt* track, int buffer, int trackIndex,
                            int flags);

// Filter files.
void writeFilterMethod(MorvaneSt* x, symbol* s, long argc, atom* argv);
void readFilterMethod(MorvaneSt* x, symbol* s, long argc, atom* argv);
void writeWeightsMethod(MorvaneSt* x, symbol* s, long argc, atom* argv);

WaveletDataContainer* morvane_data(MorvaneSt* x);

class WaveletDataListener : public VectorHistoryDataListener
{
public:
    explicit WaveletDataListener(MorvaneSt* owner) : VectorHistoryDataListener(&owner->vh), morvane(owner) {}
    void sendData(float* values, int count, SpectrumDataOwner::DataOutletIds id) override;
    void sendFilteredValue(double value) override;
    void reallocInputVector(unsigned size) override;

private:
    MorvaneSt* morvane;
};

class WaveletGuiListener : public VectorHistoryGuiListener
{
public:
    explicit WaveletGuiListener(MorvaneSt* owner) : VectorHistoryGuiListener(&owner->vh), morvane(owner) {}
    void setFilterActive(bool active) override;
    MorvaneSt* getBox() const { return morvane; }

private:
    MorvaneSt* morvane;
};
