#include "shared/bc3/importacion_bc3.h"

#include "shared/bc3/bc3_parser.h"
#include "shared/bc3/codificacion_bc3.h"

#include <stdexcept>

namespace qx {

QString ImportacionBc3::sinExtension(const QString &nombreArchivo) {
    if (nombreArchivo.endsWith(QStringLiteral(".bc3"), Qt::CaseInsensitive))
        return nombreArchivo.left(nombreArchivo.size() - 4);
    return nombreArchivo;
}

PresupuestoCapitulado ImportacionBc3::leer(const QByteArray &bytes, const QString &nombreArchivo) {
    if (bytes.isEmpty()) throw std::runtime_error("El archivo está vacío o no se pudo leer.");
    const QString nombre = sinExtension(nombreArchivo);
    const PresupuestoCapitulado leido =
        Bc3Parser::parsear(CodificacionBc3::decodificar(bytes), nombre);
    PresupuestoCapitulado p;
    p.titulo = leido.titulo.empty() ? nombre.toStdString() : leido.titulo;
    p.capitulos = leido.capitulos;
    p.estado = "borrador";
    return p;
}

}  // namespace qx
