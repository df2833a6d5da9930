#pragma once
// Where the process looks for a DLL named without a folder.

namespace platform {

// Limits the search to the system's own folder for the rest of the
// process, so that a DLL beside the program (in a downloads folder, say)
// that bears a system library's name is never loaded in its place. Call it
// first thing, before anything is loaded. False where the system lacks
// SetDefaultDllDirectories (Windows 7 before KB2533623): the default order
// stays, and the program runs as before.
bool SearchDllsInSystemFolderOnly();

}  // namespace platform
