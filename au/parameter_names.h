#pragma once

// Parameter names and the mode unit shared by both effects: constant strings,
// one per text, never released. The texts are the product's.

#include <CoreFoundation/CoreFoundation.h>

#include "product/product.h"

static const CFStringRef kParameterMDEName = CFSTR(VELMORA_TEXT_MODE_NAME);
static const CFStringRef kParameterMDEUnit = CFSTR(VELMORA_TEXT_MODE_UNIT);
static const CFStringRef kParameterSMOName = CFSTR(VELMORA_TEXT_SMOOTH_NAME);
static const CFStringRef kParameterFADName = CFSTR(VELMORA_TEXT_FADER_NAME);
