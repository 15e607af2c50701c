// Small helpers for the tests of the file readers: files made of lines or of
// fields placed at offsets, and the error a call throws.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_time_error.h"

namespace tarnwell::testing {

// Each line followed by `lineEnd`.
inline std::string joinLines(const std::vector<std::string>& lines,
                             std::string_view lineEnd = "\r\n") {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

struct Field {
    size_t offset;
    std::string bytes;
};

// `size` bytes of `fill` with each field's bytes written at its offset.
inline std::string recordBytes(size_t size, char fill, const std::vector<Field>& fields) {
    std::string record(size, fill);
    for (const auto& field : fields) {
        EXPECT_LE(field.offset + field.bytes.size(), size) << "field outside the record";
        record.replace(field.offset, field.bytes.size(), field.bytes);
    }
    return record;
}

// `text` padded with blanks to `width`.
inline std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// The code of the RunTimeError `call` throws, or nothing when it returns.
template <typename Call>
std::optional<ErrorCode> thrownCode(Call&& call) {
    try {
        call();
    } catch (const RunTimeError& error) {
        return error.code();
    }
    return std::nullopt;
}

}  // namespace tarnwell::testing
