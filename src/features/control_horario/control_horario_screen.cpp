/*
 * Shows the clock page as a wrapping grid of cards, rebuilt whole from the employees flow. The
 * constructor starts observing that flow and adds a notifier; on a change mostrar() discards the
 * old cards, reads the flow's state and picks one of four views: error, loading, empty or the
 * grid. conFichaje() decides who gets a card, and a tap on one goes through abrirDialogo() to the
 * clock dialog. Cards hold a copy of their employee, so a new state means new cards.
 */
#include "features/control_horario/control_horario_screen.h"
#include "features/control_horario/fichaje_card.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/control_horario/dialog_fichaje.h"
#include "features/control_horario/piezas_control_horario.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/monigote_widget.h"
#include "shared/widgets/pila_estados.h"
#include "shared/widgets/qx_theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

namespace {

constexpr int kHueco = 16;
constexpr int kMargen = 20;

// Cards of a fixed size in rows that wrap, 16 apart, with a margin of 20.
class RejillaTarjetas : public QWidget {
public:
    using QWidget::QWidget;
    // Places the direct children by hand, in the order they were added. With a width of 800 a row
    // holds (800 - 40 + 16) / 146 = 5 cards: the extra 16 stands for the gap that the last card
    // does not need. Seven cards then fill (7 + 4) / 5 = 2 rows and ask for a height of 40 + 300 +
    // 16 = 356, which is what gives the scroll area something to scroll.
    void colocar() {
        const int porFila =
            std::max(1, (width() - 2 * kMargen + kHueco) / (kAnchoTarjeta + kHueco));
        int i = 0;
        for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const int x = kMargen + (i % porFila) * (kAnchoTarjeta + kHueco);
            const int y = kMargen + (i / porFila) * (kAltoTarjeta + kHueco);
            w->setGeometry(x, y, kAnchoTarjeta, kAltoTarjeta);
            ++i;
        }
        const int filas = (i + porFila - 1) / porFila;
        setMinimumHeight(2 * kMargen + filas * kAltoTarjeta + std::max(0, filas - 1) * kHueco);
    }

protected:
    void resizeEvent(QResizeEvent *) override { colocar(); }
};

// The page when no employee clocks in: an icon and a faint line.
QWidget *vistaVacia() {
    auto *w = new QWidget;
    auto *c = new QVBoxLayout(w);
    c->addStretch();
    auto *ic =
        vistaIcono(Icono::Pareja, conOpacidad(QXTheme::actual().colores().onSurface, 0.3), 56, w);
    c->addWidget(ic, 0, Qt::AlignHCenter);
    auto *l = new EtiquetaTema(QStringLiteral("Ningún empleado tiene fichaje activado"),
                               EtiquetaTema::texto(0.7), w);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    c->addWidget(l);
    // Where to turn it on: each employee's own switch.
    auto *pista = crearEtiquetaTenue(
        QStringLiteral("Actívalo en cada empleado: Opciones › Usuarios, abre el empleado y "
                       "marca «Control horario (ficha)»."),
        w);
    pista->setObjectName(QStringLiteral("pistaFichaje"));
    pista->setAlignment(Qt::AlignCenter);
    c->addWidget(pista);
    c->addStretch();
    return w;
}

}  // namespace

std::vector<QXUser> ControlHorarioScreen::conFichaje(const std::vector<QXUser> &empleados) {
    std::vector<QXUser> out;
    // One taken off the clock while at work keeps a card until that shift is closed: no
    // other screen can clock it out.
    for (const QXUser &u : empleados)
        if (u.tieneFichaje || u.fichado) out.push_back(u);
    return out;
}

ControlHorarioScreen::ControlHorarioScreen(ContextoApp &app, QWidget *parent)
    : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("ControlHorarioScreen"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    auto *informes = horario::botonVerde(QStringLiteral("Informes"), Icono::Grafica);
    informes->setObjectName(QStringLiteral("botonInformes"));
    connect(informes, &QPushButton::clicked, this,
            [this] { app_.router.push(QString(rutas::kControlHorarioInformes)); });
    horario::barraSuperior(caja, QStringLiteral("Control Horario"), app_.router,
                           QString(rutas::kSeleccionUsuario), informes);

    auto *scroll = crearDesplazamiento(nullptr, nullptr, Desplazamiento::libre);
    rejilla_ = new RejillaTarjetas;
    rejilla_->setObjectName(QStringLiteral("rejillaFichaje"));
    scroll->setWidget(rejilla_);
    pila_ = new PilaEstados(vistaVacia(), scroll, this);
    caja->addWidget(pila_, 1);

    observacion_ = app_.flujos.empleados.observar();
    sub_ = app_.flujos.empleados.estado.addNotifier([this] { mostrar(); });
    // The first call is explicit because the notifier fires on later changes, not for the state
    // the flow already has.
    mostrar();
}

ControlHorarioScreen::~ControlHorarioScreen() {
    // The notifier goes first, so no change can call mostrar() while the screen is coming down.
    sub_ = {};
    observacion_.reset();
}

QList<FichajeCard *> ControlHorarioScreen::tarjetas() const {
    return rejilla_->findChildren<FichajeCard *>(QString(), Qt::FindDirectChildrenOnly);
}

void ControlHorarioScreen::mostrar() {
    const EstadoFlujo<std::vector<QXUser>> e = app_.flujos.empleados.estado.value();
    for (FichajeCard *t : tarjetas()) {
        // Detached at once, since deleteLater() waits for the event loop and colocar() would still
        // count the old card among the grid's children.
        t->setParent(nullptr);
        t->deleteLater();
    }
    // An error is shown even if the state also carries a value.
    if (e.error) {
        pila_->mostrarError(QString::fromStdString(*e.error));
        return;
    }
    if (e.cargando || !e.valor) {
        pila_->mostrarCargando();
        return;
    }
    const std::vector<QXUser> lista = conFichaje(*e.valor);
    if (lista.empty()) {
        pila_->mostrarVacio();
        return;
    }
    for (const QXUser &u : lista) {
        auto *t = new FichajeCard(u, rejilla_);
        connect(t, &FichajeCard::pulsada, this, [this, u] { abrirDialogo(u); });
        // A child made after its parent is on screen stays hidden until shown.
        t->show();
    }
    // Called by hand: new cards do not resize the grid, so resizeEvent() would not place them.
    static_cast<RejillaTarjetas *>(rejilla_)->colocar();
    pila_->mostrarLista();
}

void ControlHorarioScreen::abrirDialogo(const QXUser &empleado) {
    // The dialog builds its repositories from the company id, so without one it is not opened.
    if (app_.sesion.empresaId.value().empty()) return;
    sinEsperar(mostrarDialogoFichaje(this, app_, empleado));
}

}  // namespace qx
