/*
 * Maps a search result to its label, colour and route, and words the count line, with no state of
 * its own. Label and colour look the stored type key up in one small table and fall back when it
 * is not there, so a kind outside the table still has something to show and a page to open.
 */
#include "features/consultar/consulta_documentos.h"

#include "sesion/router/rutas.h"
#include "shared/models/documento.h"
#include "shared/models/etiquetas_documento.h"

namespace qx::consulta {

namespace {

struct TipoConocido {
    const char *tipo;
    const char *label;
    QRgb color;
};

constexpr TipoConocido kTipos[] = {
    {"factura", "Factura", 0xFF7864C8},          {"albaran", "Albarán", 0xFFD97706},
    {"presupuesto", "Presupuesto", 0xFF10B981},  {"proforma", "Proforma", 0xFF0D9488},
    {"capitulado", "P. capitulado", 0xFF5C6BC0},
};
constexpr QRgb kGris = 0xFF6B7280;

// Null when the key is not in the table; otherwise a pointer into the constant table, which stays
// valid.
const TipoConocido *tipoConocido(const std::string &tipo) {
    for (const auto &t : kTipos)
        if (tipo == t.tipo) return &t;
    return nullptr;
}

}  // namespace

QString etiquetaTipo(const DocItem &item) {
    if (const auto *t = tipoConocido(item.tipo)) return QString::fromUtf8(t->label);
    // Other kinds (technical reports) by their name for people, never the stored key.
    if (const auto t = TipoDocumentoExt::porNombre(item.tipo))
        return TipoDocumentoExt::etiqueta(*t);
    return QString::fromStdString(item.tipo);
}

QColor colorTipo(const DocItem &item) {
    if (const auto *t = tipoConocido(item.tipo)) return QColor::fromRgba(t->color);
    return QColor::fromRgba(kGris);
}

QString rutaDestino(const DocItem &item) {
    const QString id = QString::fromStdString(item.id);
    if (item.tipo == "capitulado") return rutas::con(rutas::kGestionPresupuestosCapitulados, id);
    return rutas::con(rutas::kDocumento, id);
}

// No results read "Cargando…" while loading and "0 documentos" afterwards; 1 gives "1 documento".
// The 50 in the note is fixed text and does not follow kMaxResultados.
QString lineaRecuento(int resultados, bool cargando) {
    if (cargando && resultados == 0) return QStringLiteral("Cargando…");
    QString linea = QString::number(resultados) + QStringLiteral(" documento");
    if (resultados != 1) linea += QLatin1Char('s');
    if (resultados == kMaxResultados) linea += QStringLiteral(" (mostrando últimos 50)");
    return linea;
}

}  // namespace qx::consulta
