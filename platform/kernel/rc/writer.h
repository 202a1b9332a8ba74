// The writer: a parsed script as a C++ source of win/resources.h tables that registers itself under
// module_name when the program starts.
#pragma once
#include "model.h"

#include <string>

namespace kv::rc {

std::string write_tables(const Script& script, const std::string& module_name);

} // namespace kv::rc
