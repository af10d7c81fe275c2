// Working on many addresses at once while printing the outcomes in the
// order of the addresses.
//
//   const bool allSucceeded = RunInOrder(addresses, 4, [&](const std::string& address) { ... });
#pragma once

#include <functional>
#include <string>
#include <vector>

// What one address gave: the lines for standard output and, when it
// failed, the message for standard error.
struct AddressOutcome {
    std::string output{};
    std::string error{};
};

// Works on up to `jobs` addresses at once, each on a thread of its own, and
// prints each outcome (its error to standard error, then its output to
// standard output) as soon as those of the addresses before it are printed.
// True when no outcome has an error.
bool RunInOrder(const std::vector<std::string>& addresses, int jobs,
                const std::function<AddressOutcome(const std::string&)>& work);

// Writes the text to standard output at once.
void WriteStdout(const std::string& text);
