#include "features/tpv/zona_opciones.h"
#include "features/comun/texto_legible.h"
#include "features/tpv/zona_ticket.h"
#include "sesion/router/rutas.h"

#include "features/comun/selector_camarero.h"

#include "core/util/tareas.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_con_icono.h"
#include "shared/widgets/marco_redondeado.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace qx {

namespace {

// The first name of the waiter chosen, none without one (or with a blank name).
std::optional<std::string> primerNombreZonaOpciones(const std::optional<QXUser> &u) {
    const QString primero = u ? primerNombre(*u) : QString();
    if (primero.isEmpty()) return std::nullopt;
    return primero.toStdString();
}

const QColor kVerde(0x2E, 0x7D, 0x32);
const QColor kRojo(0xE5, 0x39, 0x35);
const QColor kAzul(0x1E, 0x88, 0xE5);
const QColor kMorado(0x7E, 0x57, 0xC2);
const QColor kNaranja(0xFF, 0x8A, 0x00);
const QColor kGris(0x75, 0x75, 0x75);

// The button of the grid: tinted box, icon and one-line label, a red badge when counted.
// Painted here rather than by a style sheet: the counter rebuilds these buttons whenever
// the sale changes, and the icon comes from the picture cache.
class TpvGridBtn : public QPushButton {
public:
    TpvGridBtn(const QString &icono, const QString &texto, QColor color, int insignia,
               QWidget *padre)
        : QPushButton(padre), icono_(icono), texto_(texto), color_(color), insignia_(insignia) {
        setProperty("qxPintaSolo", true);
        setFixedHeight(55);
        setCursor(Qt::PointingHandCursor);
        setMinimumWidth(60);
        setText(icono + QStringLiteral("  ") + texto);
        setToolTip(texto);
    }

    QSize sizeHint() const override {
        // The label's width and the box's padding (6) and border (1) on each side.
        const qreal ancho = anchoIconoYTexto(icono_, QStringLiteral("  ") + texto_, letra());
        return {int(std::ceil(ancho)) + 14, 55};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box leaves a pixel of the page around it; the label takes the button's
        // colour, made to read on its tint.
        pintarCajaRedondeada(p, size(), 1.5, 9.5, conOpacidad(color_, 0.12),
                             conOpacidad(color_, 0.3));
        p.setFont(letra());
        const QColor fondo = QXTheme::de(this).colores().fondo;
        p.setPen(isEnabled() ? textoSobreTinte(color_, 0.12, fondo) : conOpacidad(color_, 0.4));
        pintarIconoYTexto(p, QRectF(rect()).adjusted(7, 1, -7, -1), icono_,
                          QStringLiteral("  ") + texto_);
        if (insignia_ <= 0) return;
        const QString n = QString::number(insignia_);
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        const int w = std::max(18, p.fontMetrics().horizontalAdvance(n) + 10);
        const QRectF r(width() - w - 2, 2, w, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawRoundedRect(r, 9, 9);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, n);
    }

private:
    // Bold 13 px, whatever the application's style sheet gives buttons.
    QFont letra() const {
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        return f;
    }

    QString icono_;
    QString texto_;
    QColor color_;
    int insignia_;
};

// What becomes of the lines on the ticket when another table or order is chosen.
enum class DestinoLineas { Volver, Descartar, Llevar };

// Asks it, over the screen's window. Dismissing the question is "Volver".
QCoro::Task<DestinoLineas> preguntarDestinoLineas(QWidget *contexto, std::size_t lineas,
                                                  QString destino) {
    auto *d = new DialogRedondeado(contexto->window(), 16);
    d->setObjectName(QStringLiteral("confirmarCambioVenta"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(420);
    auto *titulo = new QLabel(QStringLiteral("El ticket tiene líneas sin guardar"), d);
    QFont f = titulo->font();
    f.setPixelSize(17);
    f.setBold(true);
    titulo->setFont(f);
    titulo->setWordWrap(true);
    d->contenido()->addWidget(titulo);
    auto *texto = new QLabel(
        QStringLiteral("Hay %1 %2 en el ticket. Puedes llevarlas a %3, descartarlas o volver "
                       "al ticket para guardarlas.")
            .arg(lineas)
            .arg(lineas == 1 ? QStringLiteral("línea") : QStringLiteral("líneas"))
            .arg(destino),
        d);
    texto->setObjectName(QStringLiteral("textoPregunta"));
    texto->setWordWrap(true);
    d->contenido()->addSpacing(8);
    d->contenido()->addWidget(texto);
    d->contenido()->addSpacing(14);
    auto *fila = new QHBoxLayout;
    auto *volver = new QPushButton(QStringLiteral("Volver"), d);
    volver->setObjectName(QStringLiteral("botonVolver"));
    volver->setFlat(true);
    auto *descartar = new QPushButton(QStringLiteral("Descartar líneas"), d);
    descartar->setObjectName(QStringLiteral("botonDescartar"));
    descartar->setProperty("qxVariante", QStringLiteral("peligro"));
    auto *llevar = crearBoton(QStringLiteral("Llevar a ") + destino, kAzul, d);
    llevar->setObjectName(QStringLiteral("botonLlevar"));
    fila->addWidget(volver);
    fila->addStretch(1);
    fila->addWidget(descartar);
    fila->addWidget(llevar);
    d->contenido()->addLayout(fila);
    auto eleccion = std::make_shared<DestinoLineas>(DestinoLineas::Volver);
    QObject::connect(volver, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(descartar, &QPushButton::clicked, d, [d, eleccion] {
        *eleccion = DestinoLineas::Descartar;
        d->accept();
    });
    QObject::connect(llevar, &QPushButton::clicked, d, [d, eleccion] {
        *eleccion = DestinoLineas::Llevar;
        d->accept();
    });
    QPointer<QDialog> vivo(d);
    d->abrir();
    co_await esperarCierre(vivo);
    co_return *eleccion;
}

// A table or order chosen while the ticket holds lines that are stored nowhere (no table
// or order, or changed since it was loaded) is served only once the user has said what
// becomes of them: carried over (after the lines the chosen one brings), discarded, or
// kept on the ticket by going back. Nothing is lost without a word.
QCoro::Task<void> servirTrasPreguntar(QPointer<QWidget> contexto, EstadoMostrador *estado,
                                      bool lineasGuardadas, QString destino,
                                      std::function<void(std::vector<LineaTPV>)> servir,
                                      std::vector<LineaTPV> traidas) {
    const std::vector<LineaTPV> actuales = estado->lineas.value();
    if (actuales.empty() || lineasGuardadas) {
        servir(std::move(traidas));
        co_return;
    }
    if (!contexto) co_return;
    const DestinoLineas d = co_await preguntarDestinoLineas(contexto, actuales.size(), destino);
    if (!contexto || d == DestinoLineas::Volver) co_return;
    if (d == DestinoLineas::Llevar) traidas.insert(traidas.end(), actuales.begin(), actuales.end());
    servir(std::move(traidas));
}

// Whether some device prints the company's kitchen orders: this one when it is a print
// station, or one that published itself. When the list cannot be read, it is assumed.
QCoro::Task<bool> hayEstacionDeComandas(ContextoApp &app) {
    if (app.sesion.impresoraLocalModo.value() == std::optional<std::string>("local"))
        co_return true;
    try {
        ImpresorasPublicadasRepository r =
            app.repositorios.impresorasPublicadas(app.sesion.empresaId.value());
        const std::vector<ImpresoraPublicada> estaciones = co_await r.listar();
        co_return !estaciones.empty();
    } catch (const std::exception &) {
        co_return true;
    }
}

}  // namespace

ZonaOpciones::ZonaOpciones(ContextoApp &app, EstadoMostrador &estado, QWidget *parent)
    : QWidget(parent), app_(app), estado_(estado) {
    setObjectName(QStringLiteral("zonaOpciones"));
    filas_ = new QVBoxLayout(this);
    filas_->setContentsMargins(8, 8, 8, 8);
    filas_->setSpacing(6);
    mesas_ = &estado_.mesasAbiertas(app_.repositorios, app_.sesion.empresaId);
    pedidos_ = &estado_.pedidosAbiertos(app_.repositorios, app_.sesion.empresaId);
    // Whether receipts are printed is settled when the counter opens; a ticket printer
    // set later shows the switch off until it is turned on.
    estado_.impresoraActiva(app_.sesion.tenantConfig.value());
    auto r = [this] { reconstruir(); };
    subs_.push_back(app_.sesion.tenantConfig.addNotifier(r));
    subs_.push_back(estado_.impresora().addNotifier(r));
    // The open tables and orders show only as the buttons' counts.
    auto siCambianLasCuentas = [this] {
        if (cuentasAbiertas() != cuentasMostradas_) reconstruir();
    };
    subs_.push_back(mesas_->estado.addNotifier(siCambianLasCuentas));
    subs_.push_back(pedidos_->estado.addNotifier(siCambianLasCuentas));
    subs_.push_back(estado_.lineas.addNotifier(r));
    subs_.push_back(estado_.pedido.addNotifier(r));
    subs_.push_back(estado_.mesa.addNotifier(r));
    subs_.push_back(estado_.camarero.addNotifier(r));
    reconstruir();
}

QPushButton *ZonaOpciones::boton(const QString &nombre, const QString &texto, QColor color,
                                 int fila, std::function<void()> accion, int insignia) {
    (void)fila;
    auto *b = new TpvGridBtn(nombre.section(QLatin1Char('|'), 1), texto, color, insignia, this);
    b->setObjectName(nombre.section(QLatin1Char('|'), 0, 0));
    connect(b, &QPushButton::clicked, this, [accion] {
        if (accion) accion();
    });
    return b;
}

std::pair<int, int> ZonaOpciones::cuentasAbiertas() const {
    const auto &em = mesas_->estado.value();
    const auto &ep = pedidos_->estado.value();
    return {em.valor ? static_cast<int>(em.valor->size()) : 0,
            ep.valor ? static_cast<int>(ep.valor->size()) : 0};
}

void ZonaOpciones::reconstruir() {
    vaciarFilas();
    cuentasMostradas_ = cuentasAbiertas();
    const TenantConfig config = app_.sesion.tenantConfig.value();
    const bool taller = config.modoApp == "qxtaller";
    const FilasBotones filas = taller ? filasTaller() : filasMostrador(config);
    // On screen the new buttons are shown at once (the old ones are already hidden); off
    // screen they come with the zone, styled once it is in the window.
    const bool enPantalla = isVisible();
    for (const auto &f : filas) {
        auto *h = new QHBoxLayout;
        h->setSpacing(6);
        for (QPushButton *b : f) {
            h->addWidget(b, 1);
            if (enPantalla) b->show();
        }
        filas_->addLayout(h);
    }
    // On screen, laid out now, and the screen's column with it, rather than on a later
    // turn; while the screen is being built, its first showing lays everything out once.
    if (!isVisible()) return;
    filas_->activate();
    if (parentWidget() && parentWidget()->layout()) parentWidget()->layout()->activate();
}

// Takes the old buttons out of the rows, hidden at once and deleted later.
void ZonaOpciones::vaciarFilas() {
    while (QLayoutItem *it = filas_->takeAt(0)) {
        if (QLayout *l = it->layout()) {
            while (QLayoutItem *x = l->takeAt(0)) {
                // The button may be the one whose click runs this rebuild.
                if (QWidget *w = x->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete x;
            }
        }
        delete it;
    }
}

void ZonaOpciones::noDisponible() {
    mostrarError(this, QStringLiteral("Esta función no está disponible en esta versión"));
}

// The waiter's (or shop assistant's) button: their first name, or `porDefecto` without one.
QPushButton *ZonaOpciones::botonCamarero(const QString &porDefecto) {
    const auto camarero = estado_.camarero.value();
    const auto nombre = primerNombreZonaOpciones(camarero);
    QPushButton *b = boton(
        QStringLiteral("botonCamarero|👤"), nombre ? QString::fromStdString(*nombre) : porDefecto,
        camarero ? QColor(0xE8, 0x53, 0x3A) : kGris, 0, [this] { mostrarCambiarCamarero(); });
    return b;
}

// Workshop: new repair and new order or appointment, their lists, leaving and the assistant.
ZonaOpciones::FilasBotones ZonaOpciones::filasTaller() {
    const auto nombre = primerNombreZonaOpciones(estado_.camarero.value());
    GanchosTpv &g = ganchosTpv(app_.sesion);
    auto salir = [this] { app_.router.go(QString(rutas::kInicio)); };
    FilasBotones filas;
    filas.push_back({boton(QStringLiteral("botonNuevaReparacion|🔧"),
                           QStringLiteral("Nueva reparación"), kNaranja, 0,
                           [this, &g, nombre] {
                               if (g.nuevaReparacion)
                                   g.nuevaReparacion(this, nombre);
                               else
                                   noDisponible();
                           }),
                     boton(QStringLiteral("botonNuevoPedidoCita|📝"),
                           QStringLiteral("Nuevo pedido/cita"), kMorado, 0, [this, &g, nombre] {
                               if (g.nuevoPedidoCita)
                                   g.nuevoPedidoCita(this, nombre);
                               else
                                   noDisponible();
                           })});
    filas.push_back(
        {boton(QStringLiteral("botonReparaciones|🛠"), QStringLiteral("Reparaciones"), kAzul, 1,
               [this, &g] {
                   if (g.listaReparaciones)
                       g.listaReparaciones(this);
                   else
                       noDisponible();
               }),
         boton(QStringLiteral("botonPedidosCitas|📝"), QStringLiteral("Pedidos / citas"), kAzul, 1,
               [this, &g] {
                   if (g.listaPedidosCitas)
                       g.listaPedidosCitas(this);
                   else
                       noDisponible();
               })});
    filas.push_back(
        {boton(QStringLiteral("botonSalir|🏠"), QStringLiteral("Salir"), kGris, 2, salir),
         botonCamarero(QStringLiteral("Dependiente"))});
    return filas;
}

// Counter: tables, orders and the kitchen ticket; leaving, the printer switch and the waiter.
ZonaOpciones::FilasBotones ZonaOpciones::filasMostrador(const TenantConfig &config) {
    GanchosTpv &g = ganchosTpv(app_.sesion);
    auto salir = [this] { app_.router.go(QString(rutas::kInicio)); };
    FilasBotones filas;
    std::vector<QPushButton *> f1;
    const auto [nMesas, nPedidos] = cuentasAbiertas();
    if (config.tpvMesas)
        f1.push_back(boton(
            QStringLiteral("botonMesa|🪑"), QStringLiteral("Mesa"), kAzul, 0,
            [this, &g] {
                if (!g.mostrarMesas) return noDisponible();
                QPointer<ZonaOpciones> z(this);
                g.mostrarMesas(
                    this,
                    [z](MesaTPV m) {
                        if (!z) return;
                        const QString destino = QString::fromStdString(m.label());
                        EstadoMostrador *e = &z->estado_;
                        sinEsperar(servirTrasPreguntar(z.data(), e, z->lineasGuardadas(), destino,
                                                       [e, m](std::vector<LineaTPV> l) {
                                                           e->servirMesa(m, std::move(l),
                                                                         std::nullopt);
                                                       },
                                                       {}));
                    },
                    [z](MesaEnCocina m) {
                        if (!z) return;
                        const QString destino = QString::fromStdString(m.mesa.label());
                        EstadoMostrador *e = &z->estado_;
                        sinEsperar(servirTrasPreguntar(
                            z.data(), e, z->lineasGuardadas(), destino,
                            [e, m](std::vector<LineaTPV> l) {
                                e->servirMesa(m.mesa, std::move(l), m.version);
                            },
                            m.lineas));
                    });
            },
            nMesas));
    f1.push_back(boton(
        QStringLiteral("botonPedidos|📋"), QStringLiteral("Pedidos"), kNaranja, 0,
        [this, &g] {
            if (!g.mostrarPedidos) return noDisponible();
            QPointer<ZonaOpciones> z(this);
            g.mostrarPedidos(
                this,
                [z](PedidoTPV p) {
                    if (!z) return;
                    EstadoMostrador *e = &z->estado_;
                    sinEsperar(servirTrasPreguntar(
                        z.data(), e, z->lineasGuardadas(), QStringLiteral("el pedido"),
                        [e, p](std::vector<LineaTPV> l) {
                            e->servirPedido(p, std::move(l), std::nullopt);
                        },
                        {}));
                },
                [z](PedidoEnCocina p) {
                    if (!z) return;
                    EstadoMostrador *e = &z->estado_;
                    sinEsperar(servirTrasPreguntar(
                        z.data(), e, z->lineasGuardadas(), QStringLiteral("el pedido"),
                        [e, p](std::vector<LineaTPV> l) {
                            e->servirPedido(p.pedidoInfo, std::move(l), p.version);
                        },
                        p.items));
                });
        },
        nPedidos));
    QPushButton *comanda = boton(QStringLiteral("botonComanda|🧾"), QStringLiteral("Comanda"),
                                 kVerde, 0, [this] { imprimirComanda(); });
    comanda->setEnabled(!estado_.lineas.value().empty() && !enviando_);
    if (!estado_.mesa.value() && !estado_.pedido.value())
        comanda->setToolTip(QStringLiteral("Elige una mesa o un pedido"));
    f1.push_back(comanda);
    filas.push_back(f1);

    std::vector<QPushButton *> f2;
    f2.push_back(boton(QStringLiteral("botonSalir|🏠"), QStringLiteral("Salir"), kGris, 1, salir));
    if (config.impresoraNombre && !config.impresoraNombre->empty()) {
        const bool on = estado_.impresoraActiva(config);
        f2.push_back(boton(
            QStringLiteral("botonImpresora|") + (on ? QStringLiteral("🖨") : QStringLiteral("⎙̸")),
            on ? QStringLiteral("Impresora ON") : QStringLiteral("Impresora OFF"),
            on ? kVerde : kRojo, 1, [this, on] { estado_.fijarImpresoraActiva(!on); }));
    }
    f2.push_back(botonCamarero(QStringLiteral("Camarero")));
    filas.push_back(f2);
    return filas;
}

bool ZonaOpciones::lineasGuardadas() const {
    // The lines of the active table or order are stored when its kitchen row holds them.
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    if (const auto mesa = estado_.mesa.value()) {
        const auto em = mesas_->estado.value();
        if (em.valor)
            for (const MesaEnCocina &m : *em.valor)
                if (m.mesa.docId() == mesa->docId()) return m.lineas == lineas;
    } else if (const auto pedido = estado_.pedido.value()) {
        const auto ep = pedidos_->estado.value();
        if (ep.valor)
            for (const PedidoEnCocina &p : *ep.valor)
                if (p.pedidoInfo.id == pedido->id) return p.items == lineas;
    }
    return false;
}

QCoro::Task<void> ZonaOpciones::imprimirComanda() {
    const std::vector<LineaTPV> lineas = estado_.lineas.value();
    if (lineas.empty() || enviando_) co_return;
    const auto mesa = estado_.mesa.value();
    const auto pedido = mesa ? std::nullopt : estado_.pedido.value();
    if (!mesa && !pedido) {
        mostrarAviso(this, QStringLiteral("Elige una mesa o un pedido"), 3000);
        co_return;
    }
    QPointer<ZonaOpciones> yo(this);
    enviando_ = true;
    reconstruir();
    ContenidoCocina contenido;
    contenido.lineas = lineas;
    contenido.impreso = false;
    CocinaRepository repo = app_.repositorios.cocina(app_.sesion.empresaId.value());
    QString fallo;
    const std::optional<std::string> version = estado_.versionCocina.value();
    try {
        const ResultadoGuardado r =
            co_await escribirCocina(repo, mesa, pedido, version, std::move(contenido));
        if (r != ResultadoGuardado::Guardado) fallo = mensajeGuardado(r);
    } catch (const std::exception &e) {
        fallo = QString::fromUtf8(e.what());
        if (fallo.isEmpty()) fallo = QStringLiteral("error desconocido");
    }
    if (!yo) co_return;
    enviando_ = false;
    if (!fallo.isEmpty()) {
        // The sale stays as it was, so the assistant can send it again.
        mostrarError(this, QStringLiteral("Error al enviar comanda: ") + fallo);
        reconstruir();
        co_return;
    }
    const bool estacion = co_await hayEstacionDeComandas(app_);
    if (!yo) co_return;
    if (estacion)
        mostrarAviso(this, QStringLiteral("Comanda enviada a imprimir"), 2000);
    else
        mostrarAviso(this,
                     QStringLiteral("Comanda guardada, pero ningún equipo imprime comandas. "
                                    "Elige uno en Opciones › Impresoras › Impresora remota."),
                     6000);
    estado_.limpiarVenta();
    reconstruir();
}

void ZonaOpciones::mostrarCambiarCamarero() {
    QPointer<ZonaOpciones> yo(this);
    mostrarSelectorCamarero(this, app_,
                            {QStringLiteral("dialogoSeleccionCamarero"),
                             QStringLiteral("Continuar sin identificar"),
                             QStringLiteral("botonSinIdentificar")},
                            [yo](QXUser u) {
                                if (yo) yo->estado_.camarero = std::move(u);
                            });
}

}  // namespace qx
