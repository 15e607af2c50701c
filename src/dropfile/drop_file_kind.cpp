/*
 * Asks the format table's name tests in order; the first to accept a path decides its kind.
 */
#include "dropfile/drop_file_kind.h"

#include "dropfile/drop_file_format.h"

namespace tarnwell {

DropFileKind detectDropFileKind(std::string_view path) {
    for (const DropFileFormat& format : dropFileFormats()) {
        if (format.namedSo(path)) return format.kind;
    }
    return DropFileKind::None;
}

}  // namespace tarnwell
