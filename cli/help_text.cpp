/*
 * Holds the help screens and picks the one for a command. commandHelp maps a command's name to its
 * text and passes it through withCommon, which adds the options that render and mix share and
 * keeps the result for later calls. The general screen, kHelpText, is exported directly and does
 * not go through either. The pointers handed out belong to this code: callers read them and must
 * not free them.
 */
#include <string>

#include "commands.h"

namespace velmora_cli {

namespace {

// A raw string keeps line breaks and spacing as typed, so the text starts right after the
// parenthesis, and the parenthesis on a line of its own at the end supplies the final newline.
constexpr const char* kInfoHelp = R"(usage: velmora4 info [-p PLUGIN] [--json]

The loaded plug-in's identity, inputs and outputs, flags, latency and
parameters (index, name, label, value and display text). --json prints the
same as one JSON object.
)";

// Stops at what is particular to render, since kCommonHelp is appended. --channels 1 is described
// for a mono IN because renderOne refuses it for a stereo file. --set can change a preset because
// runRender puts the preset's settings first in the list. --tail lengthens the output: 1 s on
// 96000 frames at 48 kHz gives 144000.
constexpr const char* kRenderHelp = R"(usage: velmora4 render IN OUT [options]
       velmora4 render IN... --out-dir DIR [options]

Processes IN into OUT with one instance of the plug-in. With --out-dir every
IN is written to DIR under its own name (with the extension of --type, if
given). OUT "-" writes to standard output and needs --type.

  -s, --set NAME=VALUE   a parameter setting; may be repeated. VALUE is 0..1,
                         or the plug-in's display text where it converts text
                         (Velmora4: Fader also in decibels, fader=-6dB).
                         Automation: NAME=V0@T0,V1@T1 (linear) or
                         NAME=step:V0@T0,V1@T1 (held); set on its very frame.
      --preset NAME      a factory preset of Velmora4 by name, in any case (an
                         unknown name lists them); --set settings change it
  -c, --channels 1|2     for a mono IN: 1 writes the mid (L+R)/2, 2 (default)
                         stereo
      --tail TIME        run this much silence after the input and keep it
)";

// Also gets kCommonHelp appended. The demo's 8 s and 48 kHz repeat kDemoSeconds and
// kDemoSampleRate from demo_multitrack.h, so a change there has to be made here too.
constexpr const char* kMixHelp = R"(usage: velmora4 mix -o OUT [--dry OUT2] [--report OUT.svg] [STEM[:NAME=VALUE,...] ...] [options]

One Velmora4 channel instance (Cha/Bus 0.0) per stem, the outputs summed in
double precision in stem order, one bus instance (Cha/Bus 1.0) on the sum.
Stem options set that stem's parameters: song/bass.wav:pan=0.3,fader=-6dB
(a trailing ':' ends a file name that itself contains ':'). Stems must share
one sample rate; shorter ones are padded with silence. Without stems: a
built-in demo multitrack (six parts, 8 s, 48 kHz).

  -o, --output OUT       the console mix ("-" for standard output with --type)
      --dry OUT2         the plain sum: each stem through one more instance at
                         Cha/Bus 0.5 (the same pan, fader and smoothing, no
                         shaping), summed the same way, no bus
      --report OUT.svg   levels, spectrum and residual of the mix against the
                         plain sum, loudness (LUFS), true peak and overs
      --bus-set NAME=VALUE       a setting (or automation) of the bus
      --stem-set N:NAME=VALUE    a setting (or automation) of stem N (from 1),
                                 e.g. --stem-set 2:pan=0@0s,1@4s
)";

// Lists its options in the usage line, because withCommon adds nothing to this text.
constexpr const char* kPlotHelp = R"(usage: velmora4 plot OUT.svg [-p PLUGIN] [--precision 32|64] [-b N] [-f]

Velmora4's encode and decode transfer curves and their round trip, measured
by running the plug-in on a slow ramp, as an SVG picture.
)";

// The line break right after the opening parenthesis is wanted: the command's own text already
// ends in one, so together they leave a blank line between the two parts. The FLAC default under
// --format mirrors outputSampleFormat, where a float or 32-bit input becomes pcm24.
constexpr const char* kCommonHelp = R"(
options of render and mix:
  -p, --plugin PLUGIN    a VST 2.4 plug-in: a path, or a name (with or without
                         .so) looked for in VST_PATH, ~/.vst, the program's
                         ../lib/vst, /usr/local/lib/vst, /usr/lib/vst and their
                         subfolders. Default: Velmora4.so from those places
                         (in a build tree, the one built next to the program)
  -b, --block N          frames per processing call, 1..65536 (default 512);
                         files are read and written in large blocks anyway
      --precision 32|64  32-bit (default) or 64-bit processing
      --format F         output samples: float, double, pcm16, pcm24, pcm32;
                         default: the input's (FLAC: pcm16 or pcm24)
  -t, --type T           output container wav, aiff or flac (default: from the
                         extension of OUT)
      --no-dither        no TPDF dither on integer outputs (by default pcm16
                         and pcm24 get it, pcm32 with 64-bit processing)
      --no-preroll       keep the effect's own fade-in after construction
      --preroll TIME     silence run through each instance before the input
                         (default: Velmora4 until its gains stand at their
                         targets, other plug-ins none)
      --fail-on-clip     exit 11 when an output goes over full scale
      --allow-truncated  process an input that ends before its header says
  -f, --force            replace existing output files
  -q, --quiet            no progress display (shown only on a terminal)

TIME: 2.5s, 300ms, 1.5min, 1:02.5 (m:ss), 0:01:02.5 (h:mm:ss), 48000smp
(sample frames). Before an automation's first point its first value holds,
after the last its last.
)";

// Each command's help with the options they share; built once.
const char* withCommon(const char* text)
{
    // Static, so that the c_str() pointers stay valid after the return; with a local string the
    // caller would be left with a dangling pointer. Slot i belongs to sources[i].
    static std::string texts[4];
    // The order matters: the test on i below takes 1 for render and 2 for mix. Another text needs
    // an entry here, and both array sizes and the loop bound raised with it.
    static const char* sources[4] = {kInfoHelp, kRenderHelp, kMixHelp, kPlotHelp};
    for (int i = 0; i < 4; ++i)
        if (sources[i] == text) {
            // An empty slot has not been built yet. Filling it just once also keeps pointers from
            // earlier calls valid, as assigning to the string again could move its characters.
            if (texts[i].empty())
                texts[i] = std::string(text) + (i == 1 || i == 2 ? kCommonHelp : "");
            return texts[i].c_str();
        }
    // Reached only by a text that is not in sources; it goes back unchanged, without the shared
    // options.
    return text;
}

}  // namespace

// The name must match exactly, including case: "render" is found, "Render" gives nullptr. Callers
// have to test for that before printing.
const char* commandHelp(const std::string& command)
{
    if (command == "info")
        return withCommon(kInfoHelp);
    if (command == "render")
        return withCommon(kRenderHelp);
    if (command == "mix")
        return withCommon(kMixHelp);
    if (command == "plot")
        return withCommon(kPlotHelp);
    return nullptr;
}

// A const pointer at namespace scope is private to its source file unless declared extern first,
// so the declaration in commands.h must be included for other files to link to this one. The exit
// codes repeat the ExitCode enum of cli_error.h, 0 to 12, and the two have to change together;
// 128+N is not in the enum, since it reports a signal and not a CliError. In render, code 11 comes
// after the outputs are committed, but code 12 before the commit of the file concerned.
const char* const kHelpText = R"(velmora4: run audio files through a VST 2.4 plug-in (by default Velmora4)

usage:
  velmora4 info [-p PLUGIN] [--json]
  velmora4 render IN OUT [--preset NAME] [-s NAME=VALUE ...] [options]
  velmora4 render IN... --out-dir DIR [options]
  velmora4 mix -o OUT [--dry OUT2] [--report OUT.svg] [STEM[:NAME=VALUE,...] ...] [options]
  velmora4 plot OUT.svg [options]
  velmora4 COMMAND --help | velmora4 --help | velmora4 --version

commands:
  info     identity, inputs and outputs, flags, latency and parameters
  render   process files with one instance each (any VST 2.4 plug-in)
  mix      Velmora4 on every stem and on the bus, against the plain sum
  plot     Velmora4's transfer curves as an SVG picture

Before the first input frame every instance runs silence until its gains
stand at their targets (Velmora4) or for --preroll; a plug-in's reported
latency is dropped from the start and made up at the end, so outputs line
up with their inputs. Outputs follow the input's sample format, integer
outputs are dithered, and samples over full scale are counted and reported
on stderr. Outputs go to a temporary file in the same folder and are renamed
when complete.

exit codes:
  0   success
  1   unexpected internal failure
  2   usage: unknown command or option, bad or missing value
  3   unknown parameter (no such name, label or index in the plug-in)
  4   input file missing, unreadable, not audio, or more than two channels
  5   output file cannot be created or written
  6   output file exists (use --force)
  7   plug-in not found, cannot be loaded, or exports neither VSTPluginMain nor main
  8   plug-in entry returned no effect
  9   stems at different sample rates
  10  plug-in cannot do what is asked (64-bit processing, no outputs; mix and
      plot with a plug-in other than Velmora4)
  11  --fail-on-clip and an output went over full scale (the files are written)
  12  an input ends before its header says (no output; --allow-truncated)
  128+N  stopped by signal N (interrupted, or a crash inside the plug-in);
         unfinished outputs are removed
)";

}  // namespace velmora_cli
