// What every check says about a file it cannot read or open, and about a
// quoted text that runs past its line: shared by the checks of this folder.
#pragma once

#include <optional>
#include <string>

#include "check/check_context.h"
#include "common/run_time_error.h"

namespace tarnwell {

// What a caller meets when a file cannot be read, as a sentence's end:
// "cannot be found", "ends too early", ...
std::string errorSentence(const RunTimeError& error);

// What a failed dBASE open means, as a sentence's end: "is not there", "is
// not a dBASE III index", ...
std::string openFailureSentence(int status);

// openFailureSentence, or for a file not found because a folder on its path
// cannot be listed, what the sysop should do about it. `opened` is the name
// the door opens, `written` the one the sysop wrote.
std::string notFoundSentence(const CheckContext& context, int status, const std::string& opened,
                             const std::string& written);

// The text of the file `name`, which line `lineFrom` of `nameFrom` names as
// its `role`; nothing, with a problem in `findings`, when it cannot be read.
std::optional<std::string> readText(const CheckContext& context, Findings& findings,
                                    const std::string& name, const std::string& nameFrom,
                                    size_t lineFrom, const std::string& role);

// Quotes in the sysop's text files: a quoted text runs to the next double
// quote, across line ends, or to the end of the file.
// The number of line ends inside a text as read (CR LF counts once).
size_t lineEndsIn(const std::string& text);
// True when the first double quote from line `line` (from 1) of `content` on
// has no second one after it before the file's end (or its Ctrl-Z).
bool quoteRunsToEnd(const std::string& content, size_t line);
// The first line of `content` holding an odd number of double quotes, or 0.
size_t lineWithUnclosedQuote(const std::string& content);

// A warning in `findings` for an item of `name` starting on `line` whose
// quoted text `text` runs past its line; `last` when it is the file's last
// item, `what` names the items that follow ("the items of the lines").
// False when it does: the items after it are not what the sysop wrote.
bool checkQuote(Findings& findings, const std::string& name, const std::string& content,
                size_t line, const std::string& text, bool last, const std::string& what);

}  // namespace tarnwell
