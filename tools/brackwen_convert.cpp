// brackwen-convert: the decoder on the command line, ILBM in, PPM or PNG out, one picture named in
// and out or many pictures at once. Here: the command line and the choice between the two forms;
// the work is in convert_file.cpp and batch_conversion.cpp.
#include "batch_conversion.h"
#include "brackwen_version.h"
#include "convert_file.h"
#include "interruption.h"
#include "png_sink.h"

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
    "One picture: exactly two operands and no -o. The second is the output, in the format -f names,\n"
    "or else the one its extension names (.ppm or .png, letter case ignored; any other extension,\n"
    "or none, is a usage error). An INPUT of - is standard input, an OUTPUT of - standard output\n"
    "(PPM unless -f says png; no trace then).\n"
    "    brackwen-convert picture.iff picture.png\n"
    "    brackwen-convert -f png picture.iff - > picture.png\n"
    "Many pictures: one operand, three or more, or -o DIR. Each input is written under its base name\n"
    "with the format's extension, beside the input or into DIR, which is made when missing.\n"
    "    brackwen-convert -o converted -f png disk1/*.iff\n"
    "\n"
    "  -o DIR        write the outputs into the folder DIR (default: beside each input)\n"
    "  -f ppm|png    the format (default: the OUTPUT's extension; for many pictures ppm)\n"
    "  -j N          convert N files at a time (default: the number of cores)\n"
    "  -q, --quiet   no trace on standard output\n"
    "  -h, --help    print this text\n"
    "  --version     print the version and the libraries the program uses\n"
    "  --            what follows are operands, even names that begin with -\n"
    "\n"
    "Standard output carries the decoder's trace (in a batch each file's whole, in input order).\n"
    "Each failure is one line on standard error, \"brackwen-convert: FILE: <caption>: <text>\" and\n"
    "\": <reason>\" when the system gave one; a batch on a terminal also shows its progress there.\n"
    "An output appears whole or not at all, and only a regular file is ever replaced (keeping its\n"
    "mode; a symbolic link is written through to its target). Interrupted by SIGINT, SIGTERM or\n"
    "SIGHUP, the converter leaves only the outputs it had finished and exits with 128 + the signal.\n"
    "Exit status: 0 all written, 1 any failed, 2 wrong arguments.\n";

enum ExitCode { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

constexpr unsigned MAX_JOBS = 1024;

struct CommandLine {
    bool quiet = false;
    bool formatGiven = false;
    std::string outputFolder;
    bool folderGiven = false;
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
        if (arg.size() < 2 || (option != 'o' && option != 'f' && option != 'j')) {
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
        if (option == 'o') {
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
const char* askedForInformation(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return "--help";
        if (std::strcmp(argv[i], "--version") == 0) return "--version";
    }
    return nullptr;
}

void printVersion()
{
    std::printf("brackwen-convert %s (%s)\nlibraries: %s\n", BRACKWEN_VERSION_STRING, BRACKWEN_PRODUCT_NAME,
                pngLibraryVersions().c_str());
}

void useBinaryStandardStreams()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    // The trace and the failure lines end in a line feed alone, as on every other system.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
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
    const std::string extension = std::filesystem::path(output).extension().string();
    complaint = "cannot tell the format of the output " + output + " from " +
                (extension.empty() ? std::string("its name, which has no extension") : "its extension " + extension) +
                "; the formats are " + formatNames() + " (name the output .ppm or .png, or give -f)";
    std::error_code error;
    if (std::filesystem::is_directory(output, error)) complaint += "; to write into a folder give -o DIR";
    return false;
}

int convertOne(const CommandLine& line)
{
    FileConversion conversion;
    conversion.input = line.operands[0];
    conversion.output = line.operands[1];
    std::string complaint;
    if (!oneOutputFormat(line, conversion.format, complaint)) return wrongArguments(complaint, false);
    // The picture owns standard output when it goes there.
    conversion.trace = line.quiet || conversion.output == "-" ? TraceTo::Nowhere : TraceTo::StandardOutput;
    ConversionFailure failure;
    const bool converted = convertFile(conversion, failure);
    waitIfInterrupted();
    if (converted) return EXIT_OK;
    std::fprintf(stderr, "%s\n", failureLine(failure).c_str());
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

// The output folder, made with its parents when missing; a path that is something else is a usage error.
int prepareOutputFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::is_directory(status)) return EXIT_OK;
    if (std::filesystem::exists(status)) {
        return wrongArguments("the output folder " + folder + " is not a folder", false);
    }
    if (std::filesystem::create_directories(folder, error) || std::filesystem::is_directory(folder)) return EXIT_OK;
    ConversionFailure failure;
    failure.set(folder, ConverterText::FOLDER_FAILED, error.value());
    std::fprintf(stderr, "%s\n", failureLine(failure).c_str());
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
    settings.quiet = line.quiet;
    settings.showProgress = files.size() > 1 && isatty(fileno(stderr));
    const size_t failed = convertBatch(files, settings);
    waitIfInterrupted();
    return failed == 0 ? EXIT_OK : EXIT_FAILED;
}

} // namespace

int main(int argc, char** argv)
{
    watchForInterruptions();
    const char* information = askedForInformation(argc, argv);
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
    if (!parse(argc, argv, line, complaint)) return wrongArguments(complaint);
    if (line.operands.empty()) return wrongArguments("");
    useBinaryStandardStreams();
    const bool onePicture = !line.folderGiven && line.operands.size() == 2;
    return onePicture ? convertOne(line) : convertMany(line);
}
