#pragma once
// Helpers for the layouts of the screens.

class QLayout;

namespace qx {

// Removes every item of `l` and of the layouts inside it; their widgets are hidden at once
// and deleted later, so that a refill shows no stale widget meanwhile.
void vaciar(QLayout *l);

}  // namespace qx
