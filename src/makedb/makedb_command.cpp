#include "makedb/makedb_command.h"

#include <fstream>

#include "common/version.h"
#include "makedb/csv_database.h"

namespace tarnwell {

namespace {

constexpr const char* kUsage =
    "usage: tarnwell-makedb [--index FIELD[=FILE.NDX]]... INPUT.CSV OUTPUT.DBF\n"
    "       tarnwell-makedb --help | --version\n"
    "\n"
    "Builds a dBASE III table from a CSV file (UTF-8), with a memo file (.DBT)\n"
    "when it has memo fields, and an index (.NDX) on each field named by --index\n"
    "(FIELD.NDX beside the table unless a file is given).\n"
    "\n"
    "The first line of the CSV names the fields as NAME:TYPE[:WIDTH[:DECIMALS]]:\n"
    "  NAME:C:25    text of up to 25 characters\n"
    "  SCORE:N:6:1  number of up to 6 places with 1 decimal\n"
    "  BORN:D       date, written YYYY-MM-DD or YYYYMMDD\n"
    "  FLAG:L       logical: T, F, Y, N, ? (or true, false, yes, no)\n"
    "  NOTES:M      memo text of any length\n"
    "Empty values give blank fields. Text is converted to code page 437; a value\n"
    "that does not fit is refused with its line and column, and nothing is written.\n";

}  // namespace

int runMakeDb(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    DatabaseSpec plan;
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--version") {
            out << "tarnwell-makedb " << kVersion << "\n";
            return 0;
        }
        if (argument == "-h" || argument == "--help") {
            out << kUsage;
            return 0;
        }
        std::string index;
        if (argument == "--index" && i + 1 < arguments.size()) {
            index = arguments[++i];
        } else if (argument.rfind("--index=", 0) == 0) {
            index = argument.substr(8);
        } else if (argument.size() > 1 && argument[0] == '-') {
            err << "tarnwell-makedb: unknown option " << argument << "\n\n" << kUsage;
            return 2;
        } else {
            files.push_back(argument);
            continue;
        }
        const size_t equals = index.find('=');
        IndexSpec entry{index.substr(0, equals),
                        equals == std::string::npos ? "" : index.substr(equals + 1)};
        if (entry.field.empty()) {
            err << "tarnwell-makedb: --index needs a field name\n\n" << kUsage;
            return 2;
        }
        plan.indexes.push_back(entry);
    }
    if (files.size() != 2) {
        err << kUsage;
        return 2;
    }

    std::ifstream input(files[0], std::ios::binary);
    if (!input) {
        err << "tarnwell-makedb: cannot read " << files[0] << "\n";
        return 1;
    }
    // Read in blocks into one string: the CSV is held once, and let go as
    // soon as its rows are taken.
    std::string text;
    char block[1 << 16];
    while (input.read(block, sizeof block) || input.gcount() > 0) {
        text.append(block, size_t(input.gcount()));
    }
    std::string error;
    plan.tablePath = files[1];
    const bool read = readCsvDatabase(text, plan, error);
    std::string().swap(text);
    DatabaseBuilder builder;
    if (!read || !builder.begin(plan, error)) {
        err << "tarnwell-makedb: " << files[0] << ": " << error << "\n";
        return 1;
    }
    for (size_t row = 0; row < plan.rows.size(); ++row) {
        std::string problem;
        if (!builder.addRow(plan.rows[row], problem)) {
            const bool column = problem.rfind("column ", 0) == 0;
            err << "tarnwell-makedb: " << files[0] << ": line " << plan.rowLines[row]
                << (column ? ", " : ": ") << problem << "\n";
            return 1;
        }
    }
    if (!builder.finish(error)) {
        err << "tarnwell-makedb: " << files[0] << ": " << error << "\n";
        return 1;
    }
    out << "wrote " << files[1] << ": " << builder.rowCount() << " records, " << plan.fields.size()
        << " fields, " << plan.indexes.size() << " indexes\n";
    return 0;
}

}  // namespace tarnwell
