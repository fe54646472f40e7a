// The converter's output formats: their names on the command line and the extensions that ask for
// them. Every place that maps a name or an extension to a format goes through here.
#pragma once

#include <string>

enum class OutputFormat { Ppm, Png };

// The format an output name asks for by its extension, letter case ignored; false for neither.
bool formatFromName(const std::string& path, OutputFormat& format);
// The format -f names ("ppm" or "png", letter case ignored); false for any other.
bool formatFromOption(const std::string& name, OutputFormat& format);
// The extension a batch gives its outputs, with its dot.
const char* extensionOf(OutputFormat format);
