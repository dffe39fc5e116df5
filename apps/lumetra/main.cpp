/*
 * Hands the arguments after the program name to RunLumetra, returning its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "Lumetra.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return ae::cli::RunLumetra(args, std::cout, std::cerr, true);
}
