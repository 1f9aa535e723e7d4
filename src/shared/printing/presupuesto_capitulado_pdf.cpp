/*
 * Turns a quotation divided into chapters into a paginated PDF and hands it to a sharing service.
 * buildBytes fills one vector of blocks from top to bottom: heading, title and client boxes,
 * chapters, totals, notes and signatures. The helpers either return a block or append to that
 * vector, and blocks are moved along, not copied. The width of the number column is worked out
 * once and passed down, so the tables of all chapters line up. Maqueta then splits the vector into
 * pages and asks for a foot with the page numbers.
 */
#include "shared/printing/presupuesto_capitulado_pdf.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "shared/printing/maquetacion.h"
#include "shared/printing/qx_pdf_fonts.h"

#include <QPainter>

#include <algorithm>

namespace qx {

// Helpers of this document only (a named namespace, so no other file's helpers meet them).
namespace pdf_capitulado {

namespace imp = impresion;
using imp::Alineacion;
using imp::BloquePtr;
using imp::Columna;
using imp::Estilo;
using imp::Parte;

const QColor kAcento(0x5C, 0x6B, 0xC0);
const QColor kTinte(0xE8, 0xEA, 0xF6);
const QColor kGris(0x75, 0x75, 0x75);
const QColor kCaja(0xF5, 0xF5, 0xF5);
const QColor kRegla(0xE0, 0xE0, 0xE0);
constexpr double kMargen = 32;

QString qs(const std::string &s) { return QString::fromStdString(s); }
// True only for a value that is present and not empty, so callers may read the optional after it;
// a text of spaces still counts as filled.
bool lleno(const std::optional<std::string> &s) { return s && !s->empty(); }

// Works on its own copy of the style, so the caller's style keeps its normal spacing. The space is
// an absolute amount added between letters, not a percentage.
Estilo espaciado(Estilo e, double espacio) {
    e.fuente.setLetterSpacing(QFont::AbsoluteSpacing, espacio);
    return e;
}

// "#,##0.###" for Spain.
QString cantidad(double v) {
    QString t = formatearNumero(v, decimalesCantidad(v));
    // Zeros are cut only behind a decimal comma: "2,500" becomes "2,5", while "10" has no comma
    // and must keep its zero.
    if (t.contains(QLatin1Char(','))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        // The comma is left at the end when all decimals were zeros: "3,00" goes to "3," and then
        // to "3".
        if (t.endsWith(QLatin1Char(','))) t.chop(1);
    }
    return t;
}

// Returns the concrete Columna so that callers can add to it, or make it indivisible, before it
// turns into a plain block.
std::unique_ptr<Columna> columna(double arriba = 0, double abajo = 0) {
    return std::make_unique<Columna>(arriba, abajo);
}

BloquePtr izquierda(const QString &t, Estilo e) {
    return imp::texto(t, std::move(e), Alineacion::Izquierda);
}

// A block pushed to the right edge, `ancho` wide.
BloquePtr alaDerecha(BloquePtr bloque, double ancho) {
    // The order in Parte is weight, width, block. The empty first part has weight 1 and takes the
    // free width, which pushes the second one to the right.
    std::vector<Parte> partes;
    partes.push_back(Parte{1, 0, imp::hueco(0)});
    partes.push_back(Parte{0, ancho, std::move(bloque)});
    return imp::lado(std::move(partes));
}

// The state badge: the caption on the light tint, kept to its own width at the right.
class InsigniaEstadoPdf final : public imp::Bloque {
public:
    InsigniaEstadoPdf(QString t, Estilo e) : texto_(std::move(t)), estilo_(std::move(e)) {}
    double medir(double ancho) override {
        // Text width plus 12.5: 6 pt of padding on each side and 0.5 to spare, so a 40 pt caption
        // gets a 52.5 pt badge with 40.5 inside. It is held to the available width, where a longer
        // caption has to wrap.
        ancho_ = std::min(ancho, imp::anchoTexto(texto_, estilo_.fuente) + 12.5);
        contenido_ = imp::texto(texto_, estilo_, Alineacion::Centro);
        // The 5 pt are the 2.5 above and below that pintar takes off again; the 12 are its side
        // margins. Change these numbers in both places together.
        return contenido_->medir(ancho_ - 12) + 5;
    }
    void pintar(QPainter &p, const QRectF &area) const override {
        // Hangs from the right edge of the area, using the width that medir stored.
        const QRectF caja(area.right() - ancho_, area.top(), ancho_, area.height());
        // Saved and restored around the background, so its brush and missing pen do not affect
        // what is drawn afterwards.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kTinte);
        p.drawRoundedRect(caja, 4, 4);
        p.restore();
        contenido_->pintar(p, caja.marginsRemoved(QMarginsF(6, 2.5, 6, 2.5)));
    }

private:
    QString texto_;
    Estilo estilo_;
    // Set by medir, as is contenido_, and read by pintar. medir must therefore run first: until
    // then the width is 0 and contenido_ is null.
    double ancho_ = 0;
    BloquePtr contenido_;
};

// Two columns aligned at the top: the company takes the width left over by a 12 pt gap and the 230
// pt column with number, date and state. Company details that are missing add no line.
BloquePtr cabecera(const PresupuestoCapitulado &p, const TenantConfig &c, const QxPdfFonts &f) {
    auto izq = columna();
    izq->agregar(izquierda(qs(c.nombreEmpresa), f.negrita(13)));
    const Estilo gris = f.normal(8, kGris);
    if (lleno(c.cif)) izq->agregar(izquierda(QStringLiteral("CIF/NIF: ") + qs(*c.cif), gris));
    const std::string direccion = c.direccionCompleta();
    if (!direccion.empty()) izq->agregar(izquierda(qs(direccion), gris));
    if (lleno(c.telefono)) izq->agregar(izquierda(QStringLiteral("Tel: ") + qs(*c.telefono), gris));
    if (lleno(c.email)) izq->agregar(izquierda(qs(*c.email), gris));

    auto der = columna();
    der->agregar(imp::texto(QStringLiteral("PRESUPUESTO CAPITULADO"), f.negrita(16, kAcento),
                            Alineacion::Derecha))
        .agregar(imp::hueco(4))
        .agregar(imp::texto(qs(p.numeroStr()), f.negrita(12), Alineacion::Derecha))
        .agregar(imp::hueco(4))
        .agregar(imp::texto(QStringLiteral("Fecha: ") + formatearFecha(p.fecha), gris,
                            Alineacion::Derecha))
        .agregar(imp::hueco(2))
        .agregar(std::make_unique<InsigniaEstadoPdf>(
            PresupuestoCapituladoPdf::estadoLabel(p.estado), f.negrita(8, kAcento)));
    std::vector<Parte> partes;
    partes.push_back(Parte{1, 0, std::move(izq)});
    partes.push_back(Parte{0, 12, imp::hueco(0)});
    partes.push_back(Parte{0, 230, std::move(der)});
    return imp::lado(std::move(partes), imp::Vertical::Arriba);
}

// Border colour and the corner radius of 4 are common to all boxes; callers that pass a border of
// 0 get the filled background alone.
BloquePtr recuadro(QColor fondo, double borde, QMarginsF interior,
                   std::unique_ptr<Columna> contenido) {
    return imp::caja(imp::Recuadro{borde, kRegla, fondo, interior, 4}, std::move(contenido));
}

// A table cell: `lateral` pt at the sides (6 but in the narrow number column), 5 pt above
// and below.
BloquePtr celda(BloquePtr contenido, double lateral) {
    // The space above and below belongs to the inner column and the side space to two empty parts,
    // so the content wraps within what is left between them.
    auto dentro = columna(5, 5);
    dentro->agregar(std::move(contenido));
    std::vector<Parte> partes;
    partes.push_back(Parte{0, lateral, imp::hueco(0)});
    partes.push_back(Parte{1, 0, std::move(dentro)});
    partes.push_back(Parte{0, lateral, imp::hueco(0)});
    return imp::lado(std::move(partes));
}

// Widths in points. The description has none of its own and takes the rest of the row: with these
// values, the full width less 205.
constexpr double kAnchoNumero = 20, kAnchoCantidad = 55, kAnchoPrecio = 65, kAnchoTotal = 65;
// Used by celda's caller and again in anchoNumero, so cell and column width change together.
constexpr double kLateralNumero = 2;

// The number column is 20 pt, wider only when a code ("12.34") would not fit it on one line.
double anchoNumero(const PresupuestoCapitulado &p, const QxPdfFonts &f) {
    double ancho = kAnchoNumero;
    // Must stay the font that filaPartida gives the code, or the measured width would not match
    // the printed one.
    const QFont fuente = f.negrita(8).fuente;
    for (size_t c = 0; c < p.capitulos.size(); ++c) {
        // Measures the last code of each chapter, the one with the most digits: chapter 2 with 15
        // lines is tested with "2.15". An empty chapter tests "n.0", which does no harm.
        const QString codigo =
            QStringLiteral("%1.%2").arg(c + 1).arg(p.capitulos[c].partidas.size());
        // Text plus 2 pt at each side plus 1 to spare: a code 12 pt wide needs 17 and the column
        // stays at 20, while one of 18 pt needs 23 and widens it.
        ancho = std::max(ancho, imp::anchoTexto(codigo, fuente) + 2 * kLateralNumero + 1);
    }
    return ancho;
}

BloquePtr filaTabla(std::vector<BloquePtr> celdas, QColor fondo, double reglaAbajo, double numero) {
    // One entry per cell, in column order, so no more than five cells may be passed. The 0 marks
    // the description, which the loop turns into weight 1.
    const double anchos[] = {numero, 0, kAnchoCantidad, kAnchoPrecio, kAnchoTotal};
    std::vector<Parte> partes;
    for (size_t i = 0; i < celdas.size(); ++i)
        partes.push_back(Parte{anchos[i] > 0 ? 0.0 : 1.0, anchos[i],
                               celda(std::move(celdas[i]), i == 0 ? kLateralNumero : 6)});
    auto fila = columna();
    auto contenido = columna();
    contenido->agregar(imp::lado(std::move(partes), imp::Vertical::Arriba));
    fila->agregar(imp::caja(imp::Recuadro{0, Qt::transparent, fondo, {}, 0}, std::move(contenido)));
    // The rule lies outside the coloured box, as a second entry of the column, so the background
    // ends above it.
    fila->agregar(imp::regla(kRegla, reglaAbajo, reglaAbajo));
    // Keeps the row and its rule on one page; without it a page break could part them.
    fila->indivisible();
    return fila;
}

// Goes through filaTabla with the same number width as the rows, which is what keeps the captions
// above their columns.
BloquePtr encabezadoTabla(const QxPdfFonts &f, double numero) {
    const Estilo e = f.negrita(8, kGris);
    std::vector<BloquePtr> c;
    c.push_back(izquierda(QStringLiteral("#"), e));
    c.push_back(izquierda(QStringLiteral("Descripción"), e));
    c.push_back(imp::texto(QStringLiteral("Cantidad"), e, Alineacion::Centro));
    c.push_back(imp::texto(QStringLiteral("Precio ud."), e, Alineacion::Derecha));
    c.push_back(imp::texto(QStringLiteral("Total"), e, Alineacion::Derecha));
    return filaTabla(std::move(c), kCaja, 0.3, numero);
}

// "1.  2 × 3 = 6 m²": the dimensions of the unit (depth only for m3; a line without
// depth writes its units without it).
QString lineaMedicionPdf(int n, const Medicion &m, const Partida &p) {
    QString t = QString::number(n) + QStringLiteral(".  ") + cantidad(m.ancho) +
                QStringLiteral(" × ") + cantidad(m.alto);
    // The depth is shown only if the unit is m3 and a value exists; the second test also guards
    // the reading of the optional.
    if (p.unidadMedida == "m3" && m.fondo) t += QStringLiteral(" × ") + cantidad(*m.fondo);
    // The result comes from the measurement itself and not from the factors printed before it,
    // which are already formatted text.
    return t + QStringLiteral(" = ") + cantidad(m.unidades()) + QLatin1Char(' ') +
           qs(etiquetaUnidad(p.unidadMedida));
}

BloquePtr filaPartida(const QString &codigo, const Partida &p, const QxPdfFonts &f, bool ultima,
                      double numero) {
    auto desc = columna();
    desc->agregar(izquierda(qs(p.nombre), f.negrita(9)));
    if (!p.descripcion.empty()) desc->agregar(izquierda(qs(p.descripcion), f.normal(8, kGris)));
    // Measurements are listed only if the line is counted by them, so any stored on another kind
    // of line are not printed. The test for an empty list avoids a gap with nothing under it.
    if (p.usaMediciones() && !p.mediciones.empty()) {
        desc->agregar(imp::hueco(3));
        for (size_t i = 0; i < p.mediciones.size(); ++i) {
            std::vector<Parte> sangria;
            sangria.push_back(Parte{0, 8, imp::hueco(0)});
            sangria.push_back(Parte{
                1, 0,
                izquierda(lineaMedicionPdf(int(i) + 1, p.mediciones[i], p), f.normal(7, kGris))});
            desc->agregar(imp::lado(std::move(sangria)));
        }
    }
    const QString unidad = qs(etiquetaUnidad(p.unidadMedida));
    // The quantity on paper: the sum of the measurements where they are used, otherwise the
    // quantity entered.
    const double cant = p.usaMediciones() ? p.totalUnidades() : p.cantidad;
    std::vector<BloquePtr> c;
    c.push_back(imp::texto(codigo, f.negrita(8, kGris), Alineacion::Centro));
    c.push_back(std::move(desc));
    c.push_back(
        imp::texto(cantidad(cant) + QLatin1Char(' ') + unidad, f.normal(9), Alineacion::Centro));
    const double total = p.totalUnidades() * p.precioUnitario;
    // The decimals depend on quantity and total as well as on the price, so both have to be worked
    // out first.
    const int decimales = decimalesPrecioUnitario(p.precioUnitario, cant, total);
    c.push_back(imp::texto(formatearNumero(p.precioUnitario, decimales) + QStringLiteral(" €"),
                           f.normal(9), Alineacion::Derecha));
    c.push_back(imp::texto(formatearEuros(total), f.negrita(9), Alineacion::Derecha));
    // The last row gets the thicker rule, 0.5 instead of 0.3, to close the table.
    return filaTabla(std::move(c), Qt::white, ultima ? 0.5 : 0.3, numero);
}

void capitulo(std::vector<BloquePtr> &cuerpo, int n, const Capitulo &c, const QxPdfFonts &f,
              double numero) {
    const Estilo blanco = f.negrita(10, Qt::white);
    auto banda = columna();
    // The amount gets a column of its text width plus 8 pt, and the title, with weight 1, wraps in
    // the rest, so a long title does not push the amount off its line.
    banda->agregar(imp::fila(
        {imp::Celda{1, QStringLiteral("Capítulo %1 · ").arg(n) + qs(c.titulo), blanco},
         imp::Celda{0, formatearEuros(c.totalSinIva()), blanco, Alineacion::Derecha,
                    imp::anchoTexto(formatearEuros(c.totalSinIva()), blanco.fuente) + 8}}));
    cuerpo.push_back(recuadro(kAcento, 0, QMarginsF(10, 6, 10, 6), std::move(banda)));
    cuerpo.push_back(imp::hueco(4));
    // A chapter without lines prints its band alone; otherwise a table heading would stand there
    // with no rows.
    if (!c.partidas.empty()) {
        std::vector<BloquePtr> filas;
        // Codes count from 1 within the chapter, so the third line of chapter 2 is "2.3". The
        // comparison with the size marks the last row for its closing rule.
        for (size_t i = 0; i < c.partidas.size(); ++i)
            filas.push_back(filaPartida(QStringLiteral("%1.%2").arg(n).arg(i + 1), c.partidas[i], f,
                                        i + 1 == c.partidas.size(), numero));
        cuerpo.push_back(imp::tabla(encabezadoTabla(f, numero), std::move(filas)));
    }
    cuerpo.push_back(imp::hueco(14));
}

// The value column is as wide as its text plus 4 pt, so amounts stay on one line and long labels
// wrap beside them.
BloquePtr lineaResumen(const QString &etiqueta, const QString &valor, Estilo e) {
    return imp::fila(
        {imp::Celda{1, etiqueta, e},
         imp::Celda{0, valor, e, Alineacion::Derecha, imp::anchoTexto(valor, e.fuente) + 4}});
}

void totales(std::vector<BloquePtr> &cuerpo, const PresupuestoCapitulado &p, const QxPdfFonts &f) {
    const QString total = formatearEuros(p.totalSinIva());
    auto bloque = columna();
    // With fewer than two chapters a summary would only repeat the total, so a narrow block with
    // the total alone is printed and the function ends here.
    if (p.capitulos.size() < 2) {
        bloque->agregar(imp::regla(kRegla, 0.5, 0.5));
        auto linea = columna(2, 2);
        linea->agregar(lineaResumen(QStringLiteral("TOTAL SIN IVA"), total, f.negrita(11)));
        bloque->agregar(std::move(linea));
        cuerpo.push_back(alaDerecha(std::move(bloque), 220));
        return;
    }
    cuerpo.push_back(imp::regla(kRegla, 0.5, 0.5));
    cuerpo.push_back(imp::hueco(8));
    bloque->agregar(
        izquierda(QStringLiteral("RESUMEN POR CAPÍTULOS"), espaciado(f.negrita(7, kGris), 0.8)));
    bloque->agregar(imp::hueco(6));
    // Numbers the chapters from 1 in list order, as buildBytes does, so "Cap. 2" here is the band
    // "Capítulo 2" above.
    for (size_t i = 0; i < p.capitulos.size(); ++i) {
        const Capitulo &c = p.capitulos[i];
        auto linea = columna(2, 2);
        linea->agregar(lineaResumen(QStringLiteral("Cap. %1 · ").arg(i + 1) + qs(c.titulo),
                                    formatearEuros(c.totalSinIva()), f.normal(8)));
        bloque->agregar(std::move(linea));
    }
    bloque->agregar(imp::regla(kRegla, 0.5, 0.5));
    auto linea = columna(2, 2);
    linea->agregar(lineaResumen(QStringLiteral("TOTAL SIN IVA"), total, f.negrita(11)));
    bloque->agregar(std::move(linea));
    cuerpo.push_back(alaDerecha(std::move(bloque), 260));
    cuerpo.push_back(imp::hueco(8));
}

// The 30 pt gap is the room for signing, above the rule and its caption.
BloquePtr bloqueFirma(const QString &leyenda, const QxPdfFonts &f) {
    auto b = columna();
    b->agregar(izquierda(leyenda, f.negrita(8, kGris)))
        .agregar(imp::hueco(30))
        .agregar(imp::regla(kRegla, 0.5, 0.5))
        .agregar(izquierda(QStringLiteral("Fecha y firma"), f.normal(7, kGris)));
    return b;
}

void cierre(std::vector<BloquePtr> &cuerpo, const PresupuestoCapitulado &p, const TenantConfig &c,
            const QxPdfFonts &f) {
    // The gap is inside the condition too, so without notes only the 24 pt before the signatures
    // remain.
    if (lleno(p.notas)) {
        cuerpo.push_back(imp::hueco(20));
        auto notas = columna();
        notas
            ->agregar(izquierda(QStringLiteral("CONDICIONES Y NOTAS"),
                                espaciado(f.negrita(7, kGris), 0.9)))
            .agregar(imp::hueco(6))
            .agregar(izquierda(qs(*p.notas), f.normal(9)));
        cuerpo.push_back(recuadro(kCaja, 0.5, QMarginsF(12, 10, 12, 10), std::move(notas)));
    }
    cuerpo.push_back(imp::hueco(24));
    // Two parts of equal weight share what the 40 pt gap leaves: a width of 540 gives each
    // signature 250.
    std::vector<Parte> firmas;
    firmas.push_back(Parte{1, 0, bloqueFirma(QStringLiteral("Por el cliente"), f)});
    firmas.push_back(Parte{0, 40, imp::hueco(0)});
    firmas.push_back(Parte{1, 0, bloqueFirma(QStringLiteral("Por ") + qs(c.nombreEmpresa), f)});
    cuerpo.push_back(imp::lado(std::move(firmas)));
}

// Called with the page number and the page count, so the blocks are made anew for each call and
// moved out to the caller.
std::vector<BloquePtr> pie(const QxPdfFonts &f, const QString &web, int pagina, int paginas) {
    std::vector<BloquePtr> v;
    v.push_back(imp::regla(kRegla, 0.4, 0.4));
    v.push_back(imp::hueco(3));
    const Estilo e = f.normal(7, kGris);
    QString marca = QStringLiteral("Quexal");
    // A blank address leaves the brand name alone, without a dangling separator.
    if (!web.trimmed().isEmpty()) marca += QStringLiteral(" · ") + web.trimmed();
    v.push_back(imp::fila({imp::Celda{1, marca, e},
                           imp::Celda{1, QStringLiteral("Pág. %1 / %2").arg(pagina).arg(paginas), e,
                                      Alineacion::Derecha}}));
    return v;
}

}  // namespace pdf_capitulado

QString PresupuestoCapituladoPdf::estadoLabel(const std::string &estado) {
    if (estado == "enviado") return QStringLiteral("Enviado");
    if (estado == "aceptado") return QStringLiteral("Aceptado");
    if (estado == "en_ejecucion") return QStringLiteral("En ejecución");
    if (estado == "completado") return QStringLiteral("Completado");
    // Any state not named above, an empty one included, is shown as a draft.
    return QStringLiteral("Borrador");
}

// Keeps a-z and 0-9 after lower-casing and turns each run of other characters into a single
// underscore: "Reforma baño 2º" gives "reforma_ba_o_2_". Accented letters count as other
// characters, and underscores at the ends are not trimmed.
QString PresupuestoCapituladoPdf::slugify(const QString &texto) {
    QString r;
    bool enRacha = false;
    for (uint cp : texto.toLower().toUcs4()) {
        const bool vale = (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9');
        if (vale) {
            // Only ASCII letters and digits get here, so the code point fits into one QChar.
            r += QChar(char16_t(cp));
            enRacha = false;
        } else if (!enRacha) {
            r += QLatin1Char('_');
            enRacha = true;
        }
    }
    return r;
}

QString PresupuestoCapituladoPdf::nombreArchivo(const PresupuestoCapitulado &p) {
    // Number "P-12" and title "Baño" give "P-12_ba_o.pdf" before nombreArchivoSeguro; with an
    // empty title the underscore stays, as in "P-12_.pdf".
    return nombreArchivoSeguro(QString::fromStdString(p.numeroStr()) + QLatin1Char('_') +
                               slugify(QString::fromStdString(p.titulo)) + QStringLiteral(".pdf"));
}

QByteArray PresupuestoCapituladoPdf::buildBytes(const PresupuestoCapitulado &p,
                                                const TenantConfig &c, const QString &web) {
    namespace pc = pdf_capitulado;
    namespace imp = impresion;
    const QxPdfFonts f = QxPdfFonts::load();
    std::vector<imp::BloquePtr> cuerpo;
    cuerpo.push_back(pc::cabecera(p, c, f));
    cuerpo.push_back(imp::hueco(16));
    // The box goes in together with its gap, as does the client's below, so a missing one leaves
    // no hole.
    if (!p.titulo.empty()) {
        auto t = pc::columna();
        t->agregar(pc::izquierda(pc::qs(p.titulo), f.negrita(12, pc::kAcento)));
        cuerpo.push_back(pc::recuadro(pc::kTinte, 0, QMarginsF(12, 8, 12, 8), std::move(t)));
        cuerpo.push_back(imp::hueco(12));
    }
    if (pc::lleno(p.clienteNombre)) {
        auto cl = pc::columna();
        cl->agregar(
              pc::izquierda(QStringLiteral("CLIENTE"), pc::espaciado(f.negrita(7, pc::kGris), 0.8)))
            .agregar(imp::hueco(4))
            .agregar(pc::izquierda(pc::qs(*p.clienteNombre), f.negrita(11)));
        cuerpo.push_back(pc::recuadro(pc::kCaja, 0, QMarginsF(12, 10, 12, 10), std::move(cl)));
        cuerpo.push_back(imp::hueco(14));
    }
    cuerpo.push_back(imp::regla(pc::kRegla, 0.5, 0.5));
    cuerpo.push_back(imp::hueco(12));
    // Worked out once over all chapters, before the first is laid out, because a later chapter may
    // need the wider column.
    const double numero = pc::anchoNumero(p, f);
    for (size_t i = 0; i < p.capitulos.size(); ++i)
        pc::capitulo(cuerpo, int(i) + 1, p.capitulos[i], f, numero);
    pc::totales(cuerpo, p, f);
    pc::cierre(cuerpo, p, c, f);

    imp::PoliticaPaginas::Opciones o;
    o.margenes = QMarginsF(pc::kMargen, pc::kMargen, pc::kMargen, pc::kMargen);
    // Holds copies of the fonts and the address, so the foot does not depend on the caller's
    // objects.
    o.pie = [f, web](int pagina, int paginas) { return pc::pie(f, web, pagina, paginas); };
    const QString titulo = QString::fromStdString(p.numeroStr());
    // Takes over the body and the options, so neither may be used after this; the quotation number
    // becomes the PDF title.
    return imp::Maqueta(std::move(cuerpo), std::make_shared<imp::PoliticaPaginas>(std::move(o)))
        .pdf(titulo);
}

// Quotation, configuration and address are taken by value to survive suspension, but `compartir`
// is a reference: the caller must keep it alive until the task has finished.
QCoro::Task<QString> PresupuestoCapituladoPdf::generar(PresupuestoCapitulado presupuesto,
                                                       TenantConfig config, QString web,
                                                       Compartir &compartir) {
    QByteArray pdf = buildBytes(presupuesto, config, web);
    QString nombre = nombreArchivo(presupuesto);
    co_return co_await compartir.compartir(std::move(nombre), std::move(pdf));
}

}  // namespace qx
