#pragma once

// File names as the converter prints them in its messages, and as it hands
// them to the file system.

#include <filesystem>
#include <string>
#include <string_view>

namespace yz::convert {

// A file name as it is printed: every byte that could steer a terminal or
// break a line (control characters, DEL, C1 controls, bytes that are not
// UTF-8) as a C escape (\n, \t, \033), and a backslash as \\ where it can be
// part of a name; the rest as it is. Distinct names stay distinct.
std::string printableName(std::string_view name);

// Names are UTF-8 from end to end. std::filesystem reads a plain string in
// the system's narrow encoding, which on Windows is an ANSI code page that
// cannot hold most names, so the UTF-8 is handed over as such.
std::filesystem::path pathOf(const std::string& name);
std::string nameOf(const std::filesystem::path& path);

}  // namespace yz::convert
