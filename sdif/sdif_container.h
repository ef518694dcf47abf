#pragma once

// SDIF import and export of track containers, and the container file (a whole
// container saved as one SDIF file). Results: 0 on success, a negative code
// otherwise; none of these calls the container's listeners.

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track_description.h"

// Reads an SDIF file into tracks: one per stream, frame and matrix signature,
// or everything selected into one track (trackIndex >= 0: each selected
// matrix and each empty frame an element). Kinds whose signatures the export
// could not write back are not taken. -3 cannot open or no regular file, -4 not SDIF, -7 nothing
// to import, too big or out of memory, -8 the file could not be read whole or
// its times span more than a track can hold (the container is unchanged
// whenever the answer is not 0). Frames at times that are not finite in ms
// are left out.
// Too big: what the import holds is bounded by 1 MiB and 16 times the file,
// with an allowance for each kind, name-value table and declared entry, and
// never less than a floor of 256 MiB: every import that needs less imports,
// whatever the file's size, and may hold up to about 3,700 times a small
// file (every element has room for its kind's largest matrix as floats: a
// 73 kB file of one matrix of 36,576 one-byte values and 1,523 empty frames
// holds 256 MiB). Into one track, the copy made of it is charged with the
// elements it keeps and the file's: appended to, it keeps its shape, and
// its elements are as wide as its own; its room beyond them, which holds
// nothing until the track is written to, is not charged. Out of memory: the
// system gave less than the import needed (also that room). A refusal (too big,
// unreadable, out of memory) is said in one line on standard error.
int vostContainer_importSDIF(VostContainerSt* container, int buffer, int trackIndex, const char* path,
                             const char* selection, VostTrackDescriptionSt* description, int append);

// Reads a container file. -4 cannot open, no regular file or not SDIF, -6 the tracks do not fit,
// -7 no track described, -8 not a container file, unreadable, more than a
// file of its size may hold, or out of memory (container unchanged; said in
// one line on standard error). What vostContainer_export writes reads back
// element for element: labels, values, exact time tags, elements of none,
// names and information with their tabs and line feeds.
int vostContainer_import(VostContainerSt* container, int buffer, int trackIndex, const char* path,
                         void* unused, int insert);

// Both exports write through the one file writer
// (filewriter/file_writer.h): a regular file (or none) is replaced only once the
// whole file is written, by a file made beside it for its owner alone that
// takes the old one's owner and permissions; a link is followed as the
// kernel would; anything else (a FIFO with a reader, a device, the program's
// standard output) is written where it stands; the program's standard input
// and its other descriptors are refused. A write that fails leaves the target
// as it was.

// Writes tracks as SDIF, identities from their "SDIF.*" information; tracks
// it cannot write (signatures that cannot be written, no times, values or
// labels, nothing the matrix signature carries without time tags) are left
// out with a message in the export's record, which goes with the call
// (tracks without an identity silently). -3 the
// target refused or nothing can be written there, -7 nothing to write (no
// element, no name-value table), -9 a write failed, memory ran out, or a
// track holds times its import would not give back: not finite, spanning
// more than the greatest double (as times or as its frames' seconds), or
// going back (the import would move them); nothing to write, out of memory
// and such times are said in one line on standard error. No call here lets
// an exception out.
int vostContainer_exportSDIF(VostContainerSt* container, int buffer, int trackIndex, const char* path);

// Writes a container file. -3 the target refused or nothing can be written
// there, -7 nothing to write, -9 a write failed, memory ran out, the
// container holds more than vostContainer_import reads back from a file of
// that size, or a track holds elements a reader would leave out: times
// not finite, spanning more than the greatest double (as times or as their
// frames' seconds), going back on a time-tagged track, or more near the
// greatest double than its frames keep apart (said in one line; the target
// as it was). Any reader of the
// format takes every element, value and label of a track with values,
// labels or time tags from it, times as the frames' seconds give them (a
// frame that would be no element to such a reader is written a few steps of
// a double later, or earlier near the greatest double); exact times, and
// names and information as they are where the tables carry tabs and line
// feeds as blanks (or two keys alike as one), are written where such
// readers pass them by.
int vostContainer_export(VostContainerSt* container, int buffer, int trackIndex, const char* path);
