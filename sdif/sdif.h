#pragma once

// The SDIF file library.

#include "sdif/sdif_base.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_list.h"
#include "sdif/sdif_nvt.h"
#include "sdif/sdif_records.h"
#include "sdif/sdif_types.h"
