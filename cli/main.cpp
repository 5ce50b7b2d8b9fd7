// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kelvaro::cli::run(args, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1);
}
