/*
 * Passes the arguments after the program name to runZolta and returns its result as the exit code.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "zolta/program.h"
#include "zolta/search.h"

int main(int argc, char** argv) {
    // With an argc of 0 there is no name to skip, and the range would start past its end.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return zolta::runZolta(arguments, std::cout, std::cerr, zolta::chunkSize);
}
