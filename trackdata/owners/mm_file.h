#pragma once

#include "host/host_api.h"

#include <cstddef>

// File names from messages and the host's dialogs turned into paths that the
// standard file functions open. Paths are NUL-terminated; every function that
// fills a buffer refuses (NULL) a path that does not fit it.
//
// A function that answers NULL sets errno: ENAMETOOLONG for a path longer than
// the buffer or the system holds (a dialog's answer then leaves in the buffer
// the name chosen, or the start of the path, to be shown), ENOENT for a name
// that is nowhere in the search path, ECANCELED for a dialog cancelled.

int mmFile_pathIsAbsolute(const char* path);
char* mmFile_findInMaxPath(const char* name, char* buffer, long size);
char* mmFile_extendNameWithMaxPath(const char* name, char* buffer, long size);
char* mmFile_getPathFromOpenPanel(char* buffer, long size);
char* mmFile_getPathFromSavePanel(char* buffer, long size);

// Turns the host's volume form Name:/rest into /Volumes/Name/rest inside the
// buffer of `size` bytes that starts at *pathPointer, and returns the path.
// NULL, with nothing changed, for any other path (POSIX paths included) or
// when the longer path does not fit.
char* mmFile_fixMacosxVolume(char** pathPointer, std::size_t size);

symbol* mmFile_getExtension(const char* path);
symbol* mmFile_getFileName(const char* path);
