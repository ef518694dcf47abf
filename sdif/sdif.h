#pragma once

// The SDIF file library.

#include "sdif/sdif_base.h"
#include "sdif/sdif_check.h"
#include "sdif/sdif_error.h"
#include "sdif/sdif_file.h"
#include "sdif/sdif_frame_io.h"
#include "sdif/sdif_list.h"
#include "sdif/sdif_nvt.h"
#include "sdif/sdif_read.h"
#include "sdif/sdif_records.h"
#include "sdif/sdif_select.h"
#include "sdif/sdif_text.h"
#include "sdif/sdif_types.h"
