/*
 * Turns a kitchen order or a waiter bill into a column of blocks for the roll and delivers the
 * result to a printer or to the print dialog. Both print calls take the same path: read the clock,
 * run the matching generator, name the job and end in entregar(), which alone chooses between
 * printer and dialog. Blocks work in two passes: medir() fixes widths and heights and pintar()
 * draws with them, so a FilaNatural has to be measured before it is painted. The work runs in
 * coroutines that may suspend, which is why their data is passed by value or copied before the
 * first wait.
 */
#include "shared/printing/comanda_printer.h"

#include "core/platform/clock.h"
#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/printing/maquetacion.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPdfWriter>

#include <cmath>
#include <stdexcept>

namespace qx {

using namespace impresion;

namespace {

const QColor kGrisComanda(0x75, 0x75, 0x75);
const QColor kGrisClaro(0xBD, 0xBD, 0xBD);

Estilo estiloComanda(double puntos, int peso, QColor color = Qt::black) {
    return Estilo{fuenteImpresa(familias::nunito, puntos, peso), color};
}

// Widths measured as the engine measures: on a 72 dpi PDF device, one pixel a point.
double anchoTextoComanda(const QString &texto, const QFont &fuente) {
    // Both statics are built once, in this order: the writer holds a pointer to the buffer, so the
    // buffer has to come first. Nothing is drawn on them; they only give the font metrics a
    // device.
    static QBuffer nulo;
    static QPdfWriter escritor(&nulo);
    // The initialiser of this static runs the lambda a single time, before the first measurement.
    // At the writer's own default resolution the widths would come out in much smaller units than
    // points.
    static const bool listo = [] {
        escritor.setResolution(72);
        return true;
    }();
    (void)listo;
    return QFontMetricsF(fuente, &escritor).horizontalAdvance(texto);
}

// A row of a text of its own width at the left, a text wrapping in the rest of the width,
// and optionally a text of its own width at the right. `arriba`: the cells are aligned
// at their tops; otherwise centred vertically.
class FilaNatural final : public Bloque {
public:
    // The outer texts are kept as strings beside their blocks because medir() needs their natural
    // widths; the middle one only takes what remains, so it moves straight into its block. An
    // empty right text leaves bDer_ null, and the other methods test for that.
    FilaNatural(QString izq, Estilo ei, QString medio, Estilo em, QString der, Estilo ed,
                bool arriba)
        : izq_(std::move(izq)), ei_(std::move(ei)), der_(std::move(der)), ed_(std::move(ed)),
          arriba_(arriba) {
        bIzq_ = texto(izq_, ei_, Alineacion::Izquierda);
        bMedio_ = texto(std::move(medio), std::move(em), Alineacion::Izquierda);
        if (!der_.isEmpty()) bDer_ = texto(der_, ed_, Alineacion::Derecha);
    }
    double medir(double ancho) override {
        // Rounding up and adding half a point gives the text slack, so it does not wrap inside a
        // cell cut to its own width: 20.3 pt becomes 21.5. A text wider than the row is limited to
        // the row.
        wIzq_ = std::min(ancho, std::ceil(anchoTextoComanda(izq_, ei_.fuente)) + 0.5);
        // The text is right-aligned in its cell, so the 6 extra points become the gap that
        // separates it from the middle text. It gets at most what the left cell has left over.
        wDer_ = bDer_ ? std::min(ancho - wIzq_, anchoTextoComanda(der_, ed_.fuente) + 6) : 0;
        // In a row of 200 pt with 21.5 at the left and 46 at the right, the middle wraps within
        // 132.5. The floor of 1 keeps its width positive when the outer cells use up the row.
        wMedio_ = std::max(1.0, ancho - wIzq_ - wDer_);
        hIzq_ = bIzq_->medir(wIzq_);
        hMedio_ = bMedio_->medir(wMedio_);
        hDer_ = bDer_ ? bDer_->medir(wDer_) : 0;
        alto_ = std::max({hIzq_, hMedio_, hDer_});
        return alto_;
    }
    void pintar(QPainter &p, const QRectF &a) const override {
        // Top of a cell of height h. When centring, a 12 pt cell in a 30 pt row starts 9 pt down;
        // with arriba_ every cell starts at the row's top.
        auto y = [&](double h) { return arriba_ ? a.top() : a.top() + (alto_ - h) / 2; };
        bIzq_->pintar(p, QRectF(a.left(), y(hIzq_), wIzq_, hIzq_));
        bMedio_->pintar(p, QRectF(a.left() + wIzq_, y(hMedio_), wMedio_, hMedio_));
        if (bDer_) bDer_->pintar(p, QRectF(a.right() - wDer_, y(hDer_), wDer_, hDer_));
    }

private:
    QString izq_;
    Estilo ei_;
    QString der_;
    Estilo ed_;
    bool arriba_;
    BloquePtr bIzq_, bMedio_, bDer_;
    double wIzq_ = 0, wMedio_ = 0, wDer_ = 0, hIzq_ = 0, hMedio_ = 0, hDer_ = 0, alto_ = 0;
};

// A block moved `izquierda` points in from the left.
class Sangria final : public Bloque {
public:
    // The width taken off in medir() and the left edge moved in pintar() have to be the same
    // amount, or the text would be painted in a width other than the one it was wrapped for.
    Sangria(double izquierda, BloquePtr b) : izq_(izquierda), b_(std::move(b)) {}
    double medir(double ancho) override { return b_->medir(std::max(1.0, ancho - izq_)); }
    void pintar(QPainter &p, const QRectF &a) const override {
        b_->pintar(p, a.adjusted(izq_, 0, 0, 0));
    }

private:
    double izq_;
    BloquePtr b_;
};

// Moves the blocks out of `b`, so it has to be the last step of a generator. Both printouts get
// their roll width and side margins from the policy created here.
DocumentoImpresion cerrarComanda(Bloques &b, const QString &titulo) {
    return documentoMaquetado(std::move(b.v),
                              std::make_shared<PoliticaRollo>(PoliticaRollo::kMargenLateralComanda),
                              titulo);
}

QString fechaHora(const QDateTime &momento) { return formatearFechaHora(momento); }

// The company's logo, or its name, at the top.
void cabeceraComanda(Bloques &b, const QImage &logo, const TenantConfig &c, double maxAncho,
                     double maxAlto, double huecoLogo) {
    // The size test also protects the divisions below from a zero width or height. Without a
    // usable image the company name takes the logo's place.
    if (!logo.isNull() && logo.width() > 0 && logo.height() > 0) {
        // The smaller ratio wins, so the image fits both limits: 300 x 200 px in a 150 x 80 box
        // gives min(0.5, 0.4) = 0.4, a width of 120. A ratio above 1 enlarges a small logo.
        const double escala =
            std::min(maxAncho / double(logo.width()), maxAlto / double(logo.height()));
        b << imagen(logo, double(logo.width()) * escala) << hueco(huecoLogo);
    } else {
        b << texto(q(c.nombreEmpresa), estiloComanda(11, 700)) << hueco(4);
    }
}

std::unique_ptr<Columna> columnaDe(BloquePtr unico) {
    auto c = std::make_unique<Columna>();
    c->agregar(std::move(unico));
    return c;
}

// Reads the clock again instead of reusing the printed moment. The callers ask for the name after
// the layout, so its milliseconds can be later than the time on the paper.
QString nombreTrabajo(const char *prefijo) {
    return QLatin1String(prefijo) + QString::number(Clock::actual().now().toMSecsSinceEpoch()) +
           QStringLiteral(".pdf");
}

}  // namespace

ComandaPrinter::ComandaPrinter(Entorno entorno) : e_(std::move(entorno)) {}

QString ComandaPrinter::cantidad(double c) { return formatearCantidadNumero(c); }

QString ComandaPrinter::dinero(double importe) { return formatearNumero(importe, 2); }

QString ComandaPrinter::elegir(const std::optional<std::string> &nombre,
                               const std::vector<ImpresoraSistema> &instaladas) {
    // The empty name is a signal: entregar() answers it by falling back to the dialog.
    if (instaladas.empty()) return {};
    if (conTexto(nombre))
        for (const auto &i : instaladas)
            if (i.nombre == q(*nombre)) return i.nombre;
    // Reached without a configured name, or when no installed printer matches it exactly. The
    // first one marked as default wins.
    for (const auto &i : instaladas)
        if (i.predeterminada) return i.nombre;
    return instaladas.front().nombre;
}

QCoro::Task<QImage> ComandaPrinter::logo(const TenantConfig &config) {
    // Hands over a borrowed pointer, null when there is no logo source; e_ keeps the ownership, so
    // this object has to outlive the fetch.
    return obtenerLogo(e_.logos.get(), config.logoUrl);
}

QCoro::Task<DocumentoImpresion> ComandaPrinter::generarPdfComanda(bool comerAqui, TenantConfig c,
                                                                  QString titulo,
                                                                  std::vector<ComandaLinea> lineas,
                                                                  std::optional<std::string> nota,
                                                                  QDateTime momento) {
    // The only wait of the layout. Everything below runs in one go on the coroutine's own copies
    // of the arguments.
    const QImage imagenLogo = co_await logo(c);
    Bloques b;
    cabeceraComanda(b, imagenLogo, c, 150, 80, 6);
    b << texto(QStringLiteral("COMANDA"), estiloComanda(18, 800)) << hueco(4);
    b << texto(fechaHora(momento), estiloComanda(8, 400, kGrisComanda));
    if (comerAqui) {
        b << hueco(6)
          << caja(Recuadro{2, Qt::black, Qt::black, QMarginsF(0, 8, 0, 8)},
                  columnaDe(texto(QStringLiteral("🍽  COMER AQUÍ"),
                                  estiloComanda(20, 800, Qt::white))));
    }
    if (!titulo.isEmpty()) {
        b << hueco(6)
          << caja(Recuadro{1.5, Qt::black, Qt::transparent, QMarginsF(6, 5, 6, 5)},
                  columnaDe(texto(titulo, estiloComanda(13, 800))));
    }
    b << hueco(8) << regla(Qt::black, 1.5, 1) << hueco(8);
    for (const auto &l : lineas) {
        auto col = std::make_unique<Columna>(0, 10);
        // Aligned at the top so that the quantity stays beside the first line when a long name
        // wraps. The empty right text leaves the rest of the width to the name.
        col->agregar(std::make_unique<FilaNatural>(
            cantidad(l.cantidad) + QStringLiteral("×  "), estiloComanda(13, 700), q(l.nombre),
            estiloComanda(13, 700), QString(), Estilo{}, true));
        if (!l.opciones.empty()) {
            // Each option gets its own row here, whereas the bill joins them in one text.
            auto ops = std::make_unique<Columna>(3, 0);
            for (const auto &o : l.opciones)
                ops->agregar(texto(QStringLiteral("▸ ") + q(o), estiloComanda(11, 800),
                                   Alineacion::Izquierda));
            col->agregar(std::make_unique<Sangria>(18, std::move(ops)));
        }
        if (conTexto(l.observacion)) {
            auto obs = std::make_unique<Columna>(2, 0);
            obs->agregar(texto(QStringLiteral("Nota: ") + q(*l.observacion), estiloComanda(10, 400),
                               Alineacion::Izquierda));
            col->agregar(std::make_unique<Sangria>(18, std::move(obs)));
        }
        col->agregar(regla(kGrisClaro, 1, 1));
        b << std::move(col);
    }
    if (conTexto(nota)) {
        // Built by hand because the letter spacing belongs to the font and estiloComanda() has no
        // argument for it.
        QFont f = fuenteImpresa(familias::nunito, 9, 800);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        auto dentro = std::make_unique<Columna>();
        dentro->agregar(texto(QStringLiteral("NOTA"), Estilo{f}, Alineacion::Izquierda))
            .agregar(hueco(3))
            .agregar(texto(q(*nota), estiloComanda(12, 700), Alineacion::Izquierda));
        b << hueco(6)
          << caja(Recuadro{1.5, Qt::black, Qt::transparent, QMarginsF(8, 6, 8, 6)},
                  std::move(dentro));
    }
    co_return cerrarComanda(b, QStringLiteral("Comanda"));
}

QCoro::Task<DocumentoImpresion>
ComandaPrinter::generarPdfTicket(TenantConfig c, QString contexto,
                                 std::vector<TicketComanderoLinea> lineas,
                                 std::optional<std::string> nota, double total, QDateTime momento) {
    const QImage imagenLogo = co_await logo(c);
    Bloques b;
    cabeceraComanda(b, imagenLogo, c, 130, 70, 4);
    b << texto(QStringLiteral("CUENTA"), estiloComanda(16, 800)) << hueco(4);
    b << texto(fechaHora(momento), estiloComanda(8, 400, kGrisComanda));
    if (!contexto.isEmpty()) {
        b << hueco(6)
          << caja(Recuadro{1, Qt::black, Qt::transparent, QMarginsF(6, 4, 6, 4)},
                  columnaDe(texto(contexto, estiloComanda(12, 800))));
    }
    b << hueco(8) << regla(Qt::black, 1.5, 1) << hueco(6);
    for (const auto &l : lineas) {
        auto col = std::make_unique<Columna>(0, 5);
        // Centred vertically, unlike the kitchen order: with a name of two lines, quantity and
        // amount stand at mid-height. Two coffees with a total of 3 print as "2× ", the name and
        // "3,00 €".
        col->agregar(std::make_unique<FilaNatural>(
            cantidad(l.cantidad) + QStringLiteral("× "), estiloComanda(11, 700), q(l.nombre),
            estiloComanda(11, 700), dinero(l.total) + QStringLiteral(" €"), estiloComanda(11, 400),
            false));
        if (!l.opciones.empty()) {
            QStringList opciones;
            for (const auto &o : l.opciones) opciones << q(o);
            col->agregar(
                std::make_unique<Sangria>(18, texto(opciones.join(QStringLiteral(" · ")),
                                                    estiloComanda(9, 700), Alineacion::Izquierda)));
        }
        if (conTexto(l.observacion))
            col->agregar(std::make_unique<Sangria>(
                18, texto(QStringLiteral("✎ ") + q(*l.observacion),
                          estiloComanda(9, 400, kGrisComanda), Alineacion::Izquierda)));
        b << std::move(col);
    }
    b << hueco(6) << regla(Qt::black, 2, 1) << hueco(6);
    // The empty middle text absorbs the spare width and so pushes the amount to the right edge.
    // The figure is the `total` argument; it is not added up from the lines.
    b << std::make_unique<FilaNatural>(QStringLiteral("TOTAL"), estiloComanda(15, 800), QString(),
                                       estiloComanda(15, 800), dinero(total) + QStringLiteral(" €"),
                                       estiloComanda(15, 800), false);
    if (conTexto(nota))
        b << hueco(8)
          << texto(QStringLiteral("Nota: ") + q(*nota), estiloComanda(9, 400, kGrisComanda),
                   Alineacion::Izquierda);
    b << hueco(12)
      << texto(QStringLiteral("Gracias por su visita"), estiloComanda(9, 400, kGrisComanda));
    co_return cerrarComanda(b, QStringLiteral("Cuenta"));
}

QCoro::Task<bool> ComandaPrinter::imprimir(TenantConfig config, QString titulo,
                                           std::vector<ComandaLinea> lineas,
                                           std::optional<std::string> nota, bool comerAqui) {
    // Taken before the layout, so the paper shows when printing was asked for and not when the
    // logo arrived.
    const QDateTime ahora = Clock::actual().now();
    // `config` is copied and not moved because entregar() still needs it; the other arguments are
    // finished with here.
    DocumentoImpresion d = co_await generarPdfComanda(comerAqui, config, std::move(titulo),
                                                      std::move(lineas), std::move(nota), ahora);
    const QString trabajo = nombreTrabajo("comanda_");
    co_return co_await entregar(config, trabajo, std::move(d));
}

QCoro::Task<bool> ComandaPrinter::imprimirTicketComandero(TenantConfig config, QString contexto,
                                                          std::vector<TicketComanderoLinea> lineas,
                                                          std::optional<std::string> nota,
                                                          double total) {
    const QDateTime ahora = Clock::actual().now();
    DocumentoImpresion d = co_await generarPdfTicket(config, std::move(contexto), std::move(lineas),
                                                     std::move(nota), total, ahora);
    const QString trabajo = nombreTrabajo("ticket_");
    co_return co_await entregar(config, trabajo, std::move(d));
}

QCoro::Task<bool> ComandaPrinter::entregar(const TenantConfig &config, QString trabajo,
                                           DocumentoImpresion documento) {
    // The parameter is a reference. The copy lives in the coroutine's frame and stays valid across
    // the waits below.
    const TenantConfig c = config;
    // With type "pdf" the printer list is never asked for, so this path works without access to
    // the system's printers.
    bool dialogo = c.impresoraComandaTipo == "pdf";
    QString impresora;
    if (!dialogo) {
        if (!e_.impresoras) throw std::runtime_error("No hay acceso a las impresoras del sistema");
        const std::vector<ImpresoraSistema> instaladas = co_await e_.impresoras->listar();
        // An empty result means that nothing is installed, and only then does a direct print turn
        // into a dialog.
        impresora = elegir(c.impresoraComandaNombre, instaladas);
        dialogo = impresora.isEmpty();
    }
    if (dialogo) {
        // Two paths lead here, the "pdf" type and an empty printer list, so the type is looked at
        // again to choose the message.
        if (!e_.dialogo)
            throw std::runtime_error(c.impresoraComandaTipo == "pdf"
                                         ? "La impresora de comandas es de tipo PDF y aquí no hay "
                                           "nadie para el diálogo de impresión"
                                         : "No hay ninguna impresora instalada");
        co_return co_await e_.dialogo->mostrar(trabajo, std::move(documento));
    }
    // Getting here means the block above ran with a printer chosen, so e_.impresoras is not null
    // and the name is not empty.
    co_return co_await e_.impresoras->imprimir(impresora, trabajo, std::move(documento));
}

}  // namespace qx
