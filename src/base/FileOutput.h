// Output files written whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace quillane {

// Writes `bytes` to `path` so that readers see either the old file or the
// complete new one, never a part: the bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is renamed
// over `path`. An existing file keeps its permission bits; a new one gets the
// usual ones (0666 less the umask). A symbolic link at `path` is replaced by
// the file, not followed.
//
// On any failure the temporary file is removed, `path` is left as it was, and
// std::runtime_error is thrown naming the file and the system's reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace quillane
