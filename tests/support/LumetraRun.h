#pragma once
// The lumetra command line run in-process: exit status and both output streams.
#include <sstream>
#include <string>
#include <vector>

#include "Lumetra.h"

namespace ae::test {

struct CliRun {
    int status;
    std::string out, err;
};

inline CliRun Lumetra(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = cli::RunLumetra(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace ae::test
