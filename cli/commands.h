// What the command line does with one address: info reads the sound page,
// get reads it and saves the sound and its cover. Any number of addresses
// may be worked on at once.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "cli/runner.h"

// The outcome of the command `line` names for one address, in the form
// it asks for (the information block, or one line of JSON).
AddressOutcome WorkOnAddress(const std::string& address, const CommandLine& line);
