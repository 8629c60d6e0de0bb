#pragma once

// File names as the converter prints them in its messages.

#include <string>
#include <string_view>

namespace yz::convert {

// A file name as it is printed: every byte that could steer a terminal or
// break a line (control characters, DEL, C1 controls, bytes that are not
// UTF-8) as a C escape (\n, \t, \033), and a backslash as \\ where it can be
// part of a name; the rest as it is. Distinct names stay distinct.
std::string printableName(std::string_view name);

}  // namespace yz::convert
