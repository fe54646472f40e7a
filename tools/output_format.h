// The converter's output formats: their names on the command line and the extensions that ask for
// them, and the extensions of the pictures it reads. Every place that maps a name or an extension
// to a format goes through here.
#pragma once

#include <string>

enum class OutputFormat { Ppm, Png };

// The format an output name asks for by its extension, letter case ignored; false for neither.
bool formatFromName(const std::string& path, OutputFormat& format);
// The name ends in the extension (with its dot), letter case ignored.
bool hasExtension(const std::string& path, const char* extension);
// The extension of an input picture's name (.iff, .ilbm, .lbm) that path ends in, or null.
const char* pictureExtensionOf(const std::string& path);
// The format -f names ("ppm" or "png", letter case ignored); false for any other.
bool formatFromOption(const std::string& name, OutputFormat& format);
// The extension a batch gives its outputs, with its dot.
const char* extensionOf(OutputFormat format);
// The format's name as -f takes it.
const char* formatName(OutputFormat format);
// Every format's name, for messages: "ppm and png".
const char* formatNames();
