#pragma once
// The heap the start-up fills (a few megabytes of small objects: the database's schema, the
// windows and their styles) backed by 2 MB pages where the system gives them on request
// (Linux's transparent huge pages in "madvise" mode): on machines where each page fault is
// costly, as virtual machines, that turns about a thousand faults into a few. Elsewhere it
// does nothing.

namespace qx {

// Called once, first thing in the program's main.
void prepararMonticuloDeArranque();

}  // namespace qx
