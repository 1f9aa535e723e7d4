#pragma once
// Where an exported file is written: the folder the user chose in the save dialog, under
// the name typed there made safe by nombreArchivoSeguro (impresoras.h) and ending in the
// export's extension. A name typed as "../informe" or "C:\\x" never leaves that folder.

#include <QString>

namespace qx {

// `elegida`: the path the save dialog answered; `extension` without its dot ("pdf").
// Empty when nothing was chosen.
QString rutaExportacion(const QString &elegida, const QString &extension);

}  // namespace qx
