// tarnwell-makedb: builds a dBASE III database from a CSV file for the door.
#include <iostream>
#include <string>
#include <vector>

#include "makedb/makedb_command.h"
#include "platform/temporary_file.h"

int main(int argc, char** argv) {
    // Ctrl-C, SIGTERM or a hang-up leaves no temporary file behind.
    tarnwell::removeTemporaryNamesOnSignals();
    return tarnwell::runMakeDb(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr, argc > 0 ? argv[0] : "tarnwell-makedb");
}
