#pragma once

#include "editors/framework/core/DralGuiInterface.h"
#include "host/host_api.h"

struct VostContainerSt;
struct VostTrackSt;

// The box's gui-interface records: one static record per interface kind,
// filled with adapters over tracks and registered by interned kind name.
// Installed once on the main thread before any box exists; read-only after.

void spectrum_install_interfaces();

// First registration of a kind wins.
void spectrum_set_gui_interface(symbol* kind, void* record);
void* spectrum_get_gui_interface(symbol* kind);

int spectrum_is_interface_possible_for_track(const VostTrackSt* track, symbol* kind);

// Slots shared by every record.
void spectrum_get_possible_interfaces(void* object, void* handle, int* count, const char** names,
                                      const char** secondNames);
void spectrum_lock_data(void* object, void* handle, int exclusive);
void spectrum_unlock_data(void* object, void* handle);
const char* spectrum_empty_default_config(void* object, void* handle);

// Deferred container notification: edits made through a record post one
// notice per container, told to the container's listeners later on the main
// thread. A structure change (subject 0) wins over other pending notices of
// the same container; otherwise the later notice replaces the earlier.
void spectrum_post_container_notice(VostContainerSt* container, int bufferIndex, int trackIndex,
                                    int subject);
// Drops the pending notices of a container that is going away.
void spectrum_forget_container_notices(VostContainerSt* container);
// The queue element's function; also callable directly.
void callContainerListeners();

// Per-kind install steps (fill the record, register it).
void spectrum_gui_bpf_install();
void spectrum_gui_multibpf_install();
void spectrum_gui_spline_install();
void spectrum_gui_wave_install();
void spectrum_gui_multiwave_install();
void spectrum_gui_sonogram_install();
void spectrum_gui_traces_install();
void spectrum_gui_markers_install();
void spectrum_gui_bufferchooser_markers_install();
void spectrum_gui_matrix_install();
void spectrum_gui_info_install();
void spectrum_gui_summary_install();

extern _dral_guiInterfaceBpf spectrum_gui_interface_bpf;
extern _dral_guiInterfaceMultibpf spectrum_gui_interface_multibpf;
extern _dral_guiInterfaceSpline spectrum_gui_interface_spline;
extern _dralGuiInterfaceWave spectrum_gui_interface_wave;
extern _dralGuiInterfaceMultiwave spectrum_gui_interface_multiwave;
extern _dral_guiInterfaceSono spectrum_gui_interface_sonogram;
extern _dral_guiInterfaceTraces spectrum_gui_interface_traces;
extern _dralGuiInterfaceMarkers spectrum_gui_interface_markers;
extern _dralGuiInterfaceBufferChooserMarkers spectrum_gui_interface_bufferchooser_markers;
extern _dralGuiInterfaceMatrix spectrum_gui_interface_matrix;
extern _dralGuiInterfaceInfo spectrum_gui_interface_info;
extern _dralGuiInterfaceSummary spectrum_gui_interface_summary;
