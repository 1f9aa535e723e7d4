/*
 * Turns a list of chaptered budgets into the bytes of an A4 report. One pass over the list adds up
 * the amounts and counts two of the states, and the results go into a MarcoInforme with the
 * headline figures and the columns. The width left for titles is worked out from those columns,
 * each budget becomes a row block cut to that width, and the rows are laid out under the frame's
 * page policy.
 */
#include "shared/printing/presupuestos_capitulados_pdf.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "shared/printing/informe_a4.h"
#include "shared/printing/maquetacion.h"
#include "shared/printing/qx_pdf_fonts.h"

namespace qx {

namespace informe_capitulados {

namespace imp = impresion;
namespace C = coloresInforme;

const QColor kIndigo(0x5C, 0x6B, 0xC0);
const QColor kAzul(0x15, 0x65, 0xC0);

// `texto` cut (never wrapped) to `ancho` points.
QString cortarCelda(const QString &texto, const QFont &fuente, double ancho) {
    // Text that already fits comes back untouched. Otherwise one UTF-16 unit at a time is dropped
    // from the end and the rest measured again, with no ellipsis added; if not even the first
    // character fits, the result is empty.
    if (imp::anchoTexto(texto, fuente) <= ancho) return texto;
    qsizetype n = texto.size();
    while (n > 0 && imp::anchoTexto(texto.left(n), fuente) > ancho) --n;
    return texto.left(n);
}

std::vector<ColumnaInforme> columnasInforme() {
    using A = imp::Alineacion;
    // Only the title column has a weight; the other four fix 64 + 72 + 72 + 88 = 296 points.
    // filaPresupuesto fills its cells by position and puts the client at index 2, so a change of
    // order here must be made there too.
    return {{QStringLiteral("NÚMERO"), 0, 64},
            {QStringLiteral("FECHA"), 0, 72},
            {QStringLiteral("TÍTULO / CLIENTE"), 1, 0},
            {QStringLiteral("ESTADO"), 0, 72, A::Centro},
            {QStringLiteral("TOTAL SIN IVA"), 0, 88, A::Derecha}};
}

// "PC-" and the number padded to four digits (PC-20001 keeps its five).
QString numeroInforme(std::int64_t numero) {
    // rightJustified pads but does not truncate here: 7 gives "PC-0007".
    return QStringLiteral("PC-") + QString::number(numero).rightJustified(4, QLatin1Char('0'));
}

imp::BloquePtr filaPresupuesto(const MarcoInforme &m, const PresupuestoCapitulado &p, size_t i,
                               const QxPdfFonts &f, double anchoTitulo) {
    const imp::Estilo normal = f.normal(9, C::tinta);
    const imp::Estilo titulo = f.negrita(9, C::tinta);
    const QString t =
        p.titulo.empty() ? QStringLiteral("(Sin título)") : QString::fromStdString(p.titulo);
    std::vector<TextoCelda> textos{{numeroInforme(p.numero), f.negrita(9, kIndigo)},
                                   {formatearFecha(p.fecha), normal},
                                   {cortarCelda(t, titulo.fuente, anchoTitulo), titulo},
                                   {etiquetaEstadoInformePresupuesto(p.estado),
                                    f.normal(9, colorEstadoInformePresupuesto(p.estado))},
                                   {dineroInforme(p.totalSinIva()), titulo}};
    // The client's line goes under the title, in the title's column.
    imp::BloquePtr debajo;
    if (p.clienteNombre && !p.clienteNombre->empty()) {
        const imp::Estilo gris = f.normal(9, C::gris);
        // One entry per column, all empty but the title's. The loop below indexes this vector by
        // column, so it must not be shorter than m.columnas. Repeating the row's weights and
        // widths lines the client up with the title.
        std::vector<TextoCelda> cliente(5, TextoCelda{QString(), gris});
        cliente[2].texto =
            cortarCelda(QString::fromStdString(*p.clienteNombre), gris.fuente, anchoTitulo);
        auto linea = std::make_unique<imp::Columna>();
        std::vector<imp::Celda> celdas;
        for (size_t c = 0; c < m.columnas.size(); ++c)
            celdas.push_back(imp::Celda{m.columnas[c].peso, cliente[c].texto, cliente[c].estilo,
                                        m.columnas[c].alineacion, m.columnas[c].ancho});
        linea->agregar(imp::fila(std::move(celdas), imp::Vertical::Arriba));
        debajo = std::move(linea);
    }
    auto fila = std::make_unique<imp::Columna>();
    // The index picks the band: rows 0, 2 and 4 are white, the odd ones tinted.
    fila->agregar(filaInforme(m, std::move(textos), i % 2 == 0 ? Qt::white : C::franja, 6, 6,
                              imp::Vertical::Arriba, std::move(debajo)));
    fila->agregar(imp::regla(C::linea, 0.5, 0.5));
    fila->indivisible();
    return fila;
}

}  // namespace informe_capitulados

QString etiquetaEstadoInformePresupuesto(const std::string &estado) {
    if (estado == "enviado") return QStringLiteral("Enviado");
    if (estado == "aceptado") return QStringLiteral("Aceptado");
    if (estado == "en_ejecucion") return QStringLiteral("En ejecución");
    if (estado == "completado") return QStringLiteral("Completado");
    return QStringLiteral("Borrador");
}

QColor colorEstadoInformePresupuesto(const std::string &estado) {
    if (estado == "enviado") return QColor(0x1A, 0x91, 0x6E);
    if (estado == "aceptado") return informe_capitulados::kAzul;
    if (estado == "en_ejecucion") return QColor(0xB0, 0x7D, 0x04);
    if (estado == "completado") return informe_capitulados::kIndigo;
    return coloresInforme::gris;
}

QByteArray generarPresupuestosCapituladosPdf(const QString &empresa,
                                             const std::vector<PresupuestoCapitulado> &presupuestos,
                                             const QString &periodo, const QDateTime &generado) {
    namespace ic = informe_capitulados;
    const QxPdfFonts f = QxPdfFonts::load();
    double total = 0;
    int aceptados = 0, borradores = 0;
    // The total takes in every budget whatever its state, drafts included. The two tallies need
    // not add up to the number of budgets, since sent, running and completed ones enter neither.
    for (const auto &p : presupuestos) {
        total += p.totalSinIva();
        if (p.estado == "aceptado") ++aceptados;
        if (p.estado == "borrador") ++borradores;
    }
    MarcoInforme m;
    m.titulo = QStringLiteral("Presupuestos Capitulados");
    m.empresa = empresa;
    m.periodo = periodo;
    // The default argument is an invalid QDateTime, which is what selects the clock.
    m.generado = generado.isValid() ? generado : Clock::actual().now();
    m.colorColumnas = ic::kIndigo;
    m.cifras = {{dineroInforme(total), QStringLiteral("Total sin IVA"), ic::kIndigo},
                {QString::number(presupuestos.size()), QStringLiteral("Presupuestos"),
                 coloresInforme::tinta},
                {QString::number(aceptados), QStringLiteral("Aceptados"), ic::kAzul},
                {QString::number(borradores), QStringLiteral("Borradores"), coloresInforme::gris}};
    m.columnas = ic::columnasInforme();
    double fijo = 0;
    for (const auto &c : m.columnas) fijo += c.ancho;
    // Has to be known before the rows are built, because cortarCelda shortens the text while a row
    // is composed. With the present columns `fijo` is 296.
    const double anchoTitulo =
        impresion::PoliticaPaginas::kAnchoA4 - 80 - 2 * kInteriorLateralInforme - fijo - 2;
    std::vector<impresion::BloquePtr> cuerpo;
    for (size_t i = 0; i < presupuestos.size(); ++i)
        cuerpo.push_back(ic::filaPresupuesto(m, presupuestos[i], i, f, anchoTitulo));
    return impresion::Maqueta(std::move(cuerpo), politicaInforme(m, f)).pdf(m.titulo);
}

}  // namespace qx
