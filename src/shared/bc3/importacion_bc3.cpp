#include "shared/bc3/importacion_bc3.h"

#include "core/util/dinero.h"
#include "shared/bc3/bc3_parser.h"
#include "shared/bc3/codificacion_bc3.h"

#include <stdexcept>

namespace qx {

namespace {

// The notice for chapters that do not add up, to the cent, to the root's stated price.
QString avisoDeTotal(const PresupuestoCapitulado &p, std::optional<double> precioRaiz) {
    if (!precioRaiz) return {};
    const double suma = redondear2(p.totalSinIva());
    if (suma == redondear2(*precioRaiz)) return {};
    return QStringLiteral("Los capítulos del archivo suman %1, pero el archivo da %2 como total "
                          "del presupuesto: revisa las partidas.")
        .arg(formatearEuros(suma), formatearEuros(*precioRaiz));
}

}  // namespace

QString ImportacionBc3::sinExtension(const QString &nombreArchivo) {
    if (nombreArchivo.endsWith(QStringLiteral(".bc3"), Qt::CaseInsensitive))
        return nombreArchivo.left(nombreArchivo.size() - 4);
    return nombreArchivo;
}

ImportacionBc3::Lectura ImportacionBc3::leer(const QByteArray &bytes,
                                             const QString &nombreArchivo) {
    if (bytes.isEmpty()) throw std::runtime_error("El archivo está vacío o no se pudo leer.");
    const QString nombre = sinExtension(nombreArchivo);
    const Bc3Parser::Lectura leido = Bc3Parser::leer(CodificacionBc3::decodificar(bytes), nombre);
    if (leido.presupuesto.capitulos.empty())
        throw std::runtime_error("El archivo BC3 no tiene capítulos");
    Lectura r;
    PresupuestoCapitulado &p = r.presupuesto;
    p.titulo = leido.presupuesto.titulo.empty() ? nombre.toStdString() : leido.presupuesto.titulo;
    p.capitulos = leido.presupuesto.capitulos;
    p.estado = "borrador";
    r.aviso = avisoDeTotal(p, leido.precioRaiz);
    return r;
}

}  // namespace qx
