// tarnwell-makedb: builds a dBASE III database from a CSV file for the door.
#include <iostream>
#include <string>
#include <vector>

#include "files/temporary_file.h"
#include "makedb/makedb_command.h"

int main(int argc, char** argv) {
    // Ctrl-C, SIGTERM or a hang-up leaves no temporary file behind.
    tarnwell::removeTemporaryNamesOnSignals();
    return tarnwell::runMakeDb(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr, argc > 0 ? argv[0] : "tarnwell-makedb");
}
