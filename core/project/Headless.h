#pragma once
// The commands that run without a display: --report and --convert.
#include <string>
#include <vector>

namespace kalmeto {

// True when the arguments name a headless command.
bool IsHeadlessCommand(const std::vector<std::string>& args);
// Runs it; returns the exit status. Output goes to the given streams.
int RunHeadlessCommand(const std::vector<std::string>& args);

}  // namespace kalmeto
