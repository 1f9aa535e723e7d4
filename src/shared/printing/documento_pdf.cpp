/*
 * Composes a business document as an A4 PDF and either shares the file or opens the print dialog
 * with it. generar() and imprimir() first fetch the logo, carrying on without one if that fails,
 * and then both rely on componer(), so the two outputs have the same layout. componer() settles
 * colour and text styles, appends the blocks from top to bottom and leaves page breaks, footer and
 * bank details to a page policy. Small static functions decide from the document and the company
 * settings what appears, such as the QR link, the bank details or the cleaned notes. Heights known
 * only after measuring, those of the footer and the bank block, are worked out before the policy
 * is built.
 */
#include "shared/printing/documento_pdf.h"

#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/models/desglose_iva.h"
#include "shared/models/etiquetas_documento.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/fuente_logos.h"
#include "shared/printing/maquetacion.h"
#include "shared/printing/qx_pdf_fonts.h"
#include "shared/printing/ticket_printer.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace qx {

using namespace impresion;

namespace {

const QColor kGrisFondo(0xF5, 0xF5, 0xF5);
const QColor kGrisPequeno(0x61, 0x61, 0x61);
const QColor kGrisEtiqueta(0x75, 0x75, 0x75);
const QColor kGrisPie(0x9E, 0x9E, 0x9E);
const QColor kDivisor(0xE0, 0xE0, 0xE0);
const QColor kReglaTabla(0xBD, 0xBD, 0xBD);
const QColor kReglaFilas(0xEE, 0xEE, 0xEE);
// Page margin in points on all four sides. The content width and the bottom edge of the bank
// details are both derived from it, so they follow when it changes.
constexpr double kMargen = 32;

// Letter spacing is part of the font, so measuring and painting both see it.
Estilo espaciado(Estilo e, double espacio) {
    // Works on its own copy of the style, so the caller's remains without spacing.
    e.fuente.setLetterSpacing(QFont::AbsoluteSpacing, espacio);
    return e;
}

// A text kept to its own width, painted against the right (or left) edge on a filled,
// rounded box: the number badge.
class Insignia final : public Bloque {
public:
    Insignia(QString texto, Estilo estilo, QColor fondo, double radio, QMarginsF interior)
        : texto_(std::move(texto)), estilo_(std::move(estilo)), fondo_(fondo), radio_(radio),
          interior_(interior) {}
    double medir(double ancho) override {
        // A number 60 pt wide with 10 pt of padding on each side gives a badge of 80.5; the half
        // point is slack against wrapping. The badge never exceeds the width on offer.
        ancho_ = std::min(ancho, anchoTexto(texto_, estilo_.fuente) + interior_.left() +
                                     interior_.right() + 0.5);
        // The inner block is created here, so pintar() depends on medir() having run before it.
        contenido_ = texto(texto_, estilo_, Alineacion::Izquierda);
        return contenido_->medir(ancho_ - interior_.left() - interior_.right()) + interior_.top() +
               interior_.bottom();
    }
    void pintar(QPainter &p, const QRectF &area) const override {
        // Placed from the right edge of the area, to line up with the right-aligned texts above
        // and below it in the header.
        const QRectF caja(area.right() - ancho_, area.top(), ancho_, area.height());
        // The brush, the missing pen and the antialiasing are undone before the text is painted,
        // so they do not reach it or later blocks.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fondo_);
        p.drawRoundedRect(caja, radio_, radio_);
        p.restore();
        contenido_->pintar(p, caja.marginsRemoved(interior_));
    }

private:
    QString texto_;
    Estilo estilo_;
    QColor fondo_;
    double radio_;
    QMarginsF interior_;
    double ancho_ = 0;
    BloquePtr contenido_;
};

// An image scaled to fit a fixed area without distortion, centred in it.
class ImagenEnArea final : public Bloque {
public:
    ImagenEnArea(QImage imagen, QSizeF area) : imagen_(std::move(imagen)), area_(area) {}
    // The height is fixed whatever width is offered, and a null image takes up the same room while
    // painting nothing.
    double medir(double) override { return area_.height(); }
    void pintar(QPainter &p, const QRectF &area) const override {
        if (imagen_.isNull()) return;
        // An image of 200 x 50 in an area of 90 x 50 becomes 90 x 22.5 and starts 13.75 below the
        // top. Smaller images are enlarged in the same way.
        QSizeF t = QSizeF(imagen_.size()).scaled(area_, Qt::KeepAspectRatio);
        const QRectF destino(area.left() + (area_.width() - t.width()) / 2,
                             area.top() + (area_.height() - t.height()) / 2, t.width(), t.height());
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(destino, imagen_);
        p.restore();
    }

private:
    QImage imagen_;
    QSizeF area_;
};

std::unique_ptr<Columna> columna() { return std::make_unique<Columna>(); }

// Blocks side by side with horizontal padding around each cell of the lines table.
struct CeldaTabla {
    double ancho = 0;  // 0: the rest of the width
    BloquePtr bloque;
};
// General form of a table row, where a cell can hold any block. Vertical padding and background
// belong to an outer box around the whole row, so the colour runs without gaps from the first cell
// to the last.
BloquePtr filaTabla(std::vector<CeldaTabla> celdas, double arriba, double abajo, QColor fondo) {
    std::vector<Parte> partes;
    for (auto &c : celdas) {
        auto dentro = columna();
        dentro->agregar(std::move(c.bloque));
        // The narrow percentage columns keep their captions on one line.
        const double lateral = c.ancho > 0 && c.ancho < 40 ? 3 : 8;
        auto caja_ =
            caja(Recuadro{0, Qt::transparent, Qt::transparent, QMarginsF(lateral, 0, lateral, 0)},
                 std::move(dentro));
        // A part has either a weight or a fixed width: a cell with width 0 gets weight 1 and takes
        // what the fixed columns leave.
        partes.push_back(Parte{c.ancho > 0 ? 0.0 : 1.0, c.ancho, std::move(caja_)});
    }
    auto fila_ = columna();
    // Centred, so that single-line figures stand at mid-height beside a name with its description
    // below.
    fila_->agregar(lado(std::move(partes), Vertical::Centro));
    return caja(Recuadro{0, Qt::transparent, fondo, QMarginsF(0, arriba, 0, abajo)},
                std::move(fila_));
}

// A row of single texts with the same widths and padding as filaTabla, as one block.
struct TextoTabla {
    double ancho = 0;  // 0: the rest of the width
    QString texto;
    Estilo estilo;
    Alineacion alineacion = Alineacion::Izquierda;
};
BloquePtr filaSimple(std::vector<TextoTabla> textos) {
    std::vector<Celda> celdas;
    for (auto &t : textos) {
        // The same limit and paddings as in filaTabla(). Rows of both kinds alternate in one
        // table, so a change in only one of them would put the columns out of line.
        const double lateral = t.ancho > 0 && t.ancho < 40 ? 3 : 8;
        celdas.push_back(Celda{0, QString(), t.estilo, Alineacion::Izquierda, lateral});
        // The text cell gets the column less its two paddings, which are separate empty cells: 62
        // is 8 + 46 + 8, and 36 is 3 + 30 + 3. A width of 0 becomes weight 1.
        Celda c{t.ancho > 0 ? 0.0 : 1.0, std::move(t.texto), std::move(t.estilo), t.alineacion,
                t.ancho > 0 ? t.ancho - 2 * lateral : 0};
        celdas.push_back(std::move(c));
        celdas.push_back(Celda{0, QString(), t.estilo, Alineacion::Izquierda, lateral});
    }
    auto c = columna();
    c->agregar(fila(std::move(celdas)));
    // The 7 pt above and below equal what tablaLineas() passes to filaTabla(), so both kinds of
    // row have the same spacing.
    return caja(Recuadro{0, Qt::transparent, Qt::transparent, QMarginsF(0, 7, 0, 7)}, std::move(c));
}

// A label at the left and a value at the right, 3 pt above and below.
BloquePtr filaTotal(const QString &etiqueta, const QString &valor, const Estilo &eEtiqueta,
                    const Estilo &eValor) {
    auto c = columna();
    c->agregar(fila({Celda{1, etiqueta, eEtiqueta, Alineacion::Izquierda},
                     Celda{1, valor, eValor, Alineacion::Derecha}}));
    return caja(Recuadro{0, Qt::transparent, Qt::transparent, QMarginsF(0, 3, 0, 3)}, std::move(c));
}

QString porcentaje(double v) { return formatearFijo(v, 0) + QLatin1Char('%'); }
// A discount as it is applied (12,5%), so that the printed line adds up.
QString porcentajeDescuento(double v) {
    // "12,50" loses one zero and gives "12,5%"; "10,00" shrinks to "10," and then loses the comma,
    // giving "10%". Requiring a comma in the loop protects the zeros of the whole part.
    QString t = formatearNumero(v, 2);
    while (t.endsWith(QLatin1Char('0')) && t.contains(QLatin1Char(','))) t.chop(1);
    if (t.endsWith(QLatin1Char(','))) t.chop(1);
    return t + QLatin1Char('%');
}

}  // namespace

QColor DocumentoPdf::colorTipo(TipoDocumento tipo) {
    // Used only when the company has no readable colour of its own. Quotes and proformas share one
    // colour, and the black after the switch answers a value outside the enumeration.
    switch (tipo) {
    case TipoDocumento::factura:
        return QColor(0x78, 0x64, 0xC8);
    case TipoDocumento::presupuesto:
    case TipoDocumento::proforma:
        return QColor(0x1A, 0x91, 0x6E);
    case TipoDocumento::albaran:
        return QColor(0xB0, 0x7D, 0x04);
    case TipoDocumento::informeTecnico:
        return QColor(0x08, 0x91, 0xB2);
    }
    return Qt::black;
}

QString DocumentoPdf::nombreArchivo(const Documento &d) {
    // Slashes in the number become hyphens, 2024/7 turning into 2024-7, because a slash would read
    // as a folder separator. The whole name then goes through nombreArchivoSeguro().
    return nombreArchivoSeguro(TipoDocumentoExt::etiqueta(d.tipo).toLower() + QLatin1Char('_') +
                               q(d.numero).replace(QLatin1Char('/'), QLatin1Char('-')) +
                               QStringLiteral(".pdf"));
}

std::optional<QString> DocumentoPdf::enlaceQr(const Documento &d, const TenantConfig &c) {
    // Needs an invoice that already has its fingerprint and a company with a tax number. Without a
    // link componer() leaves out the whole verification block.
    if (d.tipo != TipoDocumento::factura || !d.verifactu.huella || !conTexto(c.cif))
        return std::nullopt;
    return q(enlaceQrRegistro(d, *c.cif));
}

bool DocumentoPdf::llevaDatosBancarios(const Documento &d, const TenantConfig &c) {
    // Accounts to print are the first condition. After that the document's own payment method
    // decides, so one settled in cash shows no accounts even if the company accepts transfers; the
    // company's setting counts only while the document names no method.
    if (!conTexto(c.cuentasBancarias)) return false;
    if (d.metodoCobro) return MedioPago::es(*d.metodoCobro, MedioPago::transferencia);
    return c.acepta(MedioPago::transferencia);
}

QString DocumentoPdf::notas(const Documento &d, const TenantConfig &c) {
    if (!d.observaciones) return {};
    QString n = q(*d.observaciones);
    // For a transfer the accounts have their own block on the last page, so a copy of the same
    // text inside the notes would print them twice.
    if (d.metodoCobro && MedioPago::es(*d.metodoCobro, MedioPago::transferencia) &&
        c.cuentasBancarias) {
        const QString cuentas = q(*c.cuentasBancarias).trimmed();
        // Removes every exact occurrence of the trimmed text; accounts written in another form
        // stay in the notes.
        if (!cuentas.isEmpty()) n.remove(cuentas);
        // Drops the blanks the removal may leave at the ends. Notes that held nothing but the
        // accounts become empty, and their heading is then not printed.
        n = n.trimmed();
    }
    return n;
}

std::optional<QColor> DocumentoPdf::leerColor(const std::optional<std::string> &texto) {
    // Any text that cannot be read as hexadecimal gives no colour, and componer() then uses the
    // one of the document type.
    if (!texto || texto->empty()) return std::nullopt;
    QString t = q(*texto);
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    bool ok = false;
    const qulonglong v = t.toULongLong(&ok, 16);
    if (!ok || t.isEmpty()) return std::nullopt;
    // "#7864C8" gives 120, 100 and 200. Only the lowest 24 bits count, so two more digits in front
    // change nothing.
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

QColor DocumentoPdf::colorClaro(const QColor &c) {
    // Mixes 7 % of the colour with 93 % of white: channel 120 gives 245.55, rounded to 246, and
    // channel 0 gives 237. Even a black document colour therefore yields a pale band.
    auto mezcla = [](int canal) { return qRound((0.07 * canal / 255.0 + 0.93) * 255.0); };
    return QColor(mezcla(c.red()), mezcla(c.green()), mezcla(c.blue()));
}

QStringList DocumentoPdf::partirDireccion(const std::optional<std::string> &direccion) {
    if (!direccion) return {};
    const QString t = q(*direccion).trimmed();
    if (t.isEmpty()) return {};
    // Looks for the first comma followed by five digits, the form of a postal code. The pattern is
    // static so that it is prepared only once.
    static const QRegularExpression cp(QStringLiteral(",\\s*\\d{5}"));
    const auto m = cp.match(t);
    if (m.hasMatch()) {
        const QString uno = t.left(m.capturedStart()).trimmed();
        // The + 1 skips the comma itself: "Calle Mayor 1, 28013 Madrid" becomes "Calle Mayor 1"
        // and "28013 Madrid".
        const QString dos = t.mid(m.capturedStart() + 1).trimmed();
        // An address that begins with the comma has no first half and stays in one piece.
        if (!uno.isEmpty() && !dos.isEmpty()) return {uno, dos};
    }
    return {t};
}

std::vector<std::pair<double, double>>
DocumentoPdf::desgloseIva(const std::vector<LineaDocumento> &lineas) {
    // Pairs of rate and tax amount, taken from the same grouping that componer() uses for the
    // printed VAT rows.
    std::vector<std::pair<double, double>> r;
    for (const GrupoDesgloseIva &g : DesgloseIva::deDocumento(lineas).grupos)
        r.emplace_back(g.tipo, g.cuota);
    return r;
}

namespace {

// The document's colour and text styles, shared by its blocks.
struct EstilosDocumento {
    // A reference, not a copy: the fonts belong to componer() and have to outlive this struct.
    // Code that runs later, such as the footer, therefore captures single styles by value instead
    // of this struct.
    const QxPdfFonts &f;
    QColor color;
    Estilo cuerpo;
    Estilo cuerpoNegrita;
    Estilo pequeno;
    Estilo rotulo;
    Estilo seccion;
};

QString eur(double v) { return formatearEuros(v); }
BloquePtr izq(QString t, Estilo e) {
    return texto(std::move(t), std::move(e), Alineacion::Izquierda);
}
BloquePtr der(QString t, Estilo e) {
    return texto(std::move(t), std::move(e), Alineacion::Derecha);
}

// Type, number and dates on the right, the logo on the left, on a tinted band.
BloquePtr bandaCabecera(const Documento &d, const QImage &logo, const EstilosDocumento &e,
                        const QColor &tinte) {
    const QxPdfFonts &f = e.f;
    const QColor &color = e.color;
    const Estilo &pequeno = e.pequeno;
    auto derecha = columna();
    derecha->agregar(der(TipoDocumentoExt::etiqueta(d.tipo).toUpper(), f.negrita(22, color)))
        .agregar(hueco(6))
        .agregar(std::make_unique<Insignia>(q(d.numero), f.negrita(11, Qt::white), color, 3,
                                            QMarginsF(10, 4, 10, 4)))
        .agregar(hueco(6))
        .agregar(der(QStringLiteral("Fecha: ") + formatearFecha(d.fecha), pequeno));
    if (d.fechaVencimiento)
        derecha->agregar(
            der(QStringLiteral("Vence: ") + formatearFecha(*d.fechaVencimiento), pequeno));
    std::vector<Parte> partes;
    // Without a logo its part is left out altogether; the elastic empty part that follows keeps
    // type, number and dates at the right in both cases.
    if (!logo.isNull())
        partes.push_back(Parte{0, 90, std::make_unique<ImagenEnArea>(logo, QSizeF(90, 50))});
    partes.push_back(Parte{1, 0, hueco(0)});
    partes.push_back(Parte{0, 240, std::move(derecha)});
    auto dentro = columna();
    dentro->agregar(lado(std::move(partes), Vertical::Centro));
    return caja(Recuadro{0.8, color, tinte, QMarginsF(20, 20, 20, 20), 6}, std::move(dentro));
}

// Issuer and recipient side by side.
BloquePtr bloquePartes(const Documento &d, const TenantConfig &c, const EstilosDocumento &e) {
    const QxPdfFonts &f = e.f;
    const QColor &color = e.color;
    const Estilo &pequeno = e.pequeno;
    const Estilo &rotulo = e.rotulo;
    auto emisor = columna();
    emisor->agregar(izq(QStringLiteral("EMISOR"), rotulo))
        .agregar(hueco(6))
        .agregar(izq(q(c.nombreEmpresa), f.negrita(11)));
    if (conTexto(c.nombreComercial)) emisor->agregar(izq(q(*c.nombreComercial), pequeno));
    if (c.cif) emisor->agregar(izq(QStringLiteral("CIF/NIF: ") + q(*c.cif), pequeno));
    // The address goes through the same splitter as the recipient's, so street and postal code get
    // separate lines in both boxes. An absent address adds no lines.
    for (const QString &l : DocumentoPdf::partirDireccion(c.direccionCompleta()))
        emisor->agregar(izq(l, pequeno));
    if (c.telefono) emisor->agregar(izq(QStringLiteral("Tel: ") + q(*c.telefono), pequeno));
    if (c.email) emisor->agregar(izq(q(*c.email), pequeno));

    auto destino = columna();
    destino->agregar(izq(QStringLiteral("DESTINATARIO"), rotulo))
        .agregar(hueco(6))
        .agregar(izq(q(d.clienteNombre), f.negrita(11)));
    if (conTexto(d.clienteNombreComercial))
        destino->agregar(izq(q(*d.clienteNombreComercial), pequeno));
    if (d.clienteNif)
        destino->agregar(izq(QStringLiteral("NIF/CIF: ") + q(*d.clienteNif), pequeno));
    for (const QString &l : DocumentoPdf::partirDireccion(d.clienteDireccion))
        destino->agregar(izq(l, pequeno));
    if (conTexto(d.clienteTelefono))
        destino->agregar(izq(QStringLiteral("Tel: ") + q(*d.clienteTelefono), pequeno));
    if (conTexto(d.clienteEmail)) destino->agregar(izq(q(*d.clienteEmail), pequeno));

    const Recuadro r{1.5, color, kGrisFondo, QMarginsF(14, 14, 14, 14), 4};
    // Equal weights around a fixed gap of 14 pt give both boxes the same width, whatever their
    // contents. They are aligned at the top.
    std::vector<Parte> partes;
    partes.push_back(Parte{1, 0, caja(r, std::move(emisor))});
    partes.push_back(Parte{0, 14, hueco(0)});
    partes.push_back(Parte{1, 0, caja(r, std::move(destino))});
    return lado(std::move(partes), Vertical::Arriba);
}

// The lines table: its heading row, then one row per line.
BloquePtr tablaLineas(const Documento &d, const DesgloseIva &desglose, const EstilosDocumento &e) {
    // `desglose` has to come from these same lines: its amounts are looked up by line position.
    const QxPdfFonts &f = e.f;
    const QColor &color = e.color;
    const Estilo &cuerpo = e.cuerpo;
    const Estilo &cuerpoNegrita = e.cuerpoNegrita;
    const Estilo &pequeno = e.pequeno;
    auto lineas = columna();
    const Estilo th = f.negrita(8, Qt::white);
    auto celda = [](double ancho, BloquePtr bloque) {
        return CeldaTabla{ancho, std::move(bloque)};
    };
    // One form with the prices beside it, the unit kept on the quantity's line: the column
    // is 52 pt, or as wide as its widest quantity and unit with the cell's padding.
    std::vector<QString> cantidades;
    double anchoCant = 52;
    for (const LineaDocumento &l : d.lineas) {
        // A no-break space joins quantity and unit, so the cell cannot wrap between the two.
        cantidades.push_back(formatearCantidadNumero(l.cantidad) + QChar(0x00A0) + q(l.unidad));
        // The 17 is the cell's padding of 8 on each side plus 1 of slack. A widest text of 40.2 pt
        // gives 41 + 17 = 58, while one of 30 gives 47 and the column stays at 52.
        anchoCant =
            std::max(anchoCant, std::ceil(anchoTexto(cantidades.back(), cuerpo.fuente)) + 17);
    }
    {
        // Heading cells use the same widths as the rows below, anchoCant included, so that column
        // had to be settled before this point.
        std::vector<CeldaTabla> cab;
        cab.push_back(celda(0, izq(QStringLiteral("Descripción"), th)));
        cab.push_back(celda(anchoCant, texto(QStringLiteral("Cant."), th, Alineacion::Centro)));
        cab.push_back(celda(62, der(QStringLiteral("P. Unit."), th)));
        cab.push_back(celda(36, texto(QStringLiteral("Dto%"), th, Alineacion::Centro)));
        cab.push_back(celda(36, texto(QStringLiteral("IVA%"), th, Alineacion::Centro)));
        cab.push_back(celda(68, der(QStringLiteral("Importe"), th)));
        lineas->agregar(filaTabla(std::move(cab), 7, 7, color));
    }
    for (size_t i = 0; i < d.lineas.size(); ++i) {
        const LineaDocumento &l = d.lineas[i];
        // The amount is taken from the breakdown and not worked out again here, so the column
        // agrees with the rounding used for the VAT.
        const QString importe = formatearNumero(desglose.importesLinea[i]);
        // The decimals of the unit price depend on quantity, amount and discount as well, not on
        // the price alone.
        const QString precio = formatearNumero(
            l.precio,
            decimalesPrecioUnitario(l.precio, l.cantidad, desglose.importesLinea[i], l.descuento));
        // Rules go between lines only; the heading's coloured band already closes the top.
        if (i > 0) lineas->agregar(regla(kReglaFilas, 0.3, 0.3));
        const QString &cantidad = cantidades[i];
        const QString dto =
            l.descuento > 0 ? porcentajeDescuento(l.descuento) : QStringLiteral("-");
        // Both branches print the same six columns, so a change of width, style or order has to be
        // made in each of them.
        if (!conTexto(l.descripcion)) {
            // One block for the whole row: the common case stays cheap to lay out.
            lineas->agregar(filaSimple({{0, q(l.nombre), cuerpoNegrita, Alineacion::Izquierda},
                                        {anchoCant, cantidad, cuerpo, Alineacion::Centro},
                                        {62, precio, cuerpo, Alineacion::Derecha},
                                        {36, dto, cuerpo, Alineacion::Centro},
                                        {36, porcentaje(l.iva), cuerpo, Alineacion::Centro},
                                        {68, importe, cuerpoNegrita, Alineacion::Derecha}}));
            continue;
        }
        // Name and description form one cell, which filaSimple() cannot hold, so this row uses the
        // general form.
        auto desc = columna();
        desc->agregar(izq(q(l.nombre), cuerpoNegrita));
        desc->agregar(izq(q(*l.descripcion), pequeno));
        std::vector<CeldaTabla> fila_;
        fila_.push_back(celda(0, std::move(desc)));
        fila_.push_back(celda(anchoCant, texto(cantidad, cuerpo, Alineacion::Centro)));
        fila_.push_back(celda(62, der(precio, cuerpo)));
        fila_.push_back(celda(36, texto(dto, cuerpo, Alineacion::Centro)));
        fila_.push_back(celda(36, texto(porcentaje(l.iva), cuerpo, Alineacion::Centro)));
        fila_.push_back(celda(68, der(importe, cuerpoNegrita)));
        lineas->agregar(filaTabla(std::move(fila_), 7, 7, Qt::transparent));
    }
    lineas->agregar(regla(kReglaTabla, 0.5, 0.5));
    return lineas;
}

// Subtotal, VAT per rate and the total bar, on the right.
BloquePtr bloqueTotales(const Documento &d, const DesgloseIva &desglose,
                        const EstilosDocumento &e) {
    const QxPdfFonts &f = e.f;
    const QColor &color = e.color;
    const Estilo &cuerpo = e.cuerpo;
    const Estilo &cuerpoNegrita = e.cuerpoNegrita;
    auto totales = columna();
    // Subtotal and total are the figures stored in the document, while the VAT rows between them
    // come from the groups computed from its lines.
    totales->agregar(filaTotal(QStringLiteral("Subtotal"), eur(d.subtotal), cuerpo, cuerpoNegrita));
    for (const GrupoDesgloseIva &g : desglose.grupos)
        totales->agregar(
            filaTotal(QStringLiteral("IVA ") + porcentaje(g.tipo), eur(g.cuota), cuerpo, cuerpo));
    totales->agregar(hueco(6));
    auto barra = columna();
    barra->agregar(
        fila({Celda{1, QStringLiteral("TOTAL"), f.negrita(11, Qt::white), Alineacion::Izquierda},
              Celda{1, eur(d.total), f.negrita(14, Qt::white), Alineacion::Derecha}}));
    totales->agregar(
        caja(Recuadro{0, Qt::transparent, color, QMarginsF(14, 10, 14, 10), 4}, std::move(barra)));
    // The whole block moves to the next page if it does not fit, so the total is never parted from
    // its subtotal and VAT rows.
    totales->indivisible();
    std::vector<Parte> partes;
    // An elastic empty part takes the spare width and pushes the 260 pt of totals to the right
    // edge.
    partes.push_back(Parte{1, 0, hueco(0)});
    partes.push_back(Parte{0, 260, std::move(totales)});
    return lado(std::move(partes), Vertical::Arriba);
}

// The verification QR with its legend and divider.
BloquePtr bloqueVerifactu(const Documento &d, const QString &enlace,
                          const DocumentoPdf::Ajustes &ajustes, const EstilosDocumento &e) {
    const QxPdfFonts &f = e.f;
    auto leyenda = columna();
    leyenda
        ->agregar(izq(QStringLiteral("Factura verificable en la sede electrónica de la AEAT - "
                                     "VERI*FACTU"),
                      f.negrita(8, kGrisPequeno)))
        .agregar(hueco(3))
        .agregar(izq(QStringLiteral("Escanea el código QR o accede a ") + ajustes.sede +
                         QStringLiteral(" para verificar la autenticidad de esta factura."),
                     f.normal(7, kGrisEtiqueta)));
    // The code is optional: without it the legend ends at the instructions and leaves no gap.
    if (conTexto(d.verifactu.csvAeat))
        leyenda->agregar(hueco(4)).agregar(
            izq(QStringLiteral("CSV: ") + q(*d.verifactu.csvAeat), f.normal(7, kGrisEtiqueta)));
    std::vector<Parte> partes;
    // The code gets a fixed column of its own size, 90 pt, and the legend wraps in the remainder
    // after a gap of 12.
    partes.push_back(Parte{0, 90, qr(enlace, 90, Alineacion::Izquierda, CorreccionQr::L)});
    partes.push_back(Parte{0, 12, hueco(0)});
    partes.push_back(Parte{1, 0, std::move(leyenda)});
    // Kept whole with its divider: a page never ends between the two.
    auto bloque = columna();
    bloque->agregar(hueco(24)).agregar(regla(kDivisor, 16, 0.5)).agregar(hueco(10));
    bloque->agregar(lado(std::move(partes), Vertical::Arriba));
    bloque->indivisible();
    return bloque;
}

void textosTecnicos(std::vector<BloquePtr> &b, const Documento &d, const EstilosDocumento &e) {
    const Estilo &cuerpo = e.cuerpo;
    const Estilo &seccion = e.seccion;
    // Other document types skip this section even if the fields have text. A report with none of
    // the three texts gets neither the divider nor its space.
    if (d.tipo == TipoDocumento::informeTecnico &&
        (conTexto(d.diagnostico) || conTexto(d.estadoEquipo) || conTexto(d.trabajoRealizado))) {
        b.push_back(hueco(28));
        b.push_back(regla(kDivisor, 16, 0.5));
        b.push_back(hueco(10));
        // Each row has a heading, a pointer to the field, which avoids copying the text, and the
        // space to leave after it. The last has 0 because no further text of the section follows.
        const std::tuple<const char *, const std::optional<std::string> *, double> textos[] = {
            {"Diagnóstico", &d.diagnostico, 12},
            {"Estado del equipo", &d.estadoEquipo, 12},
            {"Trabajo realizado", &d.trabajoRealizado, 0}};
        for (const auto &[etiqueta, campo, despues] : textos) {
            if (!conTexto(*campo)) continue;
            b.push_back(izq(QString::fromUtf8(etiqueta), seccion));
            b.push_back(hueco(4));
            // The first star follows the pointer in the table and the second opens the optional,
            // which the test above has found to hold text.
            b.push_back(izq(q(**campo), cuerpo));
            if (despues > 0) b.push_back(hueco(despues));
        }
    }
}

void notasYCondiciones(std::vector<BloquePtr> &b, const Documento &d, const TenantConfig &c,
                       const EstilosDocumento &e) {
    const Estilo &cuerpo = e.cuerpo;
    const Estilo &rotulo = e.rotulo;
    // Uses the cleaned notes, so whether the box appears is decided after the accounts have been
    // taken out.
    const QString observaciones = DocumentoPdf::notas(d, c);
    const QString condiciones = d.condiciones ? q(*d.condiciones) : QString();
    if (!observaciones.isEmpty() || !condiciones.isEmpty()) {
        b.push_back(hueco(48));
        auto dentro = columna();
        if (!observaciones.isEmpty())
            dentro->agregar(izq(QStringLiteral("OBSERVACIONES"), rotulo))
                .agregar(hueco(5))
                .agregar(izq(observaciones, cuerpo));
        // The separation belongs between the two sections, so it is added only when both are
        // present.
        if (!observaciones.isEmpty() && !condiciones.isEmpty()) dentro->agregar(hueco(10));
        if (!condiciones.isEmpty())
            dentro->agregar(izq(QStringLiteral("CONDICIONES"), rotulo))
                .agregar(hueco(5))
                .agregar(izq(condiciones, cuerpo));
        b.push_back(caja(Recuadro{0.5, kDivisor, kGrisFondo, QMarginsF(14, 12, 14, 14), 4},
                         std::move(dentro)));
    }
}

}  // namespace

DocumentoImpresion DocumentoPdf::componer(const Documento &d, const TenantConfig &c,
                                          const QImage &logo, const Ajustes &ajustes) {
    // Has to stay alive while the blocks are being built, because `e` refers to it.
    const QxPdfFonts f = QxPdfFonts::load();
    // The company's colour takes precedence over the one of the document type. The pale tint of
    // the header band is derived from whichever is chosen.
    const QColor color = leerColor(c.colorDocumentos).value_or(colorTipo(d.tipo));
    const QColor tinte = colorClaro(color);
    const std::optional<QString> enlace = enlaceQr(d, c);

    const Estilo cuerpo = f.normal(9);
    const Estilo cuerpoNegrita = f.negrita(9);
    const Estilo pequeno = f.normal(8, kGrisPequeno);
    const Estilo rotulo = espaciado(f.negrita(7, kGrisEtiqueta), 0.8);
    const Estilo seccion = espaciado(f.negrita(8, kGrisEtiqueta), 0.5);
    const Estilo pie = f.normal(7, kGrisPie);
    // Filled by position: the order has to match the fields of EstilosDocumento, and swapping two
    // styles would still compile.
    const EstilosDocumento e{f, color, cuerpo, cuerpoNegrita, pequeno, rotulo, seccion};

    // The order of insertion is the order on paper; the blocks flow from page to page in this
    // sequence.
    std::vector<BloquePtr> b;

    // 1. Header band.
    b.push_back(bandaCabecera(d, logo, e, tinte));
    b.push_back(hueco(24));

    // 3. Parties.
    b.push_back(bloquePartes(d, c, e));

    // 4. Lines and totals.
    if (d.tipo != TipoDocumento::informeTecnico) {
        // The line amounts (net, in cents) add up to the subtotal; the VAT rows are the
        // record's groups.
        const DesgloseIva desglose = DesgloseIva::deDocumento(d.lineas);
        // A technical report has no lines table and no totals, so it goes straight from the
        // parties to its texts.
        b.push_back(hueco(56));
        b.push_back(tablaLineas(d, desglose, e));
        b.push_back(hueco(20));
        b.push_back(bloqueTotales(d, desglose, e));
    }

    // 5. VeriFactu block.
    if (enlace) b.push_back(bloqueVerifactu(d, *enlace, ajustes, e));

    // 6. Technical texts.
    textosTecnicos(b, d, e);

    // 7. Notes and conditions.
    notasYCondiciones(b, d, c, e);

    // Footer: the number and page on every page. The bank details stand above it on the
    // last page only: the body ends with an empty space of their height, so the last page
    // always has room for them, and the policy paints them there.
    const bool banco = llevaDatosBancarios(d, c);
    // The width between the side margins. Bank details and footer are measured with it, so it has
    // to match the width the policy lays out, or the reserved heights would be wrong.
    const double anchoContenido = PoliticaPaginas::kAnchoA4 - 2 * kMargen;
    std::function<BloquePtr()> bloqueBanco;
    if (banco) {
        // A function and not a finished block, since one copy is measured here and the policy
        // needs its own to paint. Everything is captured by value because `e` and the settings are
        // not tied to the policy's lifetime.
        bloqueBanco = [seccion, cuerpo, cuentas = q(*c.cuentasBancarias)]() -> BloquePtr {
            auto col = columna();
            col->agregar(regla(kDivisor, 16, 0.5))
                .agregar(hueco(8))
                .agregar(texto(QStringLiteral("Datos bancarios para transferencia"), seccion,
                               Alineacion::Izquierda))
                .agregar(hueco(4))
                .agregar(texto(cuentas, cuerpo, Alineacion::Izquierda))
                .agregar(hueco(10));
            return col;
        };
        // Has to remain the last block of the body: anything added after it would take up the
        // space kept for the bank details.
        b.push_back(hueco(bloqueBanco()->medir(anchoContenido)));
    }
    const QString numero = q(d.numero);
    // Builds new blocks on each call, because the page number changes and the policy takes
    // ownership of what it receives.
    auto lineasPie = [numero, pie](int pagina, int paginas) {
        std::vector<BloquePtr> v;
        v.push_back(regla(kDivisor, 16, 0.5));
        v.push_back(hueco(4));
        v.push_back(fila({Celda{1, numero, pie, Alineacion::Izquierda},
                          Celda{1, QStringLiteral("Pág. %1 / %2").arg(pagina).arg(paginas), pie,
                                Alineacion::Derecha}}));
        return v;
    };
    double altoPie = 0;
    // Measured with page 1 of 1 as a sample, which relies on the footer being equally high on all
    // pages. A footer of 20 pt puts the lower edge of the bank details 20 + 32 = 52 pt above the
    // end of the sheet.
    for (auto &bloque : lineasPie(1, 1)) altoPie += bloque->medir(anchoContenido);
    PoliticaPaginas::Opciones o;
    o.margenes = QMarginsF(kMargen, kMargen, kMargen, kMargen);
    o.pie = lineasPie;
    // The bank details on the last page, right above the footer.
    auto politica = std::make_shared<PoliticaBloqueFinal>(
        std::make_shared<PoliticaPaginas>(std::move(o)), std::move(bloqueBanco),
        PoliticaPaginas::kAltoA4 - kMargen - altoPie);
    return documentoMaquetado(std::move(b), std::move(politica),
                              TipoDocumentoExt::etiqueta(d.tipo) + QLatin1Char(' ') + numero);
}

// Document and settings are held by value across the wait for the logo. `logos` is only borrowed
// and may be null; when given, it has to live until the task ends.
QCoro::Task<QByteArray> DocumentoPdf::generar(Documento documento, TenantConfig config,
                                              FuenteLogos *logos, Ajustes ajustes) {
    QImage logo;
    if (logos && conTexto(config.logoUrl)) {
        try {
            logo = co_await logos->obtener(q(*config.logoUrl));
        } catch (const std::exception &e) {
            // A logo that cannot be fetched is logged and the PDF goes out without it. Errors from
            // componer() lie outside this try and do reach the caller.
            qCWarning(lcInformes) << "logo del documento:" << e.what();
            logo = QImage();
        }
    }
    co_return componer(documento, config, logo, ajustes).pdf;
}

// Returns what the share step answers, or an empty string once the dialog has closed. The dialog's
// own answer is dropped, so the caller cannot tell a print from a cancellation.
QCoro::Task<QString> DocumentoPdf::imprimir(Documento documento, TenantConfig config,
                                            Destinos destinos, Ajustes ajustes) {
    QImage logo;
    if (destinos.logos && conTexto(config.logoUrl)) {
        try {
            logo = co_await destinos.logos->obtener(q(*config.logoUrl));
        } catch (const std::exception &e) {
            qCWarning(lcInformes) << "logo del documento:" << e.what();
            logo = QImage();
        }
    }
    DocumentoImpresion impresion = componer(documento, config, logo, ajustes);
    // The documents' printer when one is named; never the kitchen's queue.
    impresion.impresoraPropuesta = q(config.impresoraDocumentosNombre.value_or(""));
    // A kitchen printer of type "pdf" is no real queue, so there is none to steer away from.
    if (config.impresoraComandaTipo != "pdf")
        impresion.impresoraEvitada = q(config.impresoraComandaNombre.value_or(""));
    const QString nombre = nombreArchivo(documento);
    // The share path passes on the PDF bytes only, so the proposed and avoided printers set above
    // matter just for the dialog.
    if (config.impresoraDocumentosTipo == "pdf") {
        if (!destinos.compartir) throw std::runtime_error("No se puede compartir el PDF");
        co_return co_await destinos.compartir->compartir(nombre, std::move(impresion.pdf));
    }
    // Checked after the layout, so a failure while composing is reported before the lack of a
    // dialog.
    if (!destinos.dialogo) throw std::runtime_error("No se puede abrir el diálogo de impresión");
    co_await destinos.dialogo->mostrar(nombre, std::move(impresion));
    co_return QString();
}

}  // namespace qx
