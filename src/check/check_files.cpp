// What the checks say about a file they cannot read or open, and about a
// quoted text that runs past its line.
#include "check/check_files.h"

#include <memory>
#include <vector>

#include "dbase/dbase_status.h"

namespace tarnwell {

// Turns failures to read or open a file into the ends of sentences, and reports quoted texts that
// run past their line. readText puts a read error through errorSentence and files the result as a
// problem, while notFoundSentence and openFailureSentence work from an open status and hand the
// sentence back for the caller to report. Both functions that look for quotes split the content
// with linesOf, so their line numbers agree, and checkQuote combines one of them with lineEndsIn
// to word its warning. No state is kept between calls. An error fragment has no subject, because
// the file's name goes before it.
std::string errorSentence(const RunTimeError& error) {
    switch (error.code()) {
        case ErrorCode::FileNotFound:
            return "cannot be found";
        case ErrorCode::PathNotFound:
            return "cannot be found: a directory on its path is missing";
        case ErrorCode::PermissionDenied:
            return "cannot be read: permission denied";
        case ErrorCode::PathFileAccessError:
            return "cannot be read: it is a directory";
        case ErrorCode::InputPastEndOfFile:
            return "ends too early";
        default:
            return "cannot be read (error " + std::to_string(static_cast<int>(error.code())) + ")";
    }
}

size_t lineEndsIn(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR directly before an LF is passed over and the LF counted in its place, so A CR LF B
        // CR C holds 2 line ends.
        const bool crBeforeLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || (text[i] == '\r' && !crBeforeLf)) ++count;
    }
    return count;
}

namespace {

// The text up to the first Ctrl-Z, split into lines as TextReader splits them.
std::vector<std::string> linesOf(const std::string& content) {
    // Without a Ctrl-Z, find gives npos and substr takes the whole content.
    const std::string text = content.substr(0, content.find('\x1a'));
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop goes one step past the last character so that the text after the last line end is
    // stored too: A LF B gives 2 lines, A LF gives A and an empty line, and empty content gives
    // one empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair. Otherwise each pair would add an empty line and push
        // the later line numbers out of step with the file.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

}  // namespace

bool quoteRunsToEnd(const std::string& content, size_t line) {
    const std::vector<std::string> lines = linesOf(content);
    size_t quotes = 0;
    for (size_t i = line; i >= 1 && i <= lines.size(); ++i) {
        for (const char c : lines[i - 1]) quotes += c == '"' ? 1 : 0;
    }
    // No quote means that no text was opened, and two or more mean that the first one has a
    // partner further on.
    return quotes == 1;
}

size_t lineWithUnclosedQuote(const std::string& content) {
    const std::vector<std::string> lines = linesOf(content);
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t quotes = 0;
        for (const char c : lines[i]) quotes += c == '"' ? 1 : 0;
        if (quotes % 2 == 1) return i + 1;
    }
    return 0;
}

bool checkQuote(Findings& findings, const std::string& name, const std::string& content,
                size_t line, const std::string& text, bool last, const std::string& what) {
    const size_t spanned = lineEndsIn(text);
    // A text without a line end is normally closed on its own line. The file's last item can still
    // lack its closing quote when the file stops on that same line, so it gets the second test.
    if (spanned == 0 && !(last && quoteRunsToEnd(content, line))) return true;
    const size_t firstLineEnd = text.find_first_of("\r\n");
    // Blanks and line ends alone do not count as swallowed, so an open quote followed by nothing
    // but empty lines brings no remark about lost items.
    const bool swallows = firstLineEnd != std::string::npos &&
                          text.find_first_not_of(" \t\r\n", firstLineEnd) != std::string::npos;
    std::string consequence;
    if (spanned == 0 || quoteRunsToEnd(content, line)) {
        consequence = "the door takes the rest of the file, line ends included, as this text";
        if (swallows) consequence += ", so " + what + " after it show up inside it";
    } else {
        const size_t closing = line + spanned;
        consequence = "the door takes everything up to the next double quote, on line " +
                      std::to_string(closing) + ", as one text, so " +
                      (spanned == 1 ? "the start of line " + std::to_string(closing) + " shows"
                                    : "lines " + std::to_string(line + 1) + " to " +
                                          std::to_string(closing) + " show") +
                      " up inside it and what follows is misread";
    }
    findings.warning(name, line,
                     "The double quote that opens this text is not closed on its line: " +
                         consequence + ". Close the quote on line " + std::to_string(line) + ".");
    return false;
}

std::optional<std::string> readText(const CheckContext& context, Findings& findings,
                                    const std::string& name, const std::string& nameFrom,
                                    size_t lineFrom, const std::string& role) {
    try {
        return context.files.readFile(name);
    } catch (const RunTimeError& error) {
        std::string sentence = errorSentence(error);
        // The folder is looked up only for the two not-found errors and only when the option is
        // set. An empty name means there is nothing to add to the sentence.
        const std::string folder =
            context.options.unlistableFolder && (error.code() == ErrorCode::FileNotFound ||
                                                 error.code() == ErrorCode::PathNotFound)
                ? context.options.unlistableFolder(name)
                : std::string();
        if (!folder.empty()) {
            sentence += ": the folder " + folder +
                        " cannot be listed (its permissions let a program in but not read its "
                        "names, as mode 711 does), so the door cannot look for the name in "
                        "another case";
        }
        findings.problem(
            nameFrom, lineFrom,
            "the " + role + " " + name + " " + sentence +
                "; a caller meets \"Unable to find/open\" and goes back to the board.");
        // The problem is already in the findings here, so a caller that gets nothing back need not
        // report the file again.
        return std::nullopt;
    }
}

std::string notFoundSentence(const CheckContext& context, int status, const std::string& opened,
                             const std::string& written) {
    // Any other status, or an option that is not set, gets the plain sentence. The option is
    // tested here because it is called just below.
    if ((status != dos_error::kFileNotFound && status != dos_error::kPathNotFound) ||
        !context.options.unlistableFolder) {
        return openFailureSentence(status);
    }
    const std::string folder = context.options.unlistableFolder(opened);
    if (folder.empty()) return openFailureSentence(status);
    std::string sentence = "cannot be found: the folder " + folder +
                           " cannot be listed (its permissions let a program in but not read "
                           "its names, as mode 711 does), so the door cannot look for " +
                           opened + " in another case";
    std::unique_ptr<RandomAccessFile> file;
    // The name as written is tried only when it differs from the opened one. If it opens, the file
    // exists and only its case is at odds, so renaming it becomes a second remedy. The handle
    // serves this test alone and is released on return.
    if (written != opened && context.files.openForReading(written, file) == 0) {
        sentence += "; " + written + " is there, but the door looks for " + opened +
                    " (it upper-cases the names of the definition file). Let the board's user "
                    "list the folder (chmod a+r " +
                    folder +
                    "), or give the file its name in "
                    "capitals";
    } else {
        sentence += ". Let the board's user list the folder (chmod a+r " + folder + ")";
    }
    return sentence;
}

std::string openFailureSentence(int status) {
    // The cases come from two sets of constants, dos_error and dbase_status, which must not share
    // a value, or the switch will not compile. A status outside them is shown by its number.
    switch (status) {
        case dos_error::kFileNotFound:
            return "is not there";
        case dos_error::kPathNotFound:
            return "is not there: a directory on its path is missing";
        case dos_error::kAccessDenied:
            return "cannot be read: permission denied, or it is not a regular file";
        case dos_error::kTooManyOpenFiles:
            return "cannot be opened: too many files are open";
        case dbase_status::kNotATable:
            return "is not a dBASE III table";
        case dbase_status::kNotAnIndex:
            return "is not a dBASE III index";
        default:
            return "cannot be opened (status " + std::to_string(status) + ")";
    }
}

}  // namespace tarnwell
