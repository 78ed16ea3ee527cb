#include "commands.h"

namespace velmora_cli {

const char* const kHelpText = R"(velmora4: run audio files through a VST 2.4 plug-in (by default Velmora4)

usage:
  velmora4 info [--plugin PATH]
  velmora4 render IN OUT [--set NAME=VALUE ...] [options]
  velmora4 mix -o OUT [--dry OUT2] [--report OUT.svg] [--bus-set NAME=VALUE ...]
               [STEM[:NAME=VALUE,...] ...] [options]
  velmora4 plot OUT.svg [--plugin PATH] [--precision 32|64] [--force]
  velmora4 --help | --version

commands:
  info     identity, inputs and outputs, flags and parameters of the plug-in
  render   process IN into OUT with one instance
  mix      one channel instance (Cha/Bus 0.0) per stem, the outputs summed in
           double precision in stem order, one bus instance (Cha/Bus 1.0) on
           the sum, written to OUT. Stem options set that stem's parameters,
           e.g. song/bass.wav:pan=0.3,fader=0.8 (a trailing ':' ends a file
           name that itself contains ':'). Stems shorter than the longest are
           padded with silence; all stems must share one sample rate.
           --dry OUT2: the plain sum: every stem through one more instance
           with the same settings at Cha/Bus 0.5 (dry: the same pan law,
           fader and smoothing, no shaping), summed the same way, no bus.
           --report OUT.svg: levels and spectrum of the mix against the dry sum.
           --bus-set NAME=VALUE: a setting for the bus instance.
           Without stems: a built-in demo multitrack (six parts, 8 s, 48 kHz).
  plot     the encode and decode transfer curves and their round trip,
           measured by running the plug-in on a slow ramp, as an SVG picture

options:
  --plugin PATH      the VST 2.4 plug-in (.so) to load; default: the Velmora4
                     plug-in of this build (../vst/Velmora4.so next to the
                     program), else the installed one (../lib/vst/Velmora4.so)
  --set NAME=VALUE   set a parameter (render); may be repeated. NAME is the
                     parameter's name (case-insensitive), its index, or its
                     label when only one parameter has it ("mode" = Cha/Bus).
                     VALUE is 0..1. Automation over time:
                       NAME=V0@T0,V1@T1,...       linear between the points
                       NAME=step:V0@T0,V1@T1,...  each value holds until the next
                     times in s or ms (e.g. pan=0@0s,1@2.5s); before the first
                     point the first value holds, after the last the last.
                     Values are set between blocks, at each block's start time.
  --block N          frames per processing call, 1..65536 (default 512)
  --precision 32|64  32-bit (default) or 64-bit processing
  --format F         output samples: float (32-bit float, default), double,
                     pcm16, pcm24. The container follows the extension: .wav,
                     .aif/.aiff, .flac (FLAC holds pcm16/pcm24 only; default pcm24).
                     Integer outputs are clipped at full scale, not dithered.
  --force            replace existing output files
  --quiet            no progress display; progress goes to stderr only when
                     stderr is a terminal, otherwise only errors are printed

input: WAV, AIFF, FLAC and anything else libsndfile reads; 16/24/32-bit
integer or 32/64-bit float; mono files are processed as stereo (the same
signal on both sides). A plug-in with one input gets the left channel; one
with one output feeds both sides. Outputs are written to a temporary file in
the same directory and renamed when complete. Instances are created in a
fixed order (mix: channels in stem order, the bus, then the dry strips) in a
fresh process, so the same command gives the same samples every time.

exit codes:
  0   success
  1   unexpected internal failure
  2   usage: unknown command or option, bad or missing value
  3   unknown parameter (no such name, label or index in the plug-in)
  4   input file missing, unreadable, not audio, or more than two channels
  5   output file cannot be created or written
  6   output file exists (use --force)
  7   plug-in cannot be loaded, or exports neither VSTPluginMain nor main
  8   plug-in entry returned no effect
  9   stems at different sample rates
  10  plug-in cannot do what is asked (64-bit processing, no outputs)
  128+N  stopped by signal N (interrupted, or a crash inside the plug-in);
         unfinished outputs are removed
)";

}  // namespace velmora_cli
