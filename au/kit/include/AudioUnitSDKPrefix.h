#pragma once

// Build settings of the Audio Unit SDK on the platform stand-in. Its logging
// goes to the platform's log, which this platform has not, so it is left out;
// and compilers without clang's feature test get one that answers no.

#define AUSDK_NO_LOGGING 1

#ifndef __has_feature
#define __has_feature(feature) 0
#endif
