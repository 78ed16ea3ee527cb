// The module's class factory: the processor and the controller, with the
// identity of the product description.

#include "controller.h"
#include "ids.h"
#include "processor.h"
#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

// INLINE_UID wants four separate 32-bit words. The argument is expanded four times, so pass a
// plain constant.
#define VELMORA_INLINE_UID(id) INLINE_UID((id).words[0], (id).words[1], (id).words[2], (id).words[3])

using namespace Steinberg;
namespace product = velmora::product;

// The controller is registered under kVst3ControllerId, the same ID the Processor constructor
// gives to setControllerClass. The host finds the controller through that match, so both must use
// one constant.
BEGIN_FACTORY(product::kVendor, "", "", PFactoryInfo::kUnicode)

DEF_CLASS2(VELMORA_INLINE_UID(product::kVst3ProcessorId), PClassInfo::kManyInstances, kVstAudioEffectClass,
           product::kName, Vst::kDistributable, product::kVst3Category, product::kVersionText, kVstVersionString,
           velmora::vst3::Processor::createInstance)

DEF_CLASS2(VELMORA_INLINE_UID(product::kVst3ControllerId), PClassInfo::kManyInstances,
           kVstComponentControllerClass, product::kVst3ControllerName, 0, "", product::kVersionText,
           kVstVersionString, velmora::vst3::Controller::createInstance)

END_FACTORY
