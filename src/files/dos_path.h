// File names as DOS-era configurations give them.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// The Linux path for a DOS-style name: a backslash is a directory separator,
// and where a component of the path does not exist as written, a
// case-insensitive match in the same directory is taken instead (the exact
// name wins when both exist; among several matches the first in byte order).
// A name that matches nothing comes back with its separators converted, so
// that opening it fails with "file not found". A relative name is taken
// relative to `baseDirectory` (a Linux path, used as it is and never
// searched) when one is given, else to the current directory; the result
// then starts with the base.
std::string resolveDosName(std::string_view name, std::string_view baseDirectory = {});

// Why resolveDosName could not match a missing `name` in another case: the
// first folder on its way (as the name writes it, or "." for the base) that
// exists but cannot be listed, with the next part of the name not there as
// written. Empty when there is none (the name matches, or is simply not
// there).
std::string unlistableFolderOnPath(std::string_view name, std::string_view baseDirectory = {});

}  // namespace tarnwell
