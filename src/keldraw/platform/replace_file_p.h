// Writing a file all or nothing: the bytes go to a temporary file in the destination's
// folder, which is renamed over the destination only once every byte is written, so a
// failure at any point (a full disk, a file-size limit) leaves the old file byte for byte.
#pragma once

#include <string>
#include <vector>

#include "keldraw/platform/types.h"

namespace kd {

// Puts the bytes at path. A symbolic link is followed, the file it points to replaced and
// the link kept; a link to nothing is refused. A replaced file keeps its permission bits; a
// new one gets those the umask allows. The temporary file is ".NAME.kdtmp-" and six letters.
// false with the reason in *error (may be null); nothing is then left behind.
bool ReplaceFile(const char* path, const std::vector<BYTE>& bytes, std::string* error);

}  // namespace kd
