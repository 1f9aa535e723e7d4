#include "shared/bc3/importacion_bc3.h"

#include "core/util/dinero.h"
#include "shared/bc3/bc3_parser.h"
#include "shared/bc3/codificacion_bc3.h"

#include <QStringList>

#include <stdexcept>

namespace qx {

namespace {

// The notice for chapters that do not add up, to the cent, to the root's stated price:
// their exact sum, or the sum of their items' amounts each rounded to cents (as the
// program that wrote the file may have added them).
QString avisoDeTotal(const PresupuestoCapitulado &p, std::optional<double> precioRaiz) {
    if (!precioRaiz) return {};
    const double suma = redondear2(p.totalSinIva());
    double enCentimos = 0;
    for (const Capitulo &c : p.capitulos)
        for (const Partida &it : c.partidas) enCentimos += redondear2(it.totalSinIva());
    const double dicho = redondear2(*precioRaiz);
    if (suma == dicho || redondear2(enCentimos) == dicho) return {};
    return QStringLiteral("Los capítulos del archivo suman %1, pero el archivo da %2 como total "
                          "del presupuesto: revisa las partidas.")
        .arg(formatearEuros(suma), formatearEuros(*precioRaiz));
}

// The notice for chapters whose stated price is not their items' sum: the first three
// named, the others counted.
QString avisoDeCapitulos(const QStringList &avisos) {
    if (avisos.isEmpty()) return {};
    constexpr qsizetype kNombrados = 3;
    QStringList partes = avisos.mid(0, kNombrados);
    const qsizetype otros = avisos.size() - kNombrados;
    if (otros == 1) partes << QStringLiteral("Tampoco cuadra otro capítulo.");
    if (otros > 1) partes << QStringLiteral("Tampoco cuadran otros %1 capítulos.").arg(otros);
    partes << QStringLiteral("Las partidas se han guardado como vienen: revísalas.");
    return partes.join(QLatin1Char(' '));
}

}  // namespace

QString ImportacionBc3::sinExtension(const QString &nombreArchivo) {
    if (nombreArchivo.endsWith(QStringLiteral(".bc3"), Qt::CaseInsensitive))
        return nombreArchivo.left(nombreArchivo.size() - 4);
    return nombreArchivo;
}

ImportacionBc3::Lectura ImportacionBc3::leer(const QByteArray &bytes, const QString &nombreArchivo,
                                             const Bc3Parser::Avance &avance,
                                             const Bc3Parser::Limites &limites) {
    if (bytes.isEmpty()) throw std::runtime_error("El archivo está vacío o no se pudo leer.");
    const QString nombre = sinExtension(nombreArchivo);
    Bc3Parser::Lectura leido =
        Bc3Parser::leer(CodificacionBc3::decodificar(bytes), nombre, avance, limites);
    if (leido.presupuesto.capitulos.empty())
        throw std::runtime_error("El archivo BC3 no tiene capítulos");
    Lectura r;
    PresupuestoCapitulado &p = r.presupuesto;
    p.titulo = leido.presupuesto.titulo.empty() ? nombre.toStdString() : leido.presupuesto.titulo;
    p.capitulos = std::move(leido.presupuesto.capitulos);
    p.estado = "borrador";
    QStringList avisos{avisoDeTotal(p, leido.precioRaiz), avisoDeCapitulos(leido.avisos)};
    avisos.removeAll(QString());
    r.aviso = avisos.join(QLatin1Char(' '));
    return r;
}

}  // namespace qx
