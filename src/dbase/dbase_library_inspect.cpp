// What tools that check a database ask of an open index besides the door's
// operations.
#include "dbase/dbase_library.h"

namespace tarnwell {

int DbaseLibrary::IndexKind(int indexHandle, IndexKeyKind& kind) {
    const IndexReader* reader = index(indexHandle);
    if (reader == nullptr) return dbase_status::kInvalidHandle;
    kind = reader->keyKind();
    return dbase_status::kOk;
}

}  // namespace tarnwell
