/*
 * Lays out a repair or a customer order as a printable sheet, on A4 pages or on a roll, and
 * delivers it by sharing, direct printing or the print dialog. datosDe first flattens either kind
 * of record into one DatosParte, so the layout functions branch on its reparacion flag instead of
 * the variant. The A4 side builds body blocks plus functions that make the header and the foot on
 * demand, while the roll side streams everything into one Bloques. Both end in documentoMaquetado
 * with a page policy. imprimir runs the whole path: logo, layout, then the delivery chosen from
 * the tenant's configuration.
 */
#include "shared/printing/parte_printer.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/printing/maquetacion.h"

#include <QPainter>

#include <stdexcept>

namespace qx {

using namespace impresion;

namespace {

const QColor kTealParte(0x0D, 0x94, 0x88);
const QColor kGrisParte(0x75, 0x75, 0x75);
const QColor kGrisCondicionesParte(0x61, 0x61, 0x61);
const QColor kReglaA4Parte(0xE0, 0xE0, 0xE0);
const QColor kReglaRolloParte(0xBD, 0xBD, 0xBD);
const QColor kEnlaceParte(0x19, 0x76, 0xD2);
// Margin in points on all four sides of the A4 page; componerA4 also uses it to place the bottom
// edge of the foot.
constexpr double kMargenParte = 32;

// What the sheet shows of the record, derived once.
struct DatosParte {
    // Tells which group of fields below is filled: the repair group when true, the order or
    // appointment group when false. The other group stays empty.
    bool reparacion = true;
    std::string id;
    QString numero;  // "—" without number
    // An empty enlace means neither QR code nor tracking line; empty telefono or notas leave out
    // their row or section.
    QString cliente, telefono, notas, estado, enlace;
    QDateTime entrada;
    // A repair.
    QString tipo, marca, modelo, serie, averia;
    // An order or appointment.
    QString solicitud, referencia;
    // Without a value no appointment row is printed; the layouts test it before reading it.
    std::optional<QDateTime> cita;
};

// An absent value becomes an empty QString, which filaA4 and lineaRollo take as "no row", so
// absent and empty fields print alike.
QString textoParte(const std::optional<std::string> &v) { return v ? q(*v) : QString(); }

// Tries the repair first and otherwise reads the variant with std::get, which holds because Item
// has just two alternatives; a third one would make std::get throw here.
DatosParte datosDe(const PartePrinter::Item &item, const PartePrinter::Ajustes &a) {
    DatosParte d;
    if (const auto *r = std::get_if<Reparacion>(&item)) {
        d.id = r->id;
        // The dash is put in here, so the layouts and the document title can use numero without
        // testing it.
        d.numero = conTexto(r->numeroReparacion) ? q(*r->numeroReparacion) : QStringLiteral("—");
        d.cliente = q(r->clienteNombre);
        d.telefono = textoParte(r->clienteTelefono);
        d.entrada = r->fechaEntrada;
        d.notas = textoParte(r->notas);
        d.estado = QString::fromUtf8(infoEstado(r->estado).label);
        d.tipo = q(r->dispositivoTipo);
        d.marca = textoParte(r->marca);
        d.modelo = textoParte(r->modelo);
        d.serie = textoParte(r->numeroSerie);
        d.averia = textoParte(r->descripcion);
    } else {
        const auto &p = std::get<PedidoCita>(item);
        // The flag starts as true, so it must be cleared here or the layouts would print the
        // device sections with nothing in them.
        d.reparacion = false;
        d.id = p.id;
        d.numero = conTexto(p.numeroPedido) ? q(*p.numeroPedido) : QStringLiteral("—");
        d.cliente = q(p.clienteNombre);
        d.telefono = textoParte(p.clienteTelefono);
        d.entrada = p.fechaEntrada;
        d.notas = textoParte(p.notas);
        d.estado = QString::fromUtf8(infoEstado(p.estado).label);
        d.solicitud = q(p.descripcion);
        d.referencia = textoParte(p.referencia);
        d.cita = p.fechaCita;
    }
    // Common to both kinds, since enlace visits the variant itself to find the id.
    d.enlace = PartePrinter::enlace(item, a);
    return d;
}

// A block moved `izquierda` points in; it can still be cut where its content can.
class SangriaParte final : public Bloque {
public:
    SangriaParte(double izquierda, BloquePtr b) : izq_(izquierda), b_(std::move(b)) {}
    // The content is measured in the width left after the indent, the same width the painting
    // methods give it, so the measured height holds when it is drawn. The floor of 1 keeps the
    // width positive: an indent of 4 in a width of 3 measures at 1, not at -1.
    double medir(double ancho) override { return b_->medir(std::max(1.0, ancho - izq_)); }
    void pintar(QPainter &p, const QRectF &a) const override {
        b_->pintar(p, a.adjusted(izq_, 0, 0, 0));
    }
    // The indent moves the content sideways only, so the heights at which it can be cut are passed
    // on unchanged.
    std::vector<double> cortes() const override { return b_->cortes(); }
    // Shifts the left edge just as pintar does; without the same shift, a text cut between two
    // pages would lose its indent on its pieces.
    void pintarTrozo(QPainter &p, const QRectF &a, double desde, double hasta) const override {
        b_->pintarTrozo(p, a.adjusted(izq_, 0, 0, 0), desde, hasta);
    }

private:
    double izq_;
    // Used without a null test in each method, so a row that filaA4 gave up as null must not be
    // wrapped in here.
    BloquePtr b_;
};

BloquePtr sangria(double izquierda, BloquePtr b) {
    return std::make_unique<SangriaParte>(izquierda, std::move(b));
}

// Returns the concrete Columna and not a BloquePtr, so that callers can still use agregar and
// indivisible before handing the column over as a plain block.
std::unique_ptr<Columna> columnaParte(double arriba = 0, double abajo = 0) {
    return std::make_unique<Columna>(arriba, abajo);
}

// The A4 styles, built once per composed sheet and then copied into the header and foot functions,
// so those need nothing from the call that made them.
struct EstilosA4Parte {
    Estilo cuerpo, etiqueta, condiciones, pequeno, empresa, numero, banda, estado, leyenda, enlace;
    EstilosA4Parte() {
        const QString &n = familias::nunito;
        cuerpo = {fuenteImpresa(n, 10, 400)};
        etiqueta = {fuenteImpresa(n, 9, 700), kGrisParte};
        // No italic face is bundled: the regular face, slanted.
        QFont cursiva = fuenteImpresa(n, 9, 400);
        cursiva.setStyle(QFont::StyleOblique);
        condiciones = {cursiva, kGrisCondicionesParte};
        pequeno = {fuenteImpresa(n, 8, 400), kGrisParte};
        empresa = {fuenteImpresa(n, 15, 800)};
        numero = {fuenteImpresa(n, 20, 800), kTealParte};
        banda = {fuenteImpresa(n, 13, 800), Qt::white};
        estado = {fuenteImpresa(n, 10, 700), kTealParte};
        leyenda = {fuenteImpresa(n, 6.5, 400), kGrisParte};
        enlace = {fuenteImpresa(n, 7.5, 400), kEnlaceParte};
    }
};

// Left: the logo 60 pt wide; middle: the company; right: number, date, QR code.
BloquePtr filaCabeceraA4(const DatosParte &d, const TenantConfig &c, const QImage &logo,
                         const EstilosA4Parte &s) {
    // A part with `ancho` takes that width and the one with `peso` takes what is left, so the
    // company column grows by 76 pt when there is no logo.
    std::vector<Parte> partes;
    if (!logo.isNull()) {
        partes.push_back(Parte{.ancho = 60, .bloque = imagen(logo, 60, Alineacion::Izquierda)});
        // The gap is added together with the logo; otherwise the company name would start 16 pt
        // away from the margin on sheets without one.
        partes.push_back(Parte{.ancho = 16, .bloque = hueco(0)});
    }
    auto empresa = columnaParte();
    empresa->agregar(texto(q(c.nombreEmpresa), s.empresa, Alineacion::Izquierda));
    // Adds one small line under the company name. Each optional detail is tested before the call,
    // so a missing one leaves no blank line and its optional is not read.
    auto linea = [&](const QString &t) {
        empresa->agregar(texto(t, s.pequeno, Alineacion::Izquierda));
    };
    if (conTexto(c.cif)) linea(QStringLiteral("CIF/NIF: ") + q(*c.cif));
    if (const std::string dir = c.direccionCompleta(); !dir.empty()) linea(q(dir));
    if (conTexto(c.telefono)) linea(QStringLiteral("Tel: ") + q(*c.telefono));
    if (conTexto(c.email)) linea(q(*c.email));
    partes.push_back(Parte{.peso = 1, .bloque = std::move(empresa)});

    const auto D = Alineacion::Derecha;
    auto derecha = columnaParte();
    derecha->agregar(texto(d.numero, s.numero, D))
        .agregar(hueco(4))
        .agregar(texto(formatearFecha(d.entrada), s.pequeno, D));
    const QString leyenda = QStringLiteral("Escanear para seguimiento");
    // Code, gaps and caption depend on the link as one group, so without it the column ends at the
    // date.
    if (!d.enlace.isEmpty())
        derecha->agregar(hueco(8))
            .agregar(qr(d.enlace, 64, D))
            .agregar(hueco(3))
            .agregar(texto(leyenda, s.leyenda, D));
    // The widest of number, caption and the 64 pt code, plus 4 pt to spare so the number stays on
    // one line. A number 90 pt wide with an 80 pt caption gives 94; with a 40 pt number and a 50
    // pt caption the code decides and gives 68. The caption counts even when no link prints it.
    const double ancho = std::max({anchoTexto(d.numero, s.numero.fuente),
                                   anchoTexto(leyenda, s.leyenda.fuente), 64.0}) +
                         4;
    partes.push_back(Parte{.ancho = ancho, .bloque = std::move(derecha)});
    return lado(std::move(partes), Vertical::Arriba);
}

// The header repeated on every page: the header row, the teal title band.
std::vector<BloquePtr> cabeceraA4(const DatosParte &d, const TenantConfig &c, const QImage &logo,
                                  const EstilosA4Parte &s) {
    // Builds new blocks on each call, because they are moved out to the caller and the header
    // function in componerA4 can be called again for another page.
    std::vector<BloquePtr> v;
    v.push_back(filaCabeceraA4(d, c, logo, s));
    v.push_back(hueco(8));
    auto banda = columnaParte();
    banda->agregar(texto(d.reparacion ? QStringLiteral("PARTE DE REPARACIÓN")
                                      : QStringLiteral("PARTE DE PEDIDO / CITA"),
                         s.banda));
    v.push_back(
        caja(Recuadro{0, Qt::transparent, kTealParte, QMarginsF(8, 6, 8, 6)}, std::move(banda)));
    v.push_back(hueco(16));
    return v;
}

// A row: the label in a column 110 pt wide, the value beside it; none when empty.
BloquePtr filaA4(const QString &etiqueta, const QString &valor, const EstilosA4Parte &s) {
    // A null block is the sign for "no row": seccionA4 drops it, so callers can push the result
    // without testing the value.
    if (valor.isEmpty()) return nullptr;
    auto c = columnaParte(0, 4);
    // The colon is added here, so callers pass the bare label. The 4 pt indent matches
    // textoSangradoA4 and the state badge, which keeps all section contents on one left edge.
    c->agregar(sangria(
        4, fila({Celda{.texto = etiqueta + QLatin1Char(':'), .estilo = s.etiqueta, .ancho = 110},
                 Celda{.peso = 1, .texto = valor, .estilo = s.cuerpo}},
                Vertical::Arriba)));
    return c;
}

// A section: its caption strip, kept on one page with its first block when `juntos` (rows;
// a long text is left free to be cut between its lines), then the rest.
void seccionA4(std::vector<BloquePtr> &cuerpo, const QString &titulo,
               std::vector<BloquePtr> contenido, const EstilosA4Parte &s, bool juntos = true) {
    // Gathers what must stay together: strip, gap and, with `juntos`, the first block. For a
    // client with name and phone, cabeza holds the strip and the name row, and resto keeps the
    // phone row.
    auto cabeza = columnaParte();
    auto rotulo = columnaParte();
    rotulo->agregar(texto(titulo, s.etiqueta, Alineacion::Izquierda));
    QColor fondo = kTealParte;
    fondo.setAlphaF(0.08);
    cabeza->agregar(
        caja(Recuadro{0, Qt::transparent, fondo, QMarginsF(6, 3, 6, 3)}, std::move(rotulo)));
    cabeza->agregar(hueco(6));
    // Nulls are filtered out before the first block is taken; otherwise an empty first field would
    // put a null into cabeza and the caption would not be tied to a real row.
    std::vector<BloquePtr> resto;
    for (auto &b : contenido)
        if (b) resto.push_back(std::move(b));
    if (juntos && !resto.empty()) {
        cabeza->agregar(std::move(resto.front()));
        // The front pointer has just been moved from; left in the list it would be pushed into the
        // body as an empty block.
        resto.erase(resto.begin());
    }
    // With `juntos` false this binds just the strip and its gap, so the long text that follows can
    // still be cut between pages.
    cabeza->indivisible();
    cuerpo.push_back(std::move(cabeza));
    for (auto &b : resto) cuerpo.push_back(std::move(b));
    cuerpo.push_back(hueco(12));
}

BloquePtr textoSangradoA4(const QString &t, const EstilosA4Parte &s) {
    return sangria(4, texto(t, s.cuerpo, Alineacion::Izquierda));
}

// The state as a rounded teal badge, as wide as its label.
BloquePtr insigniaEstado(const QString &estado, const EstilosA4Parte &s) {
    // The label's teal at 12 % opacity, so the text stands out from its own tint.
    QColor fondo = kTealParte;
    fondo.setAlphaF(0.12);
    auto dentro = columnaParte();
    dentro->agregar(texto(estado, s.estado, Alineacion::Izquierda));
    std::vector<Parte> partes;
    partes.push_back(Parte{.ancho = 4, .bloque = hueco(0)});
    // The 21 pt are the 10 pt padding on each side plus 1 to spare: a label 40 pt wide gets a 61
    // pt badge with 41 pt inside, enough to stay on one line.
    partes.push_back(
        Parte{.ancho = anchoTexto(estado, s.estado.fuente) + 21,
              .bloque = caja(Recuadro{0, Qt::transparent, fondo, QMarginsF(10, 4, 10, 4), 4},
                             std::move(dentro))});
    // Takes the rest of the row; without a part with weight here nothing would absorb the width
    // beside the badge.
    partes.push_back(Parte{.peso = 1, .bloque = hueco(0)});
    return lado(std::move(partes));
}

// Sets the order of the sections: client, then device and fault or else the request, then state
// and notes. Rows and badge use the default `juntos`; the two free texts, fault and notes, pass
// false because they may run over a page.
std::vector<BloquePtr> cuerpoA4(const DatosParte &d, const EstilosA4Parte &s) {
    std::vector<BloquePtr> b;
    std::vector<BloquePtr> cliente;
    cliente.push_back(filaA4(QStringLiteral("Nombre"), d.cliente, s));
    cliente.push_back(filaA4(QStringLiteral("Teléfono"), d.telefono, s));
    seccionA4(b, QStringLiteral("DATOS DEL CLIENTE"), std::move(cliente), s);
    if (d.reparacion) {
        std::vector<BloquePtr> disp;
        disp.push_back(filaA4(QStringLiteral("Tipo"), d.tipo, s));
        // Only filled names are joined, so a brand without a model leaves no stray space, and with
        // neither the text is empty and filaA4 drops the row.
        QStringList mm;
        for (const QString &t : {d.marca, d.modelo})
            if (!t.isEmpty()) mm << t;
        disp.push_back(filaA4(QStringLiteral("Marca / Modelo"), mm.join(QLatin1Char(' ')), s));
        disp.push_back(filaA4(QStringLiteral("Nº serie / IMEI"), d.serie, s));
        seccionA4(b, QStringLiteral("DISPOSITIVO"), std::move(disp), s);
        std::vector<BloquePtr> averia;
        // Unlike the rows, an empty fault prints a dash, so this section does not end up as a
        // caption with nothing under it.
        averia.push_back(textoSangradoA4(d.averia.isEmpty() ? QStringLiteral("—") : d.averia, s));
        seccionA4(b, QStringLiteral("DESCRIPCIÓN DE LA AVERÍA"), std::move(averia), s, false);
    } else {
        std::vector<BloquePtr> sol;
        sol.push_back(filaA4(QStringLiteral("Descripción"), d.solicitud, s));
        sol.push_back(filaA4(QStringLiteral("Referencia"), d.referencia, s));
        sol.push_back(filaA4(QStringLiteral("Cita prevista"),
                             d.cita ? formatearFechaHora(*d.cita) : QString(), s));
        seccionA4(b, QStringLiteral("SOLICITUD"), std::move(sol), s);
    }
    std::vector<BloquePtr> estado;
    estado.push_back(insigniaEstado(d.estado, s));
    seccionA4(b, QStringLiteral("ESTADO ACTUAL"), std::move(estado), s);
    // The section is skipped as a whole, since seccionA4 would still print its caption for an
    // empty list.
    if (!d.notas.isEmpty()) {
        std::vector<BloquePtr> notas;
        notas.push_back(textoSangradoA4(d.notas, s));
        seccionA4(b, QStringLiteral("HISTORIAL / OBSERVACIONES"), std::move(notas), s, false);
    }
    return b;
}

// Returns a new column on each call: componerA4 makes one to measure and another to place. Rule,
// caption and gaps are part of it, so it looks the same in the body and in the foot.
std::unique_ptr<Columna> condicionesA4(const QString &condiciones, const EstilosA4Parte &s) {
    auto c = columnaParte();
    c->agregar(regla(kReglaA4Parte, 16, 1))
        .agregar(hueco(4))
        .agregar(texto(QStringLiteral("CONDICIONES"), s.etiqueta, Alineacion::Izquierda))
        .agregar(hueco(4))
        .agregar(texto(condiciones, s.condiciones, Alineacion::Izquierda))
        .agregar(hueco(8));
    return c;
}

std::unique_ptr<Columna> lineasPieA4(const DatosParte &d, const AjustesParte &a,
                                     const QDateTime &impreso, const EstilosA4Parte &s) {
    auto c = columnaParte();
    c->agregar(regla(kReglaA4Parte, 16, 1))
        .agregar(hueco(4))
        .agregar(fila({Celda{.texto = QStringLiteral("Quexal · ") + a.webPie, .estilo = s.pequeno},
                       Celda{.texto = QStringLiteral("Impreso: ") + formatearFechaHora(impreso),
                             .estilo = s.pequeno,
                             .alineacion = Alineacion::Derecha}}));
    // The extra line makes the foot taller, which is why componerA4 measures the finished foot and
    // does not assume a height.
    if (!d.enlace.isEmpty())
        c->agregar(hueco(3)).agregar(
            texto(QStringLiteral("Seguimiento: ") + d.enlace, s.enlace, Alineacion::Izquierda));
    return c;
}

struct EstilosRolloParte {
    // Inside this struct the member texto hides the layout function of the same name; in the
    // functions below, s.texto is the style and texto(...) the function.
    Estilo texto, etiqueta, empresa, numero, pequeno, condiciones;
    EstilosRolloParte() {
        const QString &n = familias::nunito;
        texto = {fuenteImpresa(n, 8.5, 400)};
        etiqueta = {fuenteImpresa(n, 8.5, 700)};
        empresa = {fuenteImpresa(n, 12, 800)};
        numero = {fuenteImpresa(n, 14, 800)};
        pequeno = {fuenteImpresa(n, 7.5, 400), kGrisParte};
        condiciones = {fuenteImpresa(n, 7, 400), kGrisCondicionesParte};
    }
};

// A roll line: "label: " then the value in the rest of the width; none when empty.
void lineaRollo(Bloques &b, const QString &etiqueta, const QString &valor,
                const EstilosRolloParte &s) {
    if (valor.isEmpty()) return;
    // The same string, with its colon and space, is printed and measured, so the value starts
    // right behind it; the extra 1 pt keeps the label from wrapping.
    const QString e = etiqueta + QStringLiteral(": ");
    auto c = columnaParte(1.5, 1.5);
    c->agregar(fila(
        {Celda{.texto = e, .estilo = s.etiqueta, .ancho = anchoTexto(e, s.etiqueta.fuente) + 1},
         Celda{.peso = 1, .texto = valor, .estilo = s.texto}},
        Vertical::Arriba));
    b << std::move(c);
}

// `clara` picks the light grey line that parts the sections; otherwise it is black, as around the
// title block.
void reglaRollo(Bloques &b, bool clara, double antes, double despues) {
    b << hueco(antes) << regla(clara ? kReglaRolloParte : Qt::black, 1, 1) << hueco(despues);
}

// Prints its captions in either case; lineaRollo leaves out the empty fields, while an empty fault
// shows a dash.
void solicitudRollo(Bloques &b, const DatosParte &d, const EstilosRolloParte &s) {
    if (d.reparacion) {
        b << texto(QStringLiteral("DISPOSITIVO"), s.etiqueta) << hueco(3);
        lineaRollo(b, QStringLiteral("Tipo"), d.tipo, s);
        lineaRollo(b, QStringLiteral("Marca"), d.marca, s);
        lineaRollo(b, QStringLiteral("Modelo"), d.modelo, s);
        lineaRollo(b, QStringLiteral("Serie"), d.serie, s);
        b << hueco(6) << texto(QStringLiteral("AVERIA"), s.etiqueta) << hueco(3)
          << texto(d.averia.isEmpty() ? QStringLiteral("—") : d.averia, s.texto);
    } else {
        b << texto(QStringLiteral("SOLICITUD"), s.etiqueta) << hueco(3);
        lineaRollo(b, QStringLiteral("Desc"), d.solicitud, s);
        lineaRollo(b, QStringLiteral("Ref"), d.referencia, s);
        // The optional has to be tested before it is read, as lineaRollo can only skip a text that
        // already exists.
        if (d.cita) lineaRollo(b, QStringLiteral("Cita"), formatearFechaHora(*d.cita), s);
    }
}

}  // namespace

PartePrinter::PartePrinter(Entorno entorno, Ajustes ajustes)
    : e_(std::move(entorno)), ajustes_(std::move(ajustes)) {}

QString PartePrinter::enlace(const Item &item, const Ajustes &a) {
    // A base address made of spaces alone counts as none, and the empty result is what switches
    // off the QR code and the tracking lines.
    if (a.webApp.trimmed().isEmpty()) return {};
    // The explicit reference return type avoids a copy of the id; the reference points into item
    // and lives as long as the caller's record.
    const std::string &id =
        std::visit([](const auto &r) -> const std::string & { return r.id; }, item);
    return enlaceSeguimiento(a.webApp.trimmed(), id).toString();
}

QString PartePrinter::nombreArchivo(const Item &item) {
    // The return type is spelled out because std::visit needs the same type from both
    // alternatives.
    const auto numero = std::visit(
        [](const auto &r) -> std::optional<std::string> {
            // The two records name their number differently, so the choice has to be made while
            // compiling: an ordinary if would not compile for the type that lacks the member.
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Reparacion>)
                return r.numeroReparacion;
            else
                return r.numeroPedido;
        },
        item);
    const std::string &id =
        std::visit([](const auto &r) -> const std::string & { return r.id; }, item);
    // left(8) gives the whole id when it is shorter. Without a number, the id "a1b2c3d4e5" becomes
    // "parte_a1b2c3d4.pdf" before the clean-up by nombreArchivoSeguro.
    const QString parte = conTexto(numero) ? q(*numero) : q(id).left(8);
    return nombreArchivoSeguro(QStringLiteral("parte_") + parte + QStringLiteral(".pdf"));
}

DocumentoImpresion PartePrinter::componerA4(const Item &item, const TenantConfig &c,
                                            const QImage &logo, const Ajustes &a,
                                            const QDateTime &impreso) {
    // The order of the steps matters: body, base policy for the page measures, place of the
    // conditions, then the foot, whose height is reserved before the final policy takes it over.
    const EstilosA4Parte s;
    const DatosParte d = datosDe(item, a);
    std::vector<BloquePtr> cuerpo = cuerpoA4(d, s);

    PoliticaPaginas::Opciones o;
    o.margenes = QMarginsF(kMargenParte, kMargenParte, kMargenParte, kMargenParte);
    o.cabeceraFija = true;
    // Captures copies, so the header can still be made after this function's locals are gone.
    o.cabecera = [d, c, logo, s](int, int) { return cabeceraA4(d, c, logo, s); };
    auto base = std::make_shared<PoliticaPaginas>(o);

    // The foot stands at the bottom of the last page; conditions too long to stand there
    // flow with the body instead.
    const QString condiciones = q(c.textoLegalPartes.value_or("")).trimmed();
    const double ancho = base->anchoContenido();
    bool condicionesAlPie = !condiciones.isEmpty();
    // Conditions of up to half the body height stay in the foot: with a body of 600 pt, 300 still
    // stand there and 301 flow. Empty conditions stop at the first test and are not laid out.
    if (condicionesAlPie && condicionesA4(condiciones, s)->medir(ancho) > base->altoCuerpo() / 2) {
        cuerpo.push_back(condicionesA4(condiciones, s));
        // Must be cleared before `pie` is created below, which copies the flag; otherwise the
        // conditions would be printed in the body and again in the foot.
        condicionesAlPie = false;
    }
    // Makes a new foot on each call, because one is used up for measuring and the page policy
    // needs its own.
    std::function<BloquePtr()> pie = [d, a, impreso, s, condiciones, condicionesAlPie] {
        auto col = columnaParte();
        if (condicionesAlPie) col->agregar(condicionesA4(condiciones, s));
        col->agregar(lineasPieA4(d, a, impreso, s));
        return BloquePtr(std::move(col));
    };
    // Measured before `pie` is moved into the policy, since a moved-from function can no longer be
    // relied on to be callable.
    const double altoPie = pie()->medir(ancho);
    // Empty space as tall as the foot closes the body, so the last section does not run into the
    // foot drawn at the bottom of the page.
    cuerpo.push_back(hueco(altoPie));
    // The foot (conditions and foot lines) at the bottom of the last page.
    auto politica = std::make_shared<PoliticaBloqueFinal>(
        base, std::move(pie), base->opciones().tamano.height() - kMargenParte);
    return documentoMaquetado(std::move(cuerpo), std::move(politica),
                              QStringLiteral("Parte ") + d.numero);
}

// One pass from top to bottom: the order of the << calls is the order on the paper, with no
// repeated header and no foot held back for the end.
DocumentoImpresion PartePrinter::componer80mm(const Item &item, const TenantConfig &c,
                                              const QImage &logo, const Ajustes &a) {
    const EstilosRolloParte s;
    const DatosParte d = datosDe(item, a);
    Bloques b;
    if (!logo.isNull()) b << imagen(logo, 50) << hueco(4);
    b << texto(q(c.nombreEmpresa), s.empresa);
    if (conTexto(c.telefono))
        b << hueco(2) << texto(QStringLiteral("Tel: ") + q(*c.telefono), s.texto);
    reglaRollo(b, false, 6, 6);
    b << texto(d.reparacion ? QStringLiteral("PARTE DE REPARACION")
                            : QStringLiteral("PARTE DE PEDIDO/CITA"),
               s.etiqueta)
      << hueco(2) << texto(d.numero, s.numero) << hueco(2)
      << texto(formatearFecha(d.entrada), s.pequeno);
    reglaRollo(b, false, 6, 6);
    b << texto(QStringLiteral("CLIENTE"), s.etiqueta) << hueco(3);
    lineaRollo(b, QStringLiteral("Nombre"), d.cliente, s);
    lineaRollo(b, QStringLiteral("Tel"), d.telefono, s);
    reglaRollo(b, true, 6, 6);
    solicitudRollo(b, d, s);
    reglaRollo(b, true, 6, 4);
    // Laid out directly and not through lineaRollo, so the state line is printed even if its label
    // is empty.
    b << fila({Celda{.texto = QStringLiteral("Estado: "),
                     .estilo = s.etiqueta,
                     .ancho = anchoTexto(QStringLiteral("Estado: "), s.etiqueta.fuente) + 1},
               Celda{.peso = 1, .texto = d.estado, .estilo = s.texto}})
      << hueco(6);
    if (!d.notas.isEmpty()) {
        b << regla(kReglaRolloParte, 1, 1) << hueco(4)
          << texto(QStringLiteral("OBSERVACIONES"), s.etiqueta) << hueco(3)
          << texto(d.notas, s.pequeno) << hueco(6);
    }
    // The copy in the if statement keeps the text available for the whole block, and the test
    // comes before the optional is read.
    if (const auto cond = c.textoLegalPartes; conTexto(cond)) {
        b << regla() << hueco(4) << texto(QStringLiteral("CONDICIONES"), s.etiqueta) << hueco(3)
          << texto(q(*cond), s.condiciones) << hueco(6);
    }
    b << regla() << hueco(6);
    // The group brings its own closing rule, so without a link the foot line follows the rule
    // above and no two rules meet.
    if (!d.enlace.isEmpty())
        b << qr(d.enlace, 56) << hueco(3)
          << texto(QStringLiteral("Escanea para seguir tu reparación"), s.pequeno) << hueco(6)
          << regla() << hueco(4);
    b << texto(QStringLiteral("Quexal · ") + a.webPie, s.pequeno);
    // Moves the blocks out of b, so nothing may be added to it after this.
    return documentoMaquetado(std::move(b.v), std::make_shared<PoliticaRollo>(),
                              QStringLiteral("Parte ") + d.numero);
}

// Passes a bare pointer while e_ keeps the ownership, so this printer must outlive the task. The
// composers leave the logo out when the image is null.
QCoro::Task<QImage> PartePrinter::logo(const TenantConfig &config) {
    return obtenerLogo(e_.logos.get(), config.logoUrl);
}

// Configuration and record are taken by value because the coroutine can be suspended and the
// caller's objects may be gone when it resumes. Members are read after suspensions too, so the
// printer itself must stay alive until the task ends.
QCoro::Task<ResultadoImpresion> PartePrinter::imprimir(TenantConfig config, Item item) {
    using Via = EleccionImpresora::Via;
    // Awaited before the layout, because the composers are plain functions that need the finished
    // image.
    const QImage imagenLogo = co_await logo(config);
    // Any type other than "termica", "pdf" included, is laid out as A4; the branches below choose
    // only the delivery.
    const bool rollo = config.impresoraDocumentosTipo == "termica";
    DocumentoImpresion documento =
        rollo ? componer80mm(item, config, imagenLogo, ajustes_)
              : componerA4(item, config, imagenLogo, ajustes_, Clock::actual().now().toLocalTime());
    const QString nombre = nombreArchivo(item);
    ResultadoImpresion r;
    // This branch ends in a return or an exception and does not fall back to the dialog: without a
    // sharing service it throws.
    if (config.impresoraDocumentosTipo == "pdf") {
        r.via = Via::Compartir;
        if (!e_.compartir) throw std::runtime_error("No se puede compartir el PDF en este equipo");
        r.archivo = co_await e_.compartir->compartir(nombre, documento.pdf);
        // Reached only if sharing did not throw; an exception from it goes to the caller.
        r.impreso = true;
        co_return r;
    }
    // The direct path needs both a configured name and a printer service; lacking either, control
    // goes straight to the dialog with no notice set.
    if (conTexto(config.impresoraDocumentosNombre) && e_.impresoras) {
        const QString buscado = q(*config.impresoraDocumentosNombre);
        try {
            const std::vector<ImpresoraSistema> instaladas = co_await e_.impresoras->listar();
            const EleccionImpresora e = TicketPrinter::elegir(
                config.impresoraDocumentosTipo, config.impresoraDocumentosNombre, &instaladas);
            bool impreso = false;
            // The document is passed without std::move, since the dialog below still needs it if
            // the direct attempt fails.
            if (e.via == Via::Directa)
                impreso = co_await e_.impresoras->imprimir(e.impresora, nombre, documento);
            if (impreso) {
                r.via = Via::Directa;
                r.impresora = e.impresora;
                r.impreso = true;
                co_return r;
            }
            // Two reasons lead here: the chosen printer reported no success, which gets the
            // message with its name, or elegir did not choose direct printing, in which case its
            // own notice is kept.
            r.aviso = e.via == Via::Directa
                          ? QStringLiteral("No se pudo imprimir en «%1»").arg(buscado)
                          : e.aviso;
        } catch (...) {
            // Catches failures of listing, choosing and printing alike. Only the notice is stored,
            // because co_await is not allowed inside a handler; the dialog opens after the block.
            r.aviso = QStringLiteral("No se pudo imprimir en «%1»").arg(buscado);
        }
    }
    // The common fallback. Any notice set above stays in the result, so the caller can tell why
    // the dialog appeared.
    r.via = Via::Dialogo;
    if (!e_.dialogo) throw std::runtime_error("No se puede abrir el diálogo de impresión");
    // Last use of the document, so it can be moved now. The dialog's answer decides impreso.
    r.impreso = co_await e_.dialogo->mostrar(nombre, std::move(documento));
    co_return r;
}

}  // namespace qx
