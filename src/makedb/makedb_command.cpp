/*
 * Turns a CSV file or another program's table into a dBASE III table with its indexes and, with
 * --door, a folder of door files around it. runMakeDb reads the arguments into a MakeDbRequest,
 * opens the input so that the plan gets its fields, settles the paths, then lets a DatabaseBuilder
 * begin, take the rows and finish. That order matters: the choice of a default index and the check
 * of the keyword field need the fields, and the builder needs the final paths. Both kinds of input
 * reach the row pipeline as a RowSource, so faults are counted and told in one place. Exit code 2
 * means a wrong command line, 1 a refused or failed run, 0 success.
 */
#include "makedb/makedb_command.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "common/basic_text.h"
#include "common/version.h"
#include "dbase/foreign_table.h"
#include "files/posix_file_system.h"
#include "makedb/cp437_text.h"
#include "makedb/csv_file.h"
#include "makedb/door_files.h"
#include "makedb/door_folder.h"
#include "makedb/row_pipeline.h"

namespace tarnwell {

namespace {

// Goes to `out` for --help and to `err` when there are no arguments at all. It states limits the
// code holds elsewhere, such as the first 50 faults (kFaultsShown), so a change there needs one
// here.
constexpr const char* kUsage =
    "usage: tarnwell-makedb [OPTION]... INPUT.CSV|INPUT.TSV|INPUT.DBF OUTPUT.DBF\n"
    "       tarnwell-makedb --help | --version\n"
    "\n"
    "Builds a dBASE III table from a CSV file or another program's table, with\n"
    "a memo file (.DBT) when it has memo fields, and an index (.NDX) on each\n"
    "field named by --index (FIELD.NDX beside the table unless a file is given).\n"
    "\n"
    "  --index FIELD[=FILE.NDX]  an index on FIELD, its keys as stored; may be\n"
    "                    given several times\n"
    "  --index-any-case FIELD[=FILE.NDX]  an index on the character field FIELD\n"
    "                    whose keys are upper-cased (key UPPER(FIELD)): the door\n"
    "                    finds a key typed in any case there\n"
    "  --door DIR        put the table, its memo file and indexes into DIR with\n"
    "                    every file of a door around them (TARNWELL.DEF, a local\n"
    "                    DORINFO1.DEF, the definition file, title, menu, search\n"
    "                    screens and layouts), and TARNWELL.SUM, the record of\n"
    "                    them: run again, the files you have not changed since\n"
    "                    follow the table; those you changed are kept and named;\n"
    "                    its indexes on character fields are written in any case\n"
    "  --keywords FIELD  with --door: FIELD is the keyword field\n"
    "  --field NAME:TYPE[:WIDTH[:DECIMALS]]  the field of the column NAME (as\n"
    "                    written or as its field name); without a width, the\n"
    "                    width comes from the data\n"
    "  --separator=C     the CSV's separator (tab: --separator=tab)\n"
    "  --dates=iso|us|eu how the CSV writes dates\n"
    "  --comments        skip lines beginning with # among the rows too (as for\n"
    "                    a .tab file)\n"
    "  --strict          refuse characters code page 437 lacks\n"
    "  --unmappable=C    write C for each character with no code page 437 form\n"
    "                    and no near one, instead of refusing it\n"
    "  --encoding=NAME   the encoding of the CSV or of a table's text (an iconv\n"
    "                    name: CP850, ISO-8859-15, UTF-16, ...)\n"
    "  --codepage=NAME   the older name of --encoding\n"
    "  --threads=N       read and write with at most N threads (default: one\n"
    "                    for each processor); the files are the same\n"
    "\n"
    "A CSV file is read as UTF-8; as UTF-16 when it begins with UTF-16's byte\n"
    "order mark (a spreadsheet's \"Unicode text\"); else, when it is not valid\n"
    "UTF-8, as Windows-1252, said in one line. A file valid in neither is\n"
    "refused with its first line that is not UTF-8: name its encoding then.\n"
    "\n"
    "The separator is the comma, semicolon or tab that stands most often on the\n"
    "first line outside quotes (a tie goes to comma, then semicolon); .tsv and\n"
    ".tab mean tab. In a semicolon file a decimal comma (12,5) is a number.\n"
    "\n"
    "Lines beginning with # before the first line are comments; when the last\n"
    "of them names as many columns as the widest row has (#codes, TZ, ...), it\n"
    "names the columns. Such lines among the rows are skipped in a .tab file or\n"
    "with --comments; the summary counts the lines skipped.\n"
    "\n"
    "The first line names the columns. Written NAME:TYPE[:WIDTH[:DECIMALS]], it\n"
    "states each field:\n"
    "  NAME:C:25    text of up to 25 characters\n"
    "  SCORE:N:6:1  number of 6 places, the point and 1 decimal among them\n"
    "               (-123.4 fits; the width counts the sign, digits, point)\n"
    "  BORN:D       date, written YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, and with\n"
    "               --dates=us also MM/DD/YYYY, with --dates=eu DD.MM.YYYY or\n"
    "               DD/MM/YYYY\n"
    "  FLAG:L       logical: T, F, Y, N, ? (or true, false, yes, no)\n"
    "  NOTES:M      memo text of any length\n"
    "Plain names (any line that is not all NAME:TYPE) leave each field to the\n"
    "data: D when every value is a date of the forms above, or every value one\n"
    "of DD.MM.YYYY, or of DD/MM/YYYY or MM/DD/YYYY as a part above 12 tells (a\n"
    "column that reads both ways stays text, and the summary names the --dates\n"
    "that decides); N when every value is a plain number of up to 19 places\n"
    "(007 and 1e5 stay text), or every value one with the thousands separators\n"
    "of the decimal mark (1.234,50 in a semicolon file, else 1,234.50, which\n"
    "--field NAME:N takes too); L when every value is T, F, Y, N, true or\n"
    "false, M when a value is longer than 254 characters or spans lines, else\n"
    "C as wide as the longest. Field names are the column names upper-cased,\n"
    "letters, digits and _, cut to 10 and made unique; the summary prints the\n"
    "fields chosen, and names each guess that needed a date form or thousands\n"
    "separators.\n"
    "\n"
    "Empty values give blank fields. Text is converted to code page 437; a\n"
    "character it lacks gets its nearest form (\" for a curly quote, o for o\n"
    "with a stroke, EUR for the euro sign), counted in one warning; --strict\n"
    "refuses it instead, as one with no near form is refused unless\n"
    "--unmappable is given. A value that does not fit is refused with its line\n"
    "and column: every such value is named (the first 50, then a count), and\n"
    "nothing is written. A row holds at most 128 values and 16 MB.\n"
    "\n"
    "An input whose name ends in .DBF (any case) is a table written by dBASE III\n"
    "or IV, FoxPro, Visual FoxPro, Clipper or LibreOffice, read with its memo\n"
    "file (.DBT or .FPT) and written out as a dBASE III table: also the way to\n"
    "rebuild the indexes of a table edited in another program. Fields dBASE III\n"
    "lacks get the nearest type, or are left out (pictures, blobs) with a note;\n"
    "records marked deleted are left out. Its text is read in the code page its\n"
    "header names (when it names none: UTF-8 if the text is UTF-8, else code\n"
    "page 437), or the one --encoding names (an iconv name such as CP850).\n";

// Bounds the fault lines printed, not the faults counted: addRows goes on counting past it, so
// that reportFaults can give the full sum.
constexpr uint64_t kFaultsShown = 50;
// The longest key an index holds: a wider character field gets no index.
constexpr int kLongestIndexKey = 100;

// The line of rows read and rows per second on a terminal, shown once the
// run has taken a second and rewritten in place.
class Progress {
public:
    // The clock starts here, so an instance has to be made just before the rows begin for its rate
    // to mean anything.
    Progress(std::ostream& err, bool enabled)
        : err_(err), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

    void row(uint64_t rows) {
        // The clock is read only at multiples of 1024 rows, which keeps the cost of a call to a
        // test of a few bits for the rows between.
        if (!enabled_ || (rows & 1023) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        // Two waits: nothing shows in the first second, so a short run prints no progress, and
        // after that the line is renewed at most five times a second.
        if (now - start_ < std::chrono::seconds(1) || now - shownAt_ < std::chrono::milliseconds(200)) {
            return;
        }
        shownAt_ = now;
        show(rows, now);
    }
    // Takes the line away before another message.
    void clear() {
        // shown_ is set by show alone, which an object that is not enabled never reaches, so
        // redirected output gets no control codes from here or from done.
        if (!shown_) return;
        err_ << "\r\033[K";
        shown_ = false;
    }
    // The last count stays on its line.
    void done(uint64_t rows) {
        // A run too short to have shown a line gets no last count and no stray line end either.
        if (!shown_) return;
        show(rows, std::chrono::steady_clock::now());
        err_ << "\n";
        shown_ = false;
    }

private:
    void show(uint64_t rows, std::chrono::steady_clock::time_point now) {
        // The rate is the mean since the start, not since the last showing: 8192 rows after 2
        // seconds give 4096 rows/s. A time of zero is taken as one second to keep the division
        // defined.
        const double seconds = std::chrono::duration<double>(now - start_).count();
        // The carriage return goes back over the former line and \033[K wipes what is left of a
        // longer one. There is no line end, so the flush is what brings it to the terminal.
        err_ << "\r" << rows << " rows read, " << uint64_t(rows / (seconds > 0 ? seconds : 1))
             << " rows/s\033[K" << std::flush;
        shown_ = true;
    }

    std::ostream& err_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    // Starts at the clock's zero, not at start_, so that the 200 ms wait does not hold back the
    // first showing.
    std::chrono::steady_clock::time_point shownAt_{};
};

// Hands the records of an opened ForeignTable to the row pipeline in batches. It keeps a
// reference, so the table has to outlive it and stay where it is in memory.
class TableSource : public RowSource {
public:
    explicit TableSource(ForeignTable& table) : table_(table) {}
    // Adds records until `rows` of them are in, the batch's text reaches `bytes`, or the table
    // ends. False means that nothing was added, which stands for the end, so the caller must pass
    // a batch whose textBytes is still below `bytes` and a `rows` above 0.
    bool read(RowBatch& batch, size_t rows, size_t bytes, std::string& error) override {
        error.clear();
        size_t added = 0;
        // The size is tested before a record is read, not after, so the last record may carry the
        // batch past `bytes`; a single record larger than the limit still gets through.
        while (added < rows && batch.textBytes < bytes) {
            uint64_t record = 0;
            std::string fault;
            // `record` and `fault` are made afresh on each turn, so a fault of one record cannot
            // cling to the next.
            if (table_.next(values_, record, fault) == ForeignTable::Next::End) break;
            RowBatch::Row& row = batch.addRow();
            row.place = record;
            row.fault = fault;
            ++added;
            // A record with a fault still takes a row, with its place and the fault but no values,
            // so that it can be counted and named in its turn.
            if (!fault.empty()) continue;
            for (std::string& value : values_) {
                // The size is added before the move below, since a moved-from string no longer has
                // a length to rely on.
                batch.textBytes += value.size();
                row.values.push_back(batch.make(std::move(value)));
            }
        }
        return added > 0;
    }
    // addRows puts this word before the row's place, so a fault in record 12 is told as "record
    // 12: ...".
    const char* placeName() const override { return "record"; }

private:
    ForeignTable& table_;
    // Kept between calls as the buffer for next(); its strings are moved out into the batch, so it
    // holds nothing of use once a record is done.
    std::vector<std::string> values_;
};

// What the command line asks for.
struct MakeDbRequest {
    // Filled in stages: options and indexes by readArguments, the table's path by runMakeDb, the
    // fields when the input is opened, and with --door the final paths by placeInDoor.
    DatabaseSpec plan;
    std::string encoding;  // --encoding (or --codepage): empty, found from the input
    // The arguments that are not options, in the order given; once readArguments returns -1 there
    // are exactly two, the input and then the table to write.
    std::vector<std::string> files;
    // Kept as written, in order; openCsvInput passes them on to the CSV reader, which has the
    // columns to match them with.
    std::vector<std::string> fieldSettings;
    char separator = 0;  // 0: guessed
    std::string doorFolder;
    std::string keywordField;
    char unmappable = 0;  // 0: such characters are refused
    bool commentsAmongRows = false;  // --comments
    unsigned threads = 0;            // --threads; 0: one per processor
};

// The file name of `path` without its folders.
std::string baseName(const std::string& path) {
    // "out/PEOPLE.DBF" gives "PEOPLE.DBF"; a path that ends in a slash gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part of `path`, in a form that can be opened: "PEOPLE.DBF" gives ".", "/PEOPLE.DBF"
// gives "/" and "out/PEOPLE.DBF" gives "out".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A wrong command line: one line that says what is wrong, one that says
// where to read more.
int usageError(const std::string& message, std::ostream& err) {
    err << "tarnwell-makedb: " << message
        << "\nTry 'tarnwell-makedb --help' for more information.\n";
    return 2;
}

// Reads the arguments into `request`. Returns -1 to go on, else the exit
// code (help, version, a wrong command line).
int readArguments(const std::vector<std::string>& arguments, MakeDbRequest& request,
                  std::ostream& out, std::ostream& err) {
    // Arguments are taken from left to right and the first wrong one ends the reading, as do
    // --help and --version, so what stands after them is not looked at.
    DatabaseSpec& plan = request.plan;
    const auto wrong = [&](const std::string& message) { return usageError(message, err); };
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
        bool valueMissing = false;
        // Tries one option in both spellings and, when the value is the next argument, moves `i`
        // past it. `argument` stays bound to the option itself, so messages can still name it. The
        // next argument is taken whatever it looks like: in "--door --help" the folder is
        // "--help".
        const auto option = [&](const std::string& name, std::string& value) {
            if (argument == name) {
                // An option at the very end leaves this flag set while the lambda returns false.
                // The remaining tests then fail on the name, and the valueMissing branch below
                // them tells the fault.
                valueMissing = i + 1 == arguments.size();
                if (!valueMissing) value = arguments[++i];
                return !valueMissing;
            }
            // The "=" is part of what is compared, so "--index" does not match
            // "--index-any-case=NAME". For "--dates=us" the value starts at 7 + 1 = 8, giving
            // "us".
            if (argument.rfind(name + "=", 0) == 0) {
                value = argument.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        std::string index, dates, field, separator, unmappable, threads;
        if (argument == "--strict") {
            // runMakeDb sets this to true before the arguments are read, so near forms are used
            // unless --strict turns them off.
            plan.options.transliterate = false;
        } else if (argument == "--comments") {
            request.commentsAmongRows = true;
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
        } else if (option("--encoding", request.encoding) ||
                   option("--codepage", request.encoding)) {
            // An empty name has to be refused here because an empty `encoding` means that none was
            // given. The message cuts the argument at "=", so it names whichever of the two
            // spellings was used.
            if (request.encoding.empty()) {
                return wrong(argument.substr(0, argument.find('=')) +
                             " needs an encoding, such as CP850");
            }
        } else if (const bool anyCase = option("--index-any-case", index);
                   anyCase || option("--index", index)) {
            // The first "=" parts the field from the file: "NAME=BYNAME.NDX" gives NAME and
            // BYNAME.NDX, and any later "=" belongs to the file name. Without one, substr takes
            // the whole text as the field and the path stays empty.
            const size_t equals = index.find('=');
            IndexSpec entry{index.substr(0, equals),
                            equals == std::string::npos ? "" : index.substr(equals + 1), anyCase};
            if (entry.field.empty()) {
                return wrong(std::string(anyCase ? "--index-any-case" : "--index") +
                             " needs a field name");
            }
            plan.indexes.push_back(entry);
        } else if (option("--field", field)) {
            request.fieldSettings.push_back(field);
        } else if (option("--separator", separator)) {
            // Besides the word, the two characters \t are taken, as a shell passes them on when
            // they are quoted.
            if (separator == "tab" || separator == "\\t") separator = "\t";
            // A quote or a line end cannot serve, since those already mark quoted values and the
            // ends of rows.
            if (separator.size() != 1 || separator[0] == '"' || separator[0] == '\r' ||
                separator[0] == '\n') {
                return wrong("--separator takes one character (such as ; or tab), not \"" +
                             separator + "\"");
            }
            request.separator = separator[0];
        } else if (option("--unmappable", unmappable)) {
            // Where char is signed, a byte above 127 is negative and fails the first bound; where
            // it is unsigned, it fails the second. A character of several UTF-8 bytes is stopped
            // by the length.
            if (unmappable.size() != 1 || unmappable[0] < 32 || unmappable[0] > 126) {
                return wrong("--unmappable takes one plain ASCII character, such as ?, not \"" +
                             unmappable + "\"");
            }
            request.unmappable = unmappable[0];
        } else if (option("--threads", threads)) {
            // The tests stand in this order so that stoi sees one to three digits and cannot
            // throw. What passes is 1 to 999; "0" and "000" are refused, as 0 inside the request
            // means one thread per processor.
            if (threads.empty() || threads.size() > 3 ||
                threads.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(threads) < 1) {
                return wrong("--threads takes a number of threads from 1 up, not \"" + threads +
                             "\"");
            }
            request.threads = unsigned(std::stoi(threads));
        } else if (option("--door", request.doorFolder)) {
            if (request.doorFolder.empty()) return wrong("--door needs a folder");
        } else if (option("--keywords", request.keywordField)) {
            if (request.keywordField.empty()) return wrong("--keywords needs a field name");
        } else if (valueMissing) {
            return wrong(argument + " needs a value");
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" does not come here: it is one character long and is taken as a file name.
            return wrong("unknown option " + argument);
        } else {
            request.files.push_back(argument);
        }
    }
    // Tested after the loop, which did nothing in this case, and before the count of files, so
    // that a bare call gets the whole help instead of a two-line error.
    if (arguments.empty()) {
        err << kUsage;
        return 2;
    }
    if (request.files.size() != 2) {
        return wrong(request.files.size() < 2
                         ? "give the input file and the table to write"
                         : "one input file and one table to write, not " +
                               std::to_string(request.files.size()) + " files");
    }
    // Checked after the loop because --door may come after --keywords.
    if (!request.keywordField.empty() && request.doorFolder.empty()) {
        return wrong("--keywords is for --door");
    }
    return -1;
}

// With --door: the table and indexes go into the door's folder, under their
// names without folders, and the first character field gets an index when
// none is asked for. Callers type keys in any case, so an index on a
// character field is written in any case.
bool placeInDoor(MakeDbRequest& request, bool& missing, std::string& error) {
    // Needs plan.fields, so the input must be open. It rewrites the plan's paths but makes no
    // folder: `missing` tells the caller to do that once all checks here have passed.
    DatabaseSpec& plan = request.plan;
    const std::string& folder = request.doorFolder;
    struct stat info;
    missing = ::stat(folder.c_str(), &info) != 0;
    // Only a folder that does not exist is one to be made; any other failure, such as a parent
    // that may not be searched, is refused. errno is read before another call can change it.
    if (missing && errno != ENOENT) {
        error = "cannot make the door's folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!missing && !S_ISDIR(info.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    // back() needs a folder name that is not empty, which readArguments has made sure of.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    // With --door games, the table "out/PEOPLE.DBF" becomes "games/PEOPLE.DBF".
    plan.tablePath = prefix + baseName(plan.tablePath);
    // Every search of the menu goes through an index: with none asked for,
    // the first character field gets one, else the first number or date.
    for (const char* types : {"C", "ND"}) {
        for (const FieldSpec& field : plan.fields) {
            // Stops both passes once there is an index, whether asked for or just added. With the
            // fields SCORE (N) and NAME (C, 25 wide), the first pass skips SCORE and takes NAME,
            // and the second adds nothing.
            if (!plan.indexes.empty()) break;
            if (std::string(types).find(field.type) != std::string::npos &&
                (field.type != 'C' || field.width <= kLongestIndexKey)) {
                // The empty path is filled in by the loop over the indexes below, as for an index
                // asked for without a file.
                plan.indexes.push_back({field.name, ""});
            }
        }
    }
    if (plan.indexes.empty()) {
        error = "the table has no field a search can look up (a character field of at most " +
                std::to_string(kLongestIndexKey) + " characters, a number or a date)";
        return false;
    }
    for (IndexSpec& index : plan.indexes) {
        // An index on "name" without a file goes to "NAME.NDX" in the folder; one given as
        // "idx/BYNAME.NDX" keeps just "BYNAME.NDX".
        index.path = prefix + (index.path.empty() ? upperCase(index.field) + ".NDX"
                                                  : baseName(index.path));
        const auto field = std::find_if(
            plan.fields.begin(), plan.fields.end(),
            [&](const FieldSpec& f) { return upperCase(f.name) == upperCase(index.field); });
        // Names are compared upper-cased, since the user may type them in either case. The flag is
        // only ever raised here, so one set by --index-any-case stays, and an index whose name
        // matches no field passes on unchanged.
        if (field != plan.fields.end() && field->type == 'C') index.anyCase = true;
    }
    if (!request.keywordField.empty()) {
        const std::string name = upperCase(request.keywordField);
        const auto field = std::find_if(plan.fields.begin(), plan.fields.end(),
                                        [&](const FieldSpec& f) { return upperCase(f.name) == name; });
        // doorTableOf relies on this check: there a name that is not found would quietly become
        // field number 0.
        if (field == plan.fields.end()) {
            error = "--keywords " + request.keywordField + ": the table has no such field";
            return false;
        }
        if (field->type != 'C') {
            error = "--keywords " + request.keywordField +
                    ": the keyword field must be a character field, not " +
                    std::string(1, field->type);
            return false;
        }
    }
    return true;
}

// A folder the run made for the door, taken away again (when it is still
// empty) unless the run keeps it: a refused run leaves nothing behind.
class MadeFolder {
public:
    MadeFolder() = default;
    // Not copyable, since two objects with the same path would both try to remove the folder.
    MadeFolder(const MadeFolder&) = delete;
    MadeFolder& operator=(const MadeFolder&) = delete;
    ~MadeFolder() {
        // rmdir takes away only an empty folder, so files left in it stay, and the folder with
        // them; the failure is ignored.
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    bool make(const std::string& path, std::string& error) {
        // Makes one level only: when the parent folder is missing too, this fails and the run is
        // refused.
        if (::mkdir(path.c_str(), 0755) != 0) {
            error = "cannot make the door's folder " + path + ": " + std::strerror(errno);
            return false;
        }
        // Set only once mkdir has succeeded, so the destructor never touches a folder that was
        // there before the run.
        path_ = path;
        return true;
    }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// The command that starts the door, as this program was started: by its
// name alone when it was found on the path, else by the full path of the
// door beside it (a tried door is started from its own folder), when it is
// there.
std::string doorCommandBeside(const std::string& programName) {
    const size_t slash = programName.find_last_of('/');
    if (slash == std::string::npos) return "tarnwell";
    // The slash is kept in the part resolved, so a program in the root folder gives "/" and not an
    // empty path. With a null second argument realpath allocates the result, which is why it is
    // freed below.
    char* folder = ::realpath(programName.substr(0, slash + 1).c_str(), nullptr);
    if (folder == nullptr) return "tarnwell";
    // A second character of NUL means the folder is "/" itself, which needs no further slash.
    // "/usr/bin/tarnwell-makedb" gives "/usr/bin/tarnwell".
    const std::string door = std::string(folder) + (folder[1] == '\0' ? "" : "/") + "tarnwell";
    std::free(folder);
    return ::access(door.c_str(), X_OK) == 0 ? shellWord(door) : "tarnwell";
}

// The table the door is made around, as the build wrote it.
DoorTable doorTableOf(const MakeDbRequest& request, uint64_t records) {
    const DatabaseSpec& plan = request.plan;
    DoorTable table;
    table.folder = request.doorFolder;
    while (table.folder.size() > 1 && table.folder.back() == '/') table.folder.pop_back();
    table.tableFile = baseName(plan.tablePath);
    table.fields = plan.fields;
    // Upper-cased before the numbers are looked up, because numberOf upper-cases only the name it
    // is given.
    for (FieldSpec& field : table.fields) field.name = upperCase(field.name);
    // Fields are numbered from 1 in table order, and 0 means no such field: with NAME and SCORE,
    // "score" gives 2.
    const auto numberOf = [&](const std::string& name) {
        for (size_t k = 0; k < table.fields.size(); ++k) {
            if (table.fields[k].name == upperCase(name)) return int(k + 1);
        }
        return 0;
    };
    for (const IndexSpec& index : plan.indexes) {
        table.indexes.push_back({numberOf(index.field), baseName(index.path), index.anyCase});
    }
    if (!request.keywordField.empty()) table.keywordField = numberOf(request.keywordField);
    table.records = records;
    return table;
}

// One run of tarnwell-makedb: the request, the input it reads rows from and
// what it says on the way.
struct MakeDbRun {
    MakeDbRequest request;
    std::string inputName;
    std::string prefix;  // "tarnwell-makedb: INPUT: ", before each line about the input
    bool fromTable = false;
    PosixFileSystem fileSystem;
    // Stands after fileSystem and before tableRows. Members are destroyed in reverse order, so the
    // source goes before the table it refers to, and the table before the file system it was
    // opened with.
    ForeignTable table;
    std::unique_ptr<RowSource> tableRows;
    CsvFile csv;

    // For a table this follows tableRows, which is null until openTableInput has succeeded.
    RowSource& rows() { return fromTable ? *tableRows : static_cast<RowSource&>(csv); }
};

// What the rows gave: how many, the faults found and the characters replaced
// by --unmappable.
struct RowCounts {
    uint64_t rows = 0;
    uint64_t faults = 0;
    // Rows not taken, plus one for a fault of the input itself; it differs from `faults` when a
    // row has several.
    uint64_t faultyRows = 0;
    uint64_t unmapped = 0;
};

bool refuseFolder(const MakeDbRun& run, std::ostream& err) {
    struct stat inputInfo;
    // A path that stat cannot reach is no folder as far as this goes; opening the input tells what
    // is wrong with it.
    if (::stat(run.inputName.c_str(), &inputInfo) != 0 || !S_ISDIR(inputInfo.st_mode)) {
        return false;
    }
    err << "tarnwell-makedb: " << run.inputName << " is a folder, not "
        << (run.fromTable ? "a table" : "a CSV file") << "\n";
    return true;
}

// A table of another writer: its fields become the plan's.
bool openTableInput(MakeDbRun& run, std::ostream& err) {
    DatabaseSpec& plan = run.request.plan;
    std::string error;
    if (!run.table.open(run.fileSystem, run.inputName, run.request.encoding, error)) {
        err << run.prefix << error << "\n";
        return false;
    }
    // The plan takes its fields from the table as opened, so this has to come before placeInDoor
    // and the builder's begin.
    plan.fields = run.table.fields();
    for (const std::string& note : run.table.notes()) err << run.prefix << note << "\n";
    run.tableRows = std::make_unique<TableSource>(run.table);
    return true;
}

// A CSV file: the header, the guess, then the rows from the top again.
bool openCsvInput(MakeDbRun& run, std::ostream& err) {
    const MakeDbRequest& request = run.request;
    CsvSettings settings;
    settings.encoding = request.encoding;
    settings.separator = request.separator;
    settings.commentsAmongRows = request.commentsAmongRows;
    settings.options = request.plan.options;
    settings.fieldSettings = request.fieldSettings;
    // Spool files are to go where the output goes. With --door that folder may not exist yet at
    // this point, since runMakeDb makes it after the input is open.
    settings.spoolFolder =
        request.doorFolder.empty() ? folderOf(request.plan.tablePath) : request.doorFolder;
    if (!run.csv.open(run.inputName, settings, run.prefix, err)) return false;
    run.request.plan.fields = run.csv.fields();
    return true;
}

// Every row into the builder; each fault found is told (up to kFaultsShown),
// and a fault of the input itself ends the rows as one more.
RowCounts addRows(MakeDbRun& run, DatabaseBuilder& builder, std::ostream& err) {
    const DatabaseSpec& plan = run.request.plan;
    // Progress needs `err` to be the process's own standard error and that to be a terminal; a
    // caller with another stream, or a redirected one, gets plain messages alone.
    Progress progress(err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1);
    RowCounts counts;
    RowSource& input = run.rows();
    RowPipelineSettings settings;
    settings.threads = buildThreads(run.request.threads);
    settings.unmappable = run.request.unmappable;
    settings.fields = plan.fields;
    settings.options = plan.options;
    const std::string place = std::string(input.placeName()) + " ";
    std::string error;
    // The callback changes `counts` and `progress` without a lock, so it counts on being called
    // for one batch at a time.
    runRows(
        input, builder, settings,
        [&](RowBatch& batch) {
            counts.unmapped += batch.unmapped;
            for (size_t k = 0; k < batch.count; ++k) {
                const RowBatch::Row& row = batch.rows[k];
                ++counts.rows;
                progress.row(counts.rows);
                // A row that was taken has nothing to tell; the rest counts as a faulty row once,
                // however many faults it holds.
                if (row.taken) continue;
                ++counts.faultyRows;
                for (const std::string& text : row.faults) {
                    // Counts first and then decides on printing, so faults beyond the limit still
                    // enter the sum.
                    if (++counts.faults > kFaultsShown) continue;
                    progress.clear();
                    // A fault tied to a column reads on from its place, "record 12, column 3 ...",
                    // while others follow a colon, "record 12: ...".
                    const bool column = text.rfind("column ", 0) == 0;
                    err << run.prefix << place << row.place << (column ? ", " : ": ") << text
                        << "\n";
                }
            }
        },
        error);
    progress.done(counts.rows);
    if (!error.empty()) {
        err << run.prefix << error << "\n";
        // Counting the failure as a fault makes reportFaults refuse the run, so a table cut short
        // by a read error is not finished as if it were whole.
        ++counts.faults;
        ++counts.faultyRows;
    }
    return counts;
}

// True when there were faults: they are summed up and nothing is written.
bool reportFaults(const MakeDbRun& run, const RowCounts& counts, std::ostream& err) {
    if (counts.faults == 0) return false;
    // With 53 faults there are 50 lines, then "and 3 more faults", then the line with the full
    // count.
    if (counts.faults > kFaultsShown) {
        err << run.prefix << "and " << counts.faults - kFaultsShown << " more faults\n";
    }
    err << run.prefix << countOf(counts.faults, "fault", "faults");
    // The rows are named only when their number differs from that of the faults; with one fault to
    // a row it would say the same twice.
    if (counts.faultyRows != counts.faults) {
        err << " in " << countOf(counts.faultyRows, "row", "rows");
    }
    err << ", nothing written\n";
    return true;
}

// What was changed on the way: characters replaced, records left out.
void reportChanges(MakeDbRun& run, const DatabaseBuilder& builder, const RowCounts& counts,
                   std::ostream& err) {
    if (!run.fromTable) run.csv.reportComments(err);
    // These got a near form; the next count is of characters that had none and became the
    // --unmappable character. The two are kept apart because different options govern them.
    if (const uint64_t replaced = builder.replacedCharacters(); replaced > 0) {
        err << "tarnwell-makedb: warning: " << countOf(replaced, "character", "characters")
            << " had no code page 437 form and " << (replaced == 1 ? "was" : "were")
            << " replaced by the nearest (--strict refuses them)\n";
    }
    if (counts.unmapped > 0) {
        err << "tarnwell-makedb: warning: " << countOf(counts.unmapped, "character", "characters")
            << " had no code page 437 form nor a near one and "
            << (counts.unmapped == 1 ? "was" : "were") << " replaced by \""
            << run.request.unmappable << "\"\n";
    }
    if (run.fromTable && run.table.deletedRecords() > 0) {
        err << run.prefix << run.table.deletedRecords()
            << (run.table.deletedRecords() == 1 ? " record marked deleted was"
                                                : " records marked deleted were")
            << " left out\n";
    }
}

void reportWritten(MakeDbRun& run, const DatabaseBuilder& builder, std::ostream& out) {
    const DatabaseSpec& plan = run.request.plan;
    // Results go to `out` and warnings to `err`, so a script can read the one without the other.
    out << "wrote " << plan.tablePath << ": " << countOf(builder.rowCount(), "record", "records")
        << ", " << countOf(plan.fields.size(), "field", "fields") << ", "
        << countOf(plan.indexes.size(), "index", "indexes") << "\n";
    // Empty for a table, whose fields come from its own header, and then the line is left out.
    if (const std::string chosen = run.fromTable ? std::string() : run.csv.chosenFields();
        !chosen.empty()) {
        out << "fields: " << chosen << "\n";
    }
}

}  // namespace

int runMakeDb(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
              const std::string& programName) {
#ifdef M_MMAP_THRESHOLD
    // Buffers of 4 MB and more (the sort's, those of long rows) go back to
    // the system once done with: by default the C library raises the bound
    // to the largest buffer freed, and then keeps such buffers in the heap
    // of each thread that had one.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    MakeDbRun run;
    MakeDbRequest& request = run.request;
    // Has to precede readArguments, or it would undo --strict.
    request.plan.options.transliterate = true;
    if (const int code = readArguments(arguments, request, out, err); code >= 0) return code;
    run.inputName = request.files[0];
    run.prefix = "tarnwell-makedb: " + run.inputName + ": ";
    run.fromTable = isTableFileName(run.inputName);
    request.plan.tablePath = request.files[1];

    // Asked before the input is opened, so that a folder gets a message of its own and not
    // whatever a reader would make of it.
    if (refuseFolder(run, err)) return 1;
    if (!(run.fromTable ? openTableInput(run, err) : openCsvInput(run, err))) return 1;
    std::string error;
    // Declared before `builder`, so it is destroyed after it: files the builder may still remove
    // on its way out are gone by the time rmdir tries the folder.
    MadeFolder madeFolder;
    bool folderMissing = false;
    // The order of the tests counts: placeInDoor sets folderMissing, and the folder is made only
    // when its checks have passed.
    if (!request.doorFolder.empty() &&
        (!placeInDoor(request, folderMissing, error) ||
         (folderMissing && !madeFolder.make(request.doorFolder, error)))) {
        err << "tarnwell-makedb: " << error << "\n";
        return 1;
    }
    // Passed on as given, 0 included; addRows works out its own number of threads from the same
    // setting.
    request.plan.threads = request.threads;
    DatabaseBuilder builder;
    if (!builder.begin(request.plan, error)) {
        err << run.prefix << error << "\n";
        return 1;
    }
    for (const std::string& note : builder.notes()) err << "tarnwell-makedb: " << note << "\n";
    const RowCounts counts = addRows(run, builder, err);
    // Returning before finish is what keeps a table with faults from being completed; a folder
    // made for this run is then removed if it is empty.
    if (reportFaults(run, counts, err)) return 1;
    if (!builder.finish(error)) {
        err << run.prefix << error << "\n";
        return 1;
    }
    // From here the table is complete, so the folder stays even when writing the door's files
    // fails below; that failure gives exit code 1 with the table in place.
    madeFolder.keep();
    reportChanges(run, builder, counts, err);
    reportWritten(run, builder, out);
    if (!request.doorFolder.empty()) {
        return writeDoorFiles(doorTableOf(request, builder.rowCount()),
                              doorCommandBeside(programName), out, err)
                   ? 0
                   : 1;
    }
    return 0;
}

}  // namespace tarnwell
