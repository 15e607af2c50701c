/*
 * Turns a command line into a DatabaseSpec, then streams the rows of a CSV file or an existing
 * table into a DatabaseBuilder. Both inputs sit behind RowSource, so a single loop feeds the
 * builder and counts faults whichever kind was given. The order is fixed: the field list must be
 * known before the builder begins, and the builder finishes only after the whole input has been
 * read without a fault. Messages and progress share the error stream, so the progress line is
 * cleared before a fault is printed.
 */
#include "makedb/makedb_command.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "common/version.h"
#include "dbase/foreign_table.h"
#include "makedb/csv_database.h"
#include "platform/posix_file_system.h"

namespace tarnwell {

namespace {

// Printed to `out` for --help and to `err` after a misuse. The text states the fault limit and the
// date forms in words, so it has to change along with the code that sets them.
constexpr const char* kUsage =
    "usage: tarnwell-makedb [--index FIELD[=FILE.NDX]]... [--dates=iso|us|eu] [--strict]\n"
    "                       INPUT.CSV OUTPUT.DBF\n"
    "       tarnwell-makedb [--index FIELD[=FILE.NDX]]... [--codepage=NAME] [--strict]\n"
    "                       INPUT.DBF OUTPUT.DBF\n"
    "       tarnwell-makedb --help | --version\n"
    "\n"
    "Builds a dBASE III table from a CSV file (UTF-8), with a memo file (.DBT)\n"
    "when it has memo fields, and an index (.NDX) on each field named by --index\n"
    "(FIELD.NDX beside the table unless a file is given).\n"
    "\n"
    "The first line of the CSV names the fields as NAME:TYPE[:WIDTH[:DECIMALS]]:\n"
    "  NAME:C:25    text of up to 25 characters\n"
    "  SCORE:N:6:1  number of up to 6 places with 1 decimal\n"
    "  BORN:D       date, written YYYY-MM-DD or YYYYMMDD, and with --dates=us\n"
    "               also MM/DD/YYYY, with --dates=eu DD.MM.YYYY or DD/MM/YYYY\n"
    "  FLAG:L       logical: T, F, Y, N, ? (or true, false, yes, no)\n"
    "  NOTES:M      memo text of any length\n"
    "Empty values give blank fields. Text is converted to code page 437; a\n"
    "character it lacks gets its nearest form (\" for a curly quote, o for o\n"
    "with a stroke), counted in one warning; --strict refuses it instead, as\n"
    "one with no near form is always refused. A value that does not fit is\n"
    "refused with its line and column: every such row is named (the first 50,\n"
    "then a count), and nothing is written.\n"
    "\n"
    "An input whose name ends in .DBF (any case) is a table written by dBASE III\n"
    "or IV, FoxPro, Visual FoxPro, Clipper or LibreOffice, read with its memo\n"
    "file (.DBT or .FPT) and written out as a dBASE III table: also the way to\n"
    "rebuild the indexes of a table edited in another program. Fields dBASE III\n"
    "lacks get the nearest type, or are left out (pictures, blobs) with a note;\n"
    "records marked deleted are left out. Its text is read in the code page its\n"
    "header names (when it names none: UTF-8 if the text is UTF-8, else code\n"
    "page 437), or the one --codepage names (an iconv name such as CP850).\n";

// Faults past this number are still counted, only not printed. The usage text names the same 50.
constexpr uint64_t kFaultsShown = 50;

// The line of rows read and rows per second on a terminal, shown once the
// run has taken a second and rewritten in place.
class Progress {
public:
    Progress(std::ostream& err, bool enabled)
        : err_(err), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

    // The clock is read only on every 1024th row, which keeps the cost per row to a mask and a
    // compare. A redraw then also needs a full second since the start and 200 ms since the last
    // one.
    void row(uint64_t rows) {
        if (!enabled_ || (rows & 1023) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::seconds(1) || now - shownAt_ < std::chrono::milliseconds(200)) {
            return;
        }
        shownAt_ = now;
        show(rows, now);
    }
    // Takes the line away before another message.
    void clear() {
        // Does nothing when no line is up, so no escape codes reach a redirected stream. The next
        // due row() draws the line again.
        if (!shown_) return;
        err_ << "\r\033[K";
        shown_ = false;
    }
    // The last count stays on its line.
    void done(uint64_t rows) {
        // A run that never drew a line, being short or not on a terminal, ends without one.
        if (!shown_) return;
        show(rows, std::chrono::steady_clock::now());
        err_ << "\n";
        shown_ = false;
    }

private:
    void show(uint64_t rows, std::chrono::steady_clock::time_point now) {
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // The rate is the average since the start: 4096 rows after 2 seconds show as 2048 rows/s.
        // The carriage return overwrites the old line, and the erase code after the text removes
        // what is left of a longer one. With no newline to push it out, the line needs the flush.
        err_ << "\r" << rows << " rows read, " << uint64_t(rows / (seconds > 0 ? seconds : 1))
             << " rows/s\033[K" << std::flush;
        shown_ = true;
    }

    std::ostream& err_;
    bool enabled_;
    // True while a progress line stands on the terminal unfinished; clear() and done() act only
    // then.
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point shownAt_{};
};

// The rows of the input, CSV or table, one at a time.
class RowSource {
public:
    virtual ~RowSource() = default;
    // False at the end (with `error` when the rest cannot be read). A row
    // whose `fault` is set could not be read; `where` names it for messages
    // ("line 7", "record 12").
    virtual bool next(std::vector<std::string>& values, std::string& where, std::string& fault,
                      std::string& error) = 0;
};

// Header and data rows come from the same reader, so header() must be called once before the first
// next(); otherwise the line of field names would be returned as data.
class CsvSource : public RowSource {
public:
    explicit CsvSource(std::istream& in) : reader_(in) {}
    bool header(std::vector<FieldSpec>& fields, std::string& error) {
        std::vector<std::string> names;
        int line = 0;
        if (!reader_.next(names, line, error)) {
            // The reader failed without an error, which means the input ended before any row, as
            // with an empty file. A read error keeps its own message.
            if (error.empty()) {
                error = "line 1: the first line must name the fields, such as NAME:C:25,BORN:D";
            }
            return false;
        }
        return readCsvHeader(names, line, fields, error);
    }
    bool next(std::vector<std::string>& values, std::string& where, std::string& fault,
              std::string& error) override {
        int line = 0;
        // CSV input sets no fault of its own: a reader failure ends the rows through `error`, and
        // bad values are found later by the builder.
        fault.clear();
        if (!reader_.next(values, line, error)) return false;
        where = "line " + std::to_string(line);
        return true;
    }

private:
    CsvReader reader_;
};

// Borrows the table, which must be open already and must outlive this object.
class TableSource : public RowSource {
public:
    explicit TableSource(ForeignTable& table) : table_(table) {}
    bool next(std::vector<std::string>& values, std::string& where, std::string& fault,
              std::string& error) override {
        // Nothing here sets `error` again, so the end of a table always looks like a normal end to
        // the caller. A record that cannot be read is reported through `fault`, and reading goes
        // on after it.
        error.clear();
        fault.clear();
        uint64_t record = 0;
        const ForeignTable::Next got = table_.next(values, record, fault);
        if (got == ForeignTable::Next::End) return false;
        where = "record " + std::to_string(record);
        return true;
    }

private:
    ForeignTable& table_;
};

}  // namespace

// Returns 0 on success and for --help or --version, 1 when the input or the build fails, and 2 for
// a wrong command line.
int runMakeDb(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    DatabaseSpec plan;
    plan.options.transliterate = true;
    std::string codePage;
    std::vector<std::string> files;
    const auto wrong = [&](const std::string& message) {
        err << "tarnwell-makedb: " << message << "\n\n" << kUsage;
        return 2;
    };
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
        // --name=value or --name value
        const auto option = [&](const std::string& name, std::string& value) {
            // Takes the following argument as the value whatever it looks like, and moves `i` past
            // it so that the loop does not see it again. `argument` still refers to the option
            // itself.
            if (argument == name && i + 1 < arguments.size()) {
                value = arguments[++i];
                return true;
            }
            // For "--index=NAME=N.NDX" the name with its "=" is 8 characters, leaving "NAME=N.NDX"
            // as the value.
            if (argument.rfind(name + "=", 0) == 0) {
                value = argument.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        std::string index, dates;
        if (argument == "--strict") {
            plan.options.transliterate = false;
        } else if (option("--dates", dates)) {
            if (dates == "iso") {
                plan.options.dates = DateOrder::Iso;
            } else if (dates == "us") {
                plan.options.dates = DateOrder::Us;
            } else if (dates == "eu") {
                plan.options.dates = DateOrder::Eu;
            } else {
                return wrong("--dates takes iso, us or eu, not \"" + dates + "\"");
            }
        } else if (option("--codepage", codePage)) {
            if (codePage.empty()) return wrong("--codepage needs a code page, such as CP850");
        } else if (option("--index", index)) {
            // Splits at the first "=": "NAME=N.NDX" gives field NAME and file N.NDX, while plain
            // "NAME" gives an empty file name.
            const size_t equals = index.find('=');
            IndexSpec entry{index.substr(0, equals),
                            equals == std::string::npos ? "" : index.substr(equals + 1)};
            if (entry.field.empty()) return wrong("--index needs a field name");
            // Repeated --index options add up in the order given, whereas a later --dates or
            // --codepage replaces an earlier one.
            plan.indexes.push_back(entry);
        } else if (argument.size() > 1 && argument[0] == '-') {
            return wrong("unknown option " + argument);
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 2) {
        err << kUsage;
        return 2;
    }
    const std::string& inputName = files[0];
    const std::string prefix = "tarnwell-makedb: " + inputName + ": ";
    plan.tablePath = files[1];

    // The stream and the table are declared before the sources that refer to them, so they are
    // destroyed after them.
    std::ifstream csvFile;
    std::unique_ptr<CsvSource> csv;
    PosixFileSystem fileSystem;
    ForeignTable table;
    std::unique_ptr<RowSource> source;
    std::string error;
    // The name alone picks the reader; the contents are not looked at.
    const bool fromTable = isTableFileName(inputName);
    if (fromTable) {
        if (!table.open(fileSystem, inputName, codePage, error)) {
            err << prefix << error << "\n";
            return 1;
        }
        plan.fields = table.fields();
        for (const std::string& note : table.notes()) err << prefix << note << "\n";
        source = std::make_unique<TableSource>(table);
    } else {
        csvFile.open(inputName, std::ios::binary);
        if (!csvFile) {
            err << "tarnwell-makedb: cannot read " << inputName << ": " << std::strerror(errno)
                << "\n";
            return 1;
        }
        csv = std::make_unique<CsvSource>(csvFile);
        if (!csv->header(plan.fields, error)) {
            err << prefix << error << "\n";
            return 1;
        }
    }
    DatabaseBuilder builder;
    // Needs plan.fields, which either branch above has filled by now.
    if (!builder.begin(plan, error)) {
        err << prefix << error << "\n";
        return 1;
    }
    for (const std::string& note : builder.notes()) err << "tarnwell-makedb: " << note << "\n";

    // Progress is drawn only when `err` is std::cerr itself and that is a terminal, so a caller's
    // own stream gets no control codes.
    Progress progress(err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1);
    std::vector<std::string> values;
    std::string where, fault, problem;
    uint64_t rows = 0, faults = 0;
    // Only one of the two pointers is set, and `fromTable` picks that one.
    RowSource& input = fromTable ? *source : static_cast<RowSource&>(*csv);
    while (input.next(values, where, fault, error)) {
        ++rows;
        progress.row(rows);
        // A row that could not be read never reaches the builder. After a fault the loop carries
        // on with later rows, so one run reports the bad rows throughout the input.
        if (fault.empty() && builder.addRow(values, problem)) continue;
        if (fault.empty()) fault = problem;
        if (++faults <= kFaultsShown) {
            progress.clear();
            const bool column = fault.rfind("column ", 0) == 0;
            err << prefix << where << (column ? ", " : ": ") << fault << "\n";
        }
    }
    progress.done(rows);
    // `error` set here means the input broke off early. Counting it as a fault stops a table being
    // written from only part of the rows.
    if (!error.empty()) {
        err << prefix << error << "\n";
        ++faults;
    }
    if (faults > 0) {
        // With 53 bad rows, 50 have been named and this line adds "and 3 more faults".
        if (faults > kFaultsShown) {
            err << prefix << "and " << faults - kFaultsShown << " more faults\n";
        }
        err << prefix << faults << (faults == 1 ? " fault" : " faults") << ", nothing written\n";
        return 1;
    }
    if (!builder.finish(error)) {
        err << prefix << error << "\n";
        return 1;
    }
    // Replaced characters and skipped deleted records are reported but are not faults, so the
    // result is still 0.
    if (const uint64_t replaced = builder.replacedCharacters(); replaced > 0) {
        err << "tarnwell-makedb: warning: " << replaced
            << (replaced == 1 ? " character" : " characters")
            << " had no code page 437 form and " << (replaced == 1 ? "was" : "were")
            << " replaced by the nearest (--strict refuses them)\n";
    }
    if (fromTable && table.deletedRecords() > 0) {
        err << prefix << table.deletedRecords()
            << (table.deletedRecords() == 1 ? " record marked deleted was" : " records marked deleted were")
            << " left out\n";
    }
    // The summary goes to `out`, apart from the notes and warnings on `err`.
    out << "wrote " << files[1] << ": " << builder.rowCount() << " records, " << plan.fields.size()
        << " fields, " << plan.indexes.size() << " indexes\n";
    return 0;
}

}  // namespace tarnwell
