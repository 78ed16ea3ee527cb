#pragma once

// Everything a host adapter needs from the signal engine.
#include "control_view.h"
#include "engine_params.h"
#include "precision.h"
#include "process.h"
