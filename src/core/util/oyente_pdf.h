#pragma once
// The one who is told of every PDF the program lays out (documents, receipts, entry tickets,
// reports), as it is written. The program sets none; the tests set one to read the text
// of every printout they make.

#include <QByteArray>

namespace qx {

using OyentePdf = void (*)(const QByteArray &pdf);

// Sets the one told (none with nullptr); set before the printouts are made.
void fijarOyentePdf(OyentePdf oyente);
// The one set, or none.
OyentePdf oyentePdf();

}  // namespace qx
