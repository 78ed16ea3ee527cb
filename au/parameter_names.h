#pragma once

// Parameter names and the mode unit shared by both effects: constant strings,
// one per text, never released.

#include "CoreFoundation.h"

static const CFStringRef kParameterMDEName = CFSTR("Cha/Bus");
static const CFStringRef kParameterMDEUnit = CFSTR("mode");
static const CFStringRef kParameterSMOName = CFSTR("Smooth");
static const CFStringRef kParameterFADName = CFSTR("Fader");
