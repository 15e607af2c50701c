// tarnwell-makedb: builds a dBASE III database from a CSV file for the door.
#include <iostream>
#include <string>
#include <vector>

#include "makedb/makedb_command.h"

int main(int argc, char** argv) {
    return tarnwell::runMakeDb(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
