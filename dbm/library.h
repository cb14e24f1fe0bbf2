// Start-up and shutdown of the zone library: intern table, body pools and the unit zone.
#ifndef QUORVA_DBM_LIBRARY_H
#define QUORVA_DBM_LIBRARY_H

namespace dbm {

/// Sets the zone library up (intern table, body pools, unit zone); runs once, before first use.
void initLibrary();

/// Runs initLibrary before the first static object of every file that sees this header, and
/// releases the library after the last one of them is destroyed at exit.
class LibraryGuard
{
public:
    LibraryGuard();
    ~LibraryGuard();
    LibraryGuard(const LibraryGuard&) = delete;
    LibraryGuard& operator=(const LibraryGuard&) = delete;
};
static const LibraryGuard libraryGuard;

}  // namespace dbm

#endif
