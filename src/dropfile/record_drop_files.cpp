/*
 * Copies the caller's details out of fixed byte offsets in a drop file already held in memory. The
 * PCBOARD.SYS and RBBS readers take text and numbers through field, which checks the bounds and
 * raises error 62. The Opus reader decodes binary bytes and words instead, and raises error 5 when
 * one is missing.
 */
#include "dropfile/record_drop_files.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/basic_text.h"
#include "common/run_time_error.h"

namespace tarnwell {

namespace {

constexpr uint64_t kRecordLength = 128;
constexpr int kLocalDisplayOn = -1;

// The bytes [offset, offset + length) of the file; a field that runs past
// the end of the file is input past end of file.
std::string_view field(std::string_view file, uint64_t offset, uint64_t length) {
    // The offset is tested first because the unsigned subtraction would wrap for an offset past
    // the end. 25 bytes at 84 of a 100-byte file fail, since only 16 are left.
    if (offset > file.size() || length > file.size() - offset) {
        throw RunTimeError(ErrorCode::InputPastEndOfFile);
    }
    return file.substr(offset, length);
}

int fieldNumber(std::string_view file, uint64_t offset, uint64_t length) {
    return roundToInt(numericValue(field(file, offset, length)));
}

void readPcBoardNewerLayout(Caller& caller, DropFileLine& line, std::string_view file) {
    caller.graphicsMode = 1;
    caller.connectSpeed = std::string(field(file, 18, 5));
    if (field(file, 11, 1) == "Y") caller.graphicsMode = 2;
    line.eightBitLine = true;
    caller.localDisplay = fieldNumber(file, 0, 2);
    caller.userName = std::string(field(file, 84, 25));
}

void readPcBoardOlderLayout(Caller& caller, DropFileLine& line, std::string_view file) {
    caller.connectSpeed = std::string(field(file, 10, 4));
    caller.graphicsMode = numericValue(field(file, 56, 2)) != 0 ? 2 : 0;
    line.eightBitLine = true;
    caller.localDisplay = fieldNumber(file, 0, 2);
    caller.userName = std::string(field(file, 14, 27));
}

// Opus bytes: a short file has no byte to read there.
uint8_t opusByte(std::string_view file, size_t offset) {
    if (offset >= file.size()) throw RunTimeError(ErrorCode::IllegalFunctionCall);
    return static_cast<uint8_t>(file[offset]);
}

uint16_t opusWord(std::string_view file, size_t offset) {
    // Bytes 80h 25h give 2580h, or 9600. opusByte returns unsigned values, so a low byte of 80h or
    // more cannot spread its sign into the high byte.
    return static_cast<uint16_t>(opusByte(file, offset) | (opusByte(file, offset + 1) << 8));
}

// Opus privilege levels as the security levels the door compares: below 0
// gives 16; the even levels 0 to 10 give 48, 80, ... 208 (48 + 16 per step);
// odd levels and those above 10 leave the security level as it was.
void setOpusSecurityLevel(Caller& caller, int16_t privilege) {
    // Negative values must be taken first: the even test below would accept -4 and give -16.
    if (privilege < 0) {
        caller.securityLevel = "16";
    } else if (privilege <= 10 && privilege % 2 == 0) {
        caller.securityLevel = std::to_string(48 + 16 * privilege);
    }
}

}  // namespace

void readPcBoardFile(std::string_view file, const DropFileContext& context, Caller& caller,
                     DropFileLine& line) {
    if (context.pcboard14) {
        readPcBoardNewerLayout(caller, line, file);
    } else {
        readPcBoardOlderLayout(caller, line, file);
    }
}

void readRbbsNodeRecord(std::string_view file, const DropFileContext& context, Caller& caller,
                        DropFileLine& line) {
    const int recordNumber = context.rbbsRecord < 1 ? 1 : context.rbbsRecord;
    // Clamping to the file size turns a record past the end into an empty view, which field then
    // reports as error 62; substr alone would throw std::out_of_range.
    const std::string_view record = file.substr(
        std::min<uint64_t>(file.size(), (static_cast<uint64_t>(recordNumber) - 1) * kRecordLength));
    // Read first although it lies furthest into the record: a record cut short fails here, before
    // any of the caller's fields change.
    caller.connectSpeed = std::string(field(record, 59, 4));
    caller.graphicsMode = fieldNumber(record, 52, 2);
    line.eightBitLine = numericValue(field(record, 41, 2)) == -1;
    caller.localDisplay = fieldNumber(record, 57, 2);
    caller.userName = std::string(field(record, 0, 31));
}

void readOpusUserRecord(std::string_view file, const DropFileContext& context, Caller& caller,
                        DropFileLine& line) {
    std::string name(file.substr(0, 36));
    while (!name.empty() && name.back() == '\0') name.pop_back();
    caller.userName = name;

    // All three values are fetched before the remaining fields are set, so a file too short for
    // them changes userName only.
    const uint8_t flags = opusByte(file, 138);
    const auto privilege = static_cast<int16_t>(opusWord(file, 140));
    const uint16_t speed = opusWord(file, 164);  // unsigned: 38400 and 57600 fit

    caller.connectSpeed = numberText(speed);
    // The test for an empty function must precede the call, since calling an empty std::function
    // throws.
    if (speed == 9600 && !(context.carrierPresent && context.carrierPresent())) {
        line.localLogOn = true;
    }
    caller.graphicsMode = (flags & 0x20) != 0 ? 2 : 0;
    setOpusSecurityLevel(caller, privilege);
    caller.localDisplay = kLocalDisplayOn;
    line.eightBitLine = true;
}

}  // namespace tarnwell
