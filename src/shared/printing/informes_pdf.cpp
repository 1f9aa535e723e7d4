/*
 * Builds two PDF reports on the common report frame: a list of documents of one type, and the
 * invoices grouped by collection method. Each adds up its figures in a first pass, fills the
 * frame, takes from it the width left for the customer column and then builds the rows as blocks,
 * which Maqueta lays out with the policy of politicaInforme(). The invoices pass through
 * gruposPorMetodo(), whose groups point into the caller's vector. Both share columnas(), so the
 * texts of a row have the same order in either report.
 */
#include "shared/printing/informes_pdf.h"

#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/informe_a4.h"
#include "shared/printing/maquetacion.h"
#include "shared/printing/qx_pdf_fonts.h"

#include <algorithm>
#include <cmath>

namespace qx {

using namespace impresion;
namespace C = coloresInforme;

namespace {

const QColor kVioleta(0x78, 0x64, 0xC8);
const QColor kAmbar(0xD9, 0x77, 0x06);

// `texto` cut (never wrapped) to the width left to the flexible column.
QString cortar(const QString &texto, const QFont &fuente, double ancho) {
    if (anchoTexto(texto, fuente) <= ancho) return texto;
    // Drops one character at a time from the end and measures again; no ellipsis is added. With
    // letters of 6 points and 50 to fill, 12 letters come down to 8. If not even one fits, the
    // result is empty.
    qsizetype n = texto.size();
    while (n > 0 && anchoTexto(texto.left(n), fuente) > ancho) --n;
    return texto.left(n);
}

// The width of the flexible column of a report frame.
double anchoFlexible(const MarcoInforme &m) {
    double fijo = 0;
    for (const auto &c : m.columnas) fijo += c.ancho;
    // The 80 is the two side margins of 40. For the document list the fixed widths sum to 416,
    // leaving 595 - 80 - 16 - 416 = 83 points, A4 being about 595 wide. This holds only while a
    // single column is flexible, with an ancho of 0 that adds nothing to `fijo`.
    return PoliticaPaginas::kAnchoA4 - 80 - 2 * kInteriorLateralInforme - fijo;
}

// A name of blanks only counts as missing; any other is returned as it came, not trimmed.
QString empresaONombre(const QString &empresa) {
    return empresa.trimmed().isEmpty() ? QStringLiteral("Mi empresa") : empresa;
}

// CLIENTE is the single column with a weight, which anchoFlexible() relies on. Both reports must
// fill their rows in this order.
std::vector<ColumnaInforme> columnas(const QString &ultima, double anchoUltima) {
    using A = Alineacion;
    return {
        {QStringLiteral("NÚMERO"), 0, 80},          {QStringLiteral("FECHA"), 0, 72},
        {QStringLiteral("CLIENTE"), 1, 0},          {QStringLiteral("BASE"), 0, 68, A::Derecha},
        {QStringLiteral("IVA"), 0, 56, A::Derecha}, {QStringLiteral("TOTAL"), 0, 80, A::Derecha},
        {ultima, 0, anchoUltima, A::Derecha}};
}

}  // namespace

QString tituloListaDocumentos(TipoDocumento tipo) {
    // There is no default, so a compiler that checks enum switches can point out a new type left
    // without a title. A value outside the cases gets a null text.
    switch (tipo) {
    case TipoDocumento::factura:
        return QStringLiteral("Informe de Facturas");
    case TipoDocumento::presupuesto:
        return QStringLiteral("Informe de Presupuestos");
    case TipoDocumento::albaran:
        return QStringLiteral("Informe de Albaranes");
    case TipoDocumento::proforma:
        return QStringLiteral("Informe de Facturas Proforma");
    case TipoDocumento::informeTecnico:
        return QStringLiteral("Informes Técnicos");
    }
    return {};
}

QColor colorListaDocumentos(TipoDocumento tipo) {
    switch (tipo) {
    case TipoDocumento::factura:
        return kVioleta;
    case TipoDocumento::presupuesto:
        return QColor(0x1A, 0x91, 0x6E);
    case TipoDocumento::albaran:
        return QColor(0xB0, 0x7D, 0x04);
    case TipoDocumento::proforma:
        return QColor(0xE8, 0x53, 0x3A);
    case TipoDocumento::informeTecnico:
        return QColor(0x08, 0x91, 0xB2);
    }
    return C::tinta;
}

QByteArray generarDocumentosListaPdf(const std::vector<Documento> &documentos,
                                     const QString &empresa, TipoDocumento tipo,
                                     const QString &periodo, const QDateTime &generado) {
    const QxPdfFonts f = QxPdfFonts::load();
    const QColor color = colorListaDocumentos(tipo);
    double total = 0, base = 0, iva = 0;
    int convertidos = 0;
    for (const auto &d : documentos) {
        total += d.total;
        base += d.subtotal;
        iva += d.totalIva;
        if (d.convertido) ++convertidos;
    }
    MarcoInforme m;
    m.titulo = tituloListaDocumentos(tipo);
    m.empresa = empresaONombre(empresa);
    m.periodo = periodo;
    m.generado = generado;
    m.colorColumnas = color;
    m.cifras = {{dineroInforme(total), QStringLiteral("Total"), color},
                {QString::number(documentos.size()), QStringLiteral("Documentos"), C::tinta},
                {dineroInforme(base), QStringLiteral("Base imponible"), C::tinta},
                {dineroInforme(iva), QStringLiteral("IVA"), C::tinta}};
    if (convertidos > 0)
        m.cifras.push_back({QString::number(convertidos), QStringLiteral("Convertidos"), C::verde});
    // Has to come before anchoFlexible(), which sums these widths: without them it would allow too
    // much and long names would no longer be cut to their column.
    m.columnas = columnas(QStringLiteral("ESTADO"), 60);

    const Estilo celda = f.normal(9, C::tinta);
    const double anchoCliente = anchoFlexible(m);
    std::vector<BloquePtr> cuerpo;
    for (size_t i = 0; i < documentos.size(); ++i) {
        const Documento &d = documentos[i];
        std::vector<TextoCelda> t{
            {q(d.numero), f.negrita(9, color)},
            {formatearFecha(d.fecha), celda},
            {cortar(q(d.clienteNombre), celda.fuente, anchoCliente), celda},
            {dineroInforme(d.subtotal), celda},
            {dineroInforme(d.totalIva), celda},
            {dineroInforme(d.total), f.negrita(9, C::tinta)},
            {d.convertido ? QStringLiteral("Convertido") : QStringLiteral("Activo"),
             f.normal(9, d.convertido ? C::verde : C::tinta)}};
        auto fila_ = std::make_unique<Columna>();
        fila_->agregar(filaInforme(m, std::move(t), i % 2 == 0 ? Qt::white : C::franja));
        fila_->agregar(regla(C::linea, 0.5, 0.5));
        fila_->indivisible();
        cuerpo.push_back(std::move(fila_));
    }
    return Maqueta(std::move(cuerpo), politicaInforme(m, f)).pdf(m.titulo);
}

// "pendiente" is the key gruposPorMetodo() gives to invoices without a method, so it is answered
// here before asking MedioPago.
QString etiquetaMetodoCobro(const std::string &clave) {
    if (clave == "pendiente") return QStringLiteral("Pendiente de cobro");
    return MedioPago::etiquetaDe(clave);
}

// The pointers lead into `facturas`, which must outlive the result and not be resized meanwhile. A
// group is created for its first invoice, so none is empty.
std::vector<std::pair<std::string, std::vector<const Documento *>>>
gruposPorMetodo(const std::vector<Documento> &facturas) {
    std::vector<std::pair<std::string, std::vector<const Documento *>>> orden;
    // Finds the key's group or adds one at the end. The reference holds only until the next group
    // is added, as emplace_back() can move the elements; it is used at once below.
    auto grupo = [&orden](const std::string &clave) -> std::vector<const Documento *> & {
        for (auto &g : orden)
            if (g.first == clave) return g.second;
        orden.emplace_back(clave, std::vector<const Documento *>{});
        return orden.back().second;
    };
    for (const auto &d : facturas) {
        // Blanks round the key are removed first, so " tarjeta" and "tarjeta" share a group, and a
        // missing or blank method ends as "pendiente".
        std::string clave = d.metodoCobro ? q(*d.metodoCobro).trimmed().toStdString() : "";
        if (clave.empty()) clave = "pendiente";
        grupo(clave).push_back(&d);
    }
    // The methods in the reports' order, the other keys as they came, "pendiente" last.
    const auto puesto = [](const std::string &clave) {
        return clave == "pendiente" ? MedioPago::todos().size() + 1
                                    : MedioPago::puestoEnInforme(clave);
    };
    // Has to be stable, so that keys with the same place keep the order of their first invoice.
    // Two keys unknown to MedioPago with "pendiente" between them come out as those two in their
    // order and then "pendiente".
    std::stable_sort(orden.begin(), orden.end(), [&](const auto &a, const auto &b) {
        return puesto(a.first) < puesto(b.first);
    });
    return orden;
}

QByteArray generarFacturasPdf(const std::vector<Documento> &facturas, const QString &empresa,
                              const QString &periodo, const QDateTime &generado) {
    const QxPdfFonts f = QxPdfFonts::load();
    double total = 0, base = 0, iva = 0, pendiente = 0;
    std::vector<double> porMetodo(MedioPago::todos().size(), 0.0);
    for (const auto &d : facturas) {
        total += d.total;
        base += d.subtotal;
        iva += d.totalIva;
        // An invoice of 100 with 30 collected in part leaves 70 pending; one neither collected nor
        // partial counts whole, and a collected one not at all.
        if (d.estadoCobro != EstadoCobro::cobrado)
            pendiente += d.estadoCobro == EstadoCobro::parcial ? d.total - d.montoCobrado : d.total;
        // An invoice without a method, or with a key that MedioPago does not know, adds to the
        // total but to no method's figure.
        if (const auto medio = d.metodoCobro ? MedioPago::deClave(*d.metodoCobro) : std::nullopt)
            porMetodo[medio->valor()] += d.total;
    }
    MarcoInforme m;
    m.titulo = QStringLiteral("Informe de Facturas");
    m.empresa = empresaONombre(empresa);
    m.periodo = periodo;
    m.generado = generado;
    m.colorColumnas = kVioleta;
    m.cifras = {{dineroInforme(total), QStringLiteral("Total facturado"), kVioleta},
                {QString::number(facturas.size()), QStringLiteral("Facturas"), C::tinta},
                {dineroInforme(base), QStringLiteral("Base imponible"), C::tinta},
                {dineroInforme(iva), QStringLiteral("IVA"), C::tinta}};
    // Tested by absolute value, so that a negative balance also shows and the tiny remainders of
    // adding doubles do not.
    if (std::fabs(pendiente) > 0.01)
        m.cifras.push_back({dineroInforme(pendiente), QStringLiteral("Pendiente"), kAmbar});
    for (MedioPago medio : MedioPago::todos())
        if (std::fabs(porMetodo[medio.valor()]) > 0.01)
            m.cifras.push_back(
                {dineroInforme(porMetodo[medio.valor()]), medio.etiqueta(), C::tinta});
    m.columnas = columnas(QStringLiteral("COBRO"), 56);

    const Estilo celda = f.normal(9, C::tinta);
    const Estilo rotuloGrupo = f.negrita(9, Qt::white);
    const double anchoCliente = anchoFlexible(m);
    std::vector<BloquePtr> cuerpo;
    // The temporary vector lives for the whole loop, so the bindings by reference stay valid.
    for (const auto &[clave, grupo] : gruposPorMetodo(facturas)) {
        const QString etiqueta = etiquetaMetodoCobro(clave);
        double suma = 0;
        for (const Documento *d : grupo) suma += d->total;
        const int n = int(grupo.size());
        BloquePtr encabezado;  // the group's caption, kept on the page of its first row
        {
            auto barra = std::make_unique<Columna>();
            // The label's weight of 1 pushes the count and the amount to the right; the empty cell
            // of 16 points keeps those two apart.
            barra->agregar(
                fila({Celda{1, etiqueta.toUpper(), rotuloGrupo, Alineacion::Izquierda},
                      Celda{0, QStringLiteral("%1 factura%2").arg(n).arg(n == 1 ? "" : "s"),
                            f.negrita(9, C::blancoTenue), Alineacion::Derecha,
                            anchoTexto(QStringLiteral("%1 facturas").arg(n), f.bold()) + 2},
                      Celda{0, QString(), rotuloGrupo, Alineacion::Izquierda, 16},
                      Celda{0, dineroInforme(suma), rotuloGrupo, Alineacion::Derecha,
                            anchoTexto(dineroInforme(suma), f.negrita(9).fuente) + 2}}));
            auto cabecera = std::make_unique<Columna>();
            cabecera->agregar(
                caja(Recuadro{0, Qt::transparent, kVioleta,
                              QMarginsF(kInteriorLateralInforme, 6, kInteriorLateralInforme, 6)},
                     std::move(barra)));
            encabezado = std::move(cabecera);
        }
        for (int i = 0; i < n; ++i) {
            const Documento &d = *grupo[size_t(i)];
            // The starting values stand for each state other than cobrado and parcial.
            QString estado = QStringLiteral("Pendiente");
            QColor colorEstado = kAmbar;
            if (d.estadoCobro == EstadoCobro::cobrado) {
                estado = QStringLiteral("Cobrada");
                colorEstado = C::verde;
            } else if (d.estadoCobro == EstadoCobro::parcial) {
                estado = QStringLiteral("Parcial");
                colorEstado = C::azul;
            }
            std::vector<TextoCelda> t{
                {q(d.numero), f.negrita(9, kVioleta)},
                {formatearFecha(d.fecha), celda},
                {cortar(q(d.clienteNombre), celda.fuente, anchoCliente), celda},
                {dineroInforme(d.subtotal), celda},
                {dineroInforme(d.totalIva), celda},
                {dineroInforme(d.total), f.negrita(9, C::tinta)},
                {estado, f.normal(9, colorEstado)}};
            auto fila_ = std::make_unique<Columna>();
            // Moving the caption into the first row leaves the pointer null, so the later rows
            // skip it. As no group is empty, the caption is always placed.
            if (encabezado) fila_->agregar(std::move(encabezado));
            fila_->agregar(filaInforme(m, std::move(t), i % 2 == 0 ? Qt::white : C::franja));
            fila_->agregar(regla(C::linea, 0.5, 0.5));
            fila_->indivisible();
            cuerpo.push_back(std::move(fila_));
        }
        // The subtotal is a block of its own, not joined to the last row, so nothing here holds
        // the two on the same page.
        auto sub = std::make_unique<Columna>();
        sub->agregar(
            fila({Celda{1, QStringLiteral("Subtotal ") + etiqueta, f.negrita(8, C::pizarra),
                        Alineacion::Izquierda},
                  Celda{1, dineroInforme(suma), f.negrita(8, kVioleta), Alineacion::Derecha}}));
        cuerpo.push_back(
            caja(Recuadro{0, Qt::transparent, C::panel,
                          QMarginsF(kInteriorLateralInforme, 5, kInteriorLateralInforme, 5)},
                 std::move(sub)));
        cuerpo.push_back(hueco(12));
    }
    return Maqueta(std::move(cuerpo), politicaInforme(m, f)).pdf(m.titulo);
}

}  // namespace qx
