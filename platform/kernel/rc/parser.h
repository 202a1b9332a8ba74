// The parser: the preprocessed tokens of a script into its strings and resources (model.h).
#pragma once
#include "lexer.h"
#include "model.h"

#include <string>
#include <vector>

namespace kv::rc {

// Images of BITMAP and ICON statements are read here, relative to base_dir, and added to dependencies.
Script parse_script(std::vector<Token> tokens, const std::string& base_dir,
                    std::vector<std::string>& dependencies);

} // namespace kv::rc
