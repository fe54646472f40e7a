// brackwen-convert: the decoder on the command line, ILBM in, PPM or PNG out, one picture named in
// and out or many pictures at once. Here: the command line and the choice between the two forms;
// the work is in convert_file.cpp and batch_conversion.cpp.
#include "batch_conversion.h"
#include "brackwen_version.h"
#include "convert_file.h"
#include "cycled_png.h"
#include "interruption.h"
#include "png_sink.h"
#include "program_arguments.h"
#include "standard_streams.h"
#include "utf8_path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const char* const USAGE =
    "usage: brackwen-convert INPUT OUTPUT\n"
    "       brackwen-convert [-f ppm|png] [INPUT] > OUTPUT\n"
    "       brackwen-convert [-o DIR] [-f ppm|png] [-j N] INPUT...\n"
    "Decodes IFF ILBM pictures with the viewer's own decoder and writes them as binary PPM or PNG.\n"
    "\n"
    "One picture: two operands and no -o. The second is the output, in the format -f names, or\n"
    "else the one its extension names (.ppm or .png, letter case ignored; any other extension, or\n"
    "none, is a usage error). An INPUT of - is standard input, an OUTPUT of - standard output (PPM\n"
    "unless -f says png). With one operand and standard output a file or a pipe, or with none and\n"
    "the picture on standard input, the picture goes to standard output, as a netpbm converter's.\n"
    "    brackwen-convert picture.iff picture.png\n"
    "    brackwen-convert picture.iff | pnmscale 2 > picture-x2.ppm\n"
    "    brackwen-convert -f png < picture.iff > picture.png\n"
    "Many pictures: one operand (standard output a terminal), three or more, or -o DIR. Each input\n"
    "is written under its base name with the format's extension, beside the input or into DIR,\n"
    "which is made when missing.\n"
    "    brackwen-convert -o converted -f png disk1/*.iff\n"
    "\n"
    "  -o DIR        write the outputs into the folder DIR (default: beside each input)\n"
    "  -f ppm|png    the format (default: the OUTPUT's extension; otherwise ppm)\n"
    "  -j N          convert N files at a time (default: the number of cores)\n"
    "  --aspect      repeat each pixel as the Amiga's pixel aspect asks: twice across for\n"
    "                44:22, twice down for 22:44, four times down for super-hires (no pHYs then)\n"
    "  --extended    read every Amiga picture form: PBM, ACBM, RGB8, RGBN, DEEP, ILBMs of any\n"
    "                depth, per-line palettes (PCHG, SHAM, CTBL, BEAM); without it, ILBM only\n"
    "  --alpha       PNG output with an alpha channel from the picture's mask plane, transparent\n"
    "                colour or own alpha (pictures without any are written as without it)\n"
    "  --cycle SECONDS  write SECONDS (at most 3600) of the picture's colour cycling (CRNG, CCRT,\n"
    "                DRNG) as an animated PNG, one frame per step; PNG output only; a picture\n"
    "                with nothing to cycle gives a still PNG\n"
    "  --trace       the decoder's trace on standard error (in a batch each file's whole, in order)\n"
    "  -q, --quiet   no trace (the default)\n"
    "  -h, --help    print this text\n"
    "  --version     print the version and the libraries the program uses\n"
    "  --            what follows are operands, even names that begin with -\n"
    "\n"
    "Standard output carries nothing but a picture sent there. Each failure is one line on standard\n"
    "error, \"brackwen-convert: FILE: <caption>: <text>\" and \": <reason>\" when the system gave one;\n"
    "a batch on a terminal also shows its progress there. A file output appears whole or not at all,\n"
    "and only a regular file is replaced (keeping its mode; a symbolic link is written through to\n"
    "its target); a pipe or a device named as the output is written in place, as standard output\n"
    "is, as the picture is decoded. Interrupted by SIGINT, SIGTERM or SIGHUP, the converter leaves\n"
    "only the outputs it had finished and exits with 128 + the signal.\n"
    "Exit status: 0 all written, 1 any failed, 2 wrong arguments.\n";

const char* const CYCLE_NEEDS_PNG = "--cycle writes an animated PNG: give a .png output or -f png";

// Helpers return these values up to main. EXIT_OK from prepareOutputFolder means only that the
// batch may go on.
enum ExitCode { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// parseJobs accepts at most four digits, so a limit above 9999 would need its length check changed
// too.
constexpr unsigned MAX_JOBS = 1024;

struct CommandLine {
    bool trace = false;  // the last of --trace and -q decides
    bool formatGiven = false;
    bool aspect = false;
    bool extended = false;
    bool alpha = false;
    uint64_t cycle = 0;  // --cycle: microseconds
    std::string outputFolder;
    // Kept apart from outputFolder because -o "" leaves the string empty too, and convertMany has
    // to refuse that instead of taking it as no -o.
    bool folderGiven = false;
    OutputFormat format = OutputFormat::Ppm;
    unsigned jobs = 0;  // 0: the number of cores
    std::vector<std::string> operands;
};

// Every usage error: its reason on one line, and where the usage is.
int wrongArguments(const std::string& complaint)
{
    writeToStandardError("brackwen-convert: " + complaint + "\nTry 'brackwen-convert --help' for more information.\n");
    return EXIT_USAGE;
}

void reportFailure(const ConversionFailure& failure)
{
    writeToStandardError(failureLine(failure) + "\n");
}

bool parseJobs(const std::string& text, unsigned& jobs)
{
    // Four digits keep value at 9999 or less, so the multiplication below cannot overflow. Leading
    // zeros count as digits: 0008 gives 8, 00008 is refused.
    if (text.empty() || text.size() > 4) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Zero is refused because in CommandLine it stands for the number of cores. jobs stays
    // untouched on every refusal.
    if (value == 0 || value > MAX_JOBS) return false;
    jobs = value;
    return true;
}

// Fills the command line, or returns the complaint that makes it wrong.
bool parse(const std::vector<std::string>& arguments, CommandLine& line, std::string& complaint)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg == "-" || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--aspect" || arg == "--extended" || arg == "--alpha") {
            (arg == "--aspect" ? line.aspect : arg == "--extended" ? line.extended : line.alpha) = true;
            continue;
        }
        if (arg == "--cycle") {
            if (i + 1 >= arguments.size() || !parseCycleSeconds(arguments[i + 1], line.cycle)) {
                complaint = "--cycle takes a number of seconds above 0 and at most 3600" +
                            (i + 1 < arguments.size() ? ", not " + arguments[i + 1] : std::string());
                return false;
            }
            ++i;
            continue;
        }
        if (arg == "-q" || arg == "--quiet" || arg == "--trace") {
            line.trace = arg == "--trace";
            continue;
        }
        const char option = arg.size() >= 2 ? arg[1] : '\0';
        if (arg.size() < 2 || (option != 'o' && option != 'f' && option != 'j')) {
            complaint = "unknown option " + arg;
            return false;
        }
        std::string value;
        if (arg.size() > 2) {
            value = arg.substr(2);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            complaint = std::string("option -") + option + " needs a value";
            return false;
        }
        if (option == 'o') {
            if (value == "-") {
                complaint = "-o takes a folder, not - (standard output takes one picture: brackwen-convert INPUT -)";
                return false;
            }
            line.outputFolder = value;
            line.folderGiven = true;
        } else if (option == 'f') {
            if (!formatFromOption(value, line.format)) {
                complaint = "-f takes " + std::string(formatNames()) + ", not " + value;
                return false;
            }
            line.formatGiven = true;
        } else if (!parseJobs(value, line.jobs)) {
            complaint = "-j takes a number of files from 1 to " + std::to_string(MAX_JOBS) + ", not " + value;
            return false;
        }
    }
    return true;
}

// The first of --help and --version before any "--", or null.
const char* askedForInformation(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (arguments[i] == "--help" || arguments[i] == "-h") return "--help";
        if (arguments[i] == "--version") return "--version";
    }
    return nullptr;
}

void printVersion()
{
    std::printf("brackwen-convert %s (%s)\nlibraries: %s\n", BRACKWEN_VERSION_STRING, BRACKWEN_PRODUCT_NAME,
                pngLibraryVersions().c_str());
}

// The output's format in the one-picture form, or the complaint (a usage error) that says why none.
bool oneOutputFormat(const CommandLine& line, OutputFormat& format, std::string& complaint)
{
    const std::string& output = line.operands[1];
    if (output == "-") {
        format = line.formatGiven ? line.format : OutputFormat::Ppm;
        return true;
    }
    // Two pictures to convert, typed without -o, would have the second overwritten.
    const char* pictureExtension = pictureExtensionOf(output);
    if (pictureExtension != nullptr) {
        complaint = "the output " + output + " ends in " + pictureExtension +
                    ", as a picture to convert does; to convert several pictures give -o DIR or three or more";
        return false;
    }
    OutputFormat named;
    const bool extensionNamesFormat = formatFromName(output, named);
    if (line.formatGiven) {
        if (extensionNamesFormat && named != line.format) {
            complaint = "-f asks for " + std::string(formatName(line.format)) + ", but the output " + output + " is named for " + formatName(named);
            return false;
        }
        format = line.format;
        return true;
    }
    if (extensionNamesFormat) {
        format = named;
        return true;
    }
    const std::string extension = nameOf(pathOf(output).extension());
    complaint = "cannot tell the format of the output " + output + " from " +
                (extension.empty() ? std::string("its name, which has no extension") : "its extension " + extension) +
                "; the formats are " + formatNames() + " (name the output .ppm or .png, or give -f)";
    std::error_code error;
    if (std::filesystem::is_directory(pathOf(output), error)) complaint += "; to write into a folder give -o DIR";
    return false;
}

// The modes every conversion of the command line takes; a usage complaint when they do not fit
// its format.
bool takeModes(const CommandLine& line, FileConversion& conversion, std::string& complaint)
{
    conversion.aspect = line.aspect;
    conversion.extended = line.extended;
    conversion.alpha = line.alpha;
    conversion.cycle = line.cycle;
    if (line.cycle != 0 && conversion.format != OutputFormat::Png) {
        complaint = CYCLE_NEEDS_PNG;
        return false;
    }
    if (line.alpha && conversion.format != OutputFormat::Png) {
        complaint = "--alpha needs PNG output (-f png, or an OUTPUT named .png)";
        return false;
    }
    return true;
}

int convertOne(const CommandLine& line)
{
    FileConversion conversion;
    conversion.input = line.operands[0];
    conversion.output = line.operands[1];
    std::string complaint;
    if (!oneOutputFormat(line, conversion.format, complaint)) return wrongArguments(complaint);
    conversion.trace = line.trace ? TraceTo::StandardError : TraceTo::Nowhere;
    if (!takeModes(line, conversion, complaint)) return wrongArguments(complaint);
    ConversionFailure failure;
    const bool converted = convertFile(conversion, failure);
    waitIfInterrupted();
    if (converted) return EXIT_OK;
    reportFailure(failure);
    return EXIT_FAILED;
}

// The output beside the input, or in the folder: the input's name with the format's extension.
std::string outputFor(const std::string& input, const CommandLine& line)
{
    std::filesystem::path name = pathOf(input).filename();
    name.replace_extension(extensionOf(line.format));
    const std::filesystem::path folder = line.outputFolder.empty() ? pathOf(input).parent_path() : pathOf(line.outputFolder);
    return nameOf(folder / name);
}

// The output folder, made with its parents when missing; a path that is something else is a usage error.
int prepareOutputFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path = pathOf(folder);
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) return EXIT_OK;
    if (std::filesystem::exists(status)) return wrongArguments("the output folder " + folder + " is not a folder");
    if (std::filesystem::create_directories(path, error) || std::filesystem::is_directory(path)) return EXIT_OK;
    ConversionFailure failure;
    failure.set(folder, ConverterText::FOLDER_FAILED, error.value());
    reportFailure(failure);
    return EXIT_FAILED;
}

int convertMany(const CommandLine& line)
{
    if (line.folderGiven && line.outputFolder.empty()) return wrongArguments("-o takes a folder, not an empty name");
    std::vector<FileConversion> files;
    files.reserve(line.operands.size());
    for (const std::string& input : line.operands) {
        if (input == "-") {
            return wrongArguments("- (standard input or output) takes no part in a batch; "
                                  "convert it alone as brackwen-convert INPUT OUTPUT");
        }
        FileConversion conversion;
        conversion.input = input;
        conversion.output = outputFor(input, line);
        conversion.format = line.format;
        std::string complaint;
        if (!takeModes(line, conversion, complaint)) return wrongArguments(complaint);
        files.push_back(conversion);
    }
    if (line.folderGiven) {
        const int prepared = prepareOutputFolder(line.outputFolder);
        if (prepared != EXIT_OK) return prepared;
    }
    BatchSettings settings;
    const unsigned cores = std::thread::hardware_concurrency();
    settings.jobs = line.jobs != 0 ? line.jobs : cores != 0 ? cores : 1;
    for (FileConversion& conversion : files) conversion.writeBehind = settings.jobs == 1;
    settings.trace = line.trace;
    settings.showProgress = files.size() > 1 && isTerminal(StandardStream::Error);
    const size_t failed = convertBatch(files, settings);
    waitIfInterrupted();
    return failed == 0 ? EXIT_OK : EXIT_FAILED;
}

// The ends a command line leaves unnamed, as netpbm's converters take them: no operand reads the
// picture from standard input, and one operand sends it to standard output when that is a file or
// a pipe; on a terminal or the null device one operand stays a batch of one, written beside it.
bool takeUnnamedEnds(CommandLine& line, std::string& complaint)
{
    if (line.folderGiven) {
        if (!line.operands.empty()) return true;
    } else if (line.operands.size() == 1) {
        if (carriesData(StandardStream::Output)) line.operands.push_back("-");
        return true;
    } else if (!line.operands.empty()) {
        return true;
    }
    if (line.folderGiven || !carriesData(StandardStream::Input)) {
        complaint = "no picture to convert: name one, or send it to standard input (brackwen-convert < in.iff > out.ppm)";
        return false;
    }
    if (isTerminal(StandardStream::Output)) {
        complaint = "standard output is a terminal: send the picture to a file or a pipe "
                    "(brackwen-convert < in.iff > out.ppm), or name an output";
        return false;
    }
    line.operands = {"-", "-"};
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    watchForInterruptions();
    useBinaryStandardStreams();
    const std::vector<std::string> arguments = programArguments(argc, argv);
    const char* information = askedForInformation(arguments);
    if (information != nullptr) {
        if (std::strcmp(information, "--version") == 0) {
            printVersion();
        } else {
            std::fputs(USAGE, stdout);
        }
        return EXIT_OK;
    }
    CommandLine line;
    std::string complaint;
    if (!parse(arguments, line, complaint)) return wrongArguments(complaint);
    if (line.cycle != 0 && line.aspect) return wrongArguments("--cycle and --aspect cannot be given together");
    expandPatterns(line.operands);
    if (!takeUnnamedEnds(line, complaint)) return wrongArguments(complaint);
    const bool onePicture = !line.folderGiven && line.operands.size() == 2;
    return onePicture ? convertOne(line) : convertMany(line);
}
