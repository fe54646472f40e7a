// brackwen-convert: the decoder on the command line, ILBM in, PPM or PNG out, one picture named in
// and out or many pictures at once. Here: the command line and the choice between the two forms;
// the work is in convert_file.cpp and batch_conversion.cpp.
#include "batch_conversion.h"
#include "convert_file.h"
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

const char* const USAGE =
    "usage: brackwen-convert INPUT OUTPUT\n"
    "       brackwen-convert [-o DIR] [-f ppm|png] [-j N] INPUT...\n"
    "Decodes IFF ILBM pictures with the viewer's own decoder and writes them as binary PPM or PNG.\n"
    "\n"
    "  INPUT OUTPUT  one picture; OUTPUT ends in .ppm or .png, or is - for PPM on standard output\n"
    "                (which implies -q); INPUT - reads standard input\n"
    "  INPUT...      many pictures, each written under its base name with the format's extension\n"
    "  -o DIR        write the outputs into the folder DIR (default: beside each input)\n"
    "  -f ppm|png    the outputs' format (default: ppm)\n"
    "  -j N          convert N files at a time (default: the number of cores)\n"
    "  -q, --quiet   no trace on standard output\n"
    "  -h, --help    print this text\n"
    "  --            what follows are inputs, even names that begin with -\n"
    "\n"
    "Standard output carries the decoder's trace (in a batch each file's whole, in input order).\n"
    "Each failure is one line on standard error; a batch on a terminal also shows its progress there.\n"
    "An output appears whole or not at all, and only a regular file is ever replaced.\n"
    "Exit status: 0 all written, 1 any failed, 2 wrong arguments.\n";

enum ExitCode { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

constexpr unsigned MAX_JOBS = 1024;

struct CommandLine {
    bool quiet = false;
    bool batchOption = false;  // -o, -f or -j: the many-file form
    std::string outputFolder;
    OutputFormat format = OutputFormat::Ppm;
    unsigned jobs = 0;  // 0: the number of cores
    std::vector<std::string> operands;
};

int wrongArguments(const std::string& complaint, bool withUsage = true)
{
    if (!complaint.empty()) std::fprintf(stderr, "brackwen-convert: %s\n", complaint.c_str());
    if (withUsage) std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}

bool parseJobs(const std::string& text, unsigned& jobs)
{
    if (text.empty() || text.size() > 4) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > MAX_JOBS) return false;
    jobs = value;
    return true;
}

// Fills the command line, or returns the complaint that makes it wrong.
bool parse(int argc, char** argv, CommandLine& line, std::string& complaint)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-q" || arg == "--quiet") {
            line.quiet = true;
            continue;
        }
        const char option = arg.size() >= 2 ? arg[1] : '\0';
        if (arg.size() < 2 || arg[0] != '-' || (option != 'o' && option != 'f' && option != 'j') ||
            (arg.size() > 2 && arg[1] == '-')) {
            complaint = "unknown option " + arg;
            return false;
        }
        std::string value;
        if (arg.size() > 2) {
            value = arg.substr(2);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            complaint = std::string("option -") + option + " needs a value";
            return false;
        }
        line.batchOption = true;
        if (option == 'o') {
            line.outputFolder = value;
        } else if (option == 'f' && !formatFromOption(value, line.format)) {
            complaint = "-f takes ppm or png, not " + value;
            return false;
        } else if (option == 'j' && !parseJobs(value, line.jobs)) {
            complaint = "-j takes a number of files from 1 to " + std::to_string(MAX_JOBS) + ", not " + value;
            return false;
        }
    }
    return true;
}

bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

void useBinaryStandardStreams()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

int convertOne(const CommandLine& line)
{
    FileConversion conversion;
    conversion.input = line.operands[0];
    conversion.output = line.operands[1];
    if (conversion.output != "-") formatFromName(conversion.output, conversion.format);
    // The picture owns standard output when it goes there.
    setThreadTraceTarget(line.quiet || conversion.output == "-" ? TraceTarget::Nothing : TraceTarget::StandardOutput);
    ConversionFailure failure;
    if (convertFile(conversion, failure)) return EXIT_OK;
    std::fprintf(stderr, "%s\n", failureLine(conversion, failure, false).c_str());
    return EXIT_FAILED;
}

// The output beside the input, or in the folder: the input's name with the format's extension.
std::string outputFor(const std::string& input, const CommandLine& line)
{
    std::filesystem::path name = std::filesystem::path(input).filename();
    name.replace_extension(extensionOf(line.format));
    const std::filesystem::path folder =
        line.outputFolder.empty() ? std::filesystem::path(input).parent_path() : std::filesystem::path(line.outputFolder);
    return (folder / name).string();
}

int convertMany(const CommandLine& line)
{
    if (!line.outputFolder.empty()) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(line.outputFolder, error);
        if (!std::filesystem::exists(status)) {
            return wrongArguments("output folder " + line.outputFolder + " does not exist", false);
        }
        if (!std::filesystem::is_directory(status)) {
            return wrongArguments("output folder " + line.outputFolder + " is not a folder", false);
        }
    }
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
        files.push_back(conversion);
    }
    BatchSettings settings;
    const unsigned cores = std::thread::hardware_concurrency();
    settings.jobs = line.jobs != 0 ? line.jobs : cores != 0 ? cores : 1;
    for (FileConversion& conversion : files) conversion.writeBehind = settings.jobs == 1;
    settings.quiet = line.quiet;
    settings.showProgress = files.size() > 1 && isatty(fileno(stderr));
    return convertBatch(files, settings) == 0 ? EXIT_OK : EXIT_FAILED;
}

} // namespace

int main(int argc, char** argv)
{
    if (asksForHelp(argc, argv)) {
        std::fputs(USAGE, stdout);
        return EXIT_OK;
    }
    CommandLine line;
    std::string complaint;
    if (!parse(argc, argv, line, complaint)) return wrongArguments(complaint);
    if (line.operands.empty()) return wrongArguments("");
    useBinaryStandardStreams();
    OutputFormat format;
    const bool oneNamedOutput = !line.batchOption && line.operands.size() == 2 &&
                                (line.operands[1] == "-" || formatFromName(line.operands[1], format));
    return oneNamedOutput ? convertOne(line) : convertMany(line);
}
