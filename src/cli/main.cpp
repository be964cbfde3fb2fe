/*
 * Passes the arguments after the program name to run; exceptions end in status 2, with UsageError
 * caught before its base std::exception so that the usage is printed too.
 */
#include "cli/commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return zal::cli::run(args, std::cout);
    } catch (const zal::cli::UsageError& e) {
        std::cerr << "zalvenn-cli: " << e.what() << '\n' << zal::cli::USAGE << '\n';
    } catch (const std::exception& e) {
        std::cerr << "zalvenn-cli: " << e.what() << '\n';
    }
    return 2;
}
