// Names on the converter's command line and in its messages are UTF-8 on every platform (Windows'
// wide command line is converted to it), so every std::filesystem path is made and read here.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path pathOf(const std::string& name)
{
    return std::filesystem::u8path(name);
}

inline std::string nameOf(const std::filesystem::path& path)
{
    return path.u8string();
}
