#pragma once
// The one rule of the lists read a page at a time: when the next page is asked for.

#include <QScrollArea>
#include <QScrollBar>

namespace qx {

// True when the pages shown in `area` do not fill it, or it is scrolled to within one
// screen of their end. While the list is still being laid out (content taller than the
// area but no scroll range yet) it answers false: the range change asks again.
inline bool pideSiguientePagina(const QScrollArea *area) {
    if (!area->isVisible() || !area->widget()) return false;
    const int alto = area->viewport()->height();
    if (alto <= 0) return false;
    if (area->widget()->sizeHint().height() <= alto) return true;
    const QScrollBar *barra = area->verticalScrollBar();
    if (barra->maximum() <= 0) return false;
    return barra->maximum() - barra->value() <= alto;
}

}  // namespace qx
