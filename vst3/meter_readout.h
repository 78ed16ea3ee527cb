#pragma once

// An interface of our own on the editor view that tells a host what the
// meters show (for test hosts; others never ask). readMeters fills 12
// floats: the bars (dBFS: input L, input R, output L, output R), the held
// peaks in that order, the over lamp (1 or 0), the curve's lit reach and
// held marker (linear), and whether levels have arrived (1 or 0);
// kResultFalse while the view is not open.

#include "pluginterfaces/base/funknown.h"

namespace velmora {
namespace vst3 {

class IMeterReadout : public Steinberg::FUnknown {
public:
    virtual Steinberg::tresult PLUGIN_API readMeters(float* values, Steinberg::int32 count) = 0;
};

// {5A7C31E2-9D04-4B8E-A1F6-3C2B7E90D415}
inline const Steinberg::TUID& meterReadoutIid()
{
    static const Steinberg::TUID iid = INLINE_UID(0x5A7C31E2, 0x9D044B8E, 0xA1F63C2B, 0x7E90D415);
    return iid;
}

}  // namespace vst3
}  // namespace velmora
