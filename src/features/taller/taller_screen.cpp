/*
 * Draws the workshop page as two halves built from one template, which takes its texts, colours,
 * cards and record operations from a traits class for its record type. Each half watches a live
 * list. A change in that list, in the search text or in the filter leads to the same full redraw,
 * which empties the list and builds the cards again. The halves are plain objects that hang their
 * widgets on the panel they receive, so the screen owns the halves and the panels own the widgets.
 */
#include "features/taller/taller_screen.h"

#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/taller/nuevo_pedido_cita_sheet.h"
#include "features/taller/rasgos_taller.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/barra_superior.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::taller {

namespace {

// The unnamed pointer carries no record. Its type alone picks the overload, which lets the
// template ask for the creation sheet of its own record type.
void abrirCreacionTaller(QWidget *contexto, ContextoApp &app, const Reparacion *) {
    // The lambda captures nothing and takes what it needs as parameters: these are copied into the
    // coroutine's frame, while the captures of this temporary lambda would be gone once it is
    // suspended.
    sinEsperar([](QWidget *c, ContextoApp *a) -> QCoro::Task<void> {
        co_await mostrarNuevaReparacion(c, *a);
    }(contexto, &app));
}

void abrirCreacionTaller(QWidget *contexto, ContextoApp &app, const PedidoCita *) {
    sinEsperar([](QWidget *c, ContextoApp *a) -> QCoro::Task<void> {
        co_await mostrarNuevoPedidoCita(c, *a);
    }(contexto, &app));
}

}  // namespace

// One half of the workshop screen.
template <typename R> class PanelTaller {
    using Rasgos = RasgosTaller<R>;

public:
    // Builds the widgets first and the live source after them. cabecera() already reaches pintar()
    // through fijarSoloActivos(), when neither the source nor the list layout exists; pintar()
    // returns at once then, and the call at the end is the first that draws.
    PanelTaller(ContextoApp &app, QWidget *panel) : app_(app), panel_(panel) {
        auto *caja = new QVBoxLayout(panel);
        caja->setContentsMargins(16, 14, 16, 8);
        caja->setSpacing(10);
        caja->addLayout(cabecera());
        busqueda_ = campoBusquedaTaller(Rasgos::pista(), panel);
        QObject::connect(busqueda_, &QLineEdit::textChanged, panel, [this] { pintar(); });
        caja->addWidget(busqueda_);
        auto *scroll = crearDesplazamiento(nullptr, panel, Desplazamiento::libre);
        auto *cuerpo = new QWidget(scroll);
        cuerpo->setObjectName(QStringLiteral("cuerpoPanel"));
        lista_ = new QVBoxLayout(cuerpo);
        lista_->setContentsMargins(0, 0, 4, 8);
        lista_->setSpacing(8);
        scroll->setWidget(cuerpo);
        caja->addWidget(scroll, 1);
        vivo_ = std::make_unique<typename Rasgos::Vivo>(app_.repositorios, app_.sesion.empresaId);
        // The notifier reports later changes only, so the state already there needs the pintar()
        // below. The subscription lasts as long as subVivo_ keeps its handle.
        subVivo_ = vivo_->estado.addNotifier([this] { pintar(); });
        pintar();
    }

private:
    QHBoxLayout *cabecera() {
        auto *fila = new QHBoxLayout;
        fila->setSpacing(8);
        // Icon, title and count share one widget so that pintar() can hide the three together
        // while there is no list to count.
        resumen_ = new QWidget(panel_);
        auto *r = new QHBoxLayout(resumen_);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(vistaIcono(Rasgos::iconoTipo, Rasgos::color, 26, resumen_));
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto *titulo = new QLabel(Rasgos::titulo(), resumen_);
        titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800;"));
        textos->addWidget(titulo);
        contador_ = new QLabel(resumen_);
        contador_->setObjectName(QStringLiteral("contadorActivos"));
        contador_->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1;")
                                     .arg(textoSobreSuperficie(Rasgos::color).name()));
        textos->addWidget(contador_);
        r->addLayout(textos);
        fila->addWidget(resumen_);
        fila->addStretch();
        QPushButton *nuevo = crearBoton(Rasgos::nuevo(), Rasgos::color, panel_);
        nuevo->setIcon(icono(Rasgos::iconoTipo, Qt::white, 18));
        nuevo->setObjectName(QStringLiteral("botonNuevo"));
        QObject::connect(nuevo, &QPushButton::clicked, panel_, [this] {
            // The null pointer is never read; it only selects the overload for R.
            abrirCreacionTaller(panel_, app_, static_cast<const R *>(nullptr));
        });
        fila->addWidget(nuevo);
        fila->addWidget(filtro());
        return fila;
    }

    QToolButton *filtro() {
        filtro_ = new QToolButton(panel_);
        filtro_->setObjectName(QStringLiteral("filtroActivos"));
        filtro_->setPopupMode(QToolButton::InstantPopup);
        filtro_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        filtro_->setMinimumHeight(36);
        // As tall as the «Nuevo …» button beside it.
        filtro_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *menu = new QMenu(filtro_);
        activos_ = menu->addAction(Rasgos::activos());
        activos_->setObjectName(QStringLiteral("menuActivos"));
        activos_->setCheckable(true);
        QAction *ver =
            menu->addAction(QStringLiteral("Ver ") + Rasgos::todos() + QStringLiteral("  ↗"));
        ver->setObjectName(QStringLiteral("menuVerTodos"));
        // A click on a checkable action toggles it first, so choosing it again would clear its
        // mark. fijarSoloActivos(true) puts the mark back.
        QObject::connect(activos_, &QAction::triggered, panel_, [this] { fijarSoloActivos(true); });
        QObject::connect(ver, &QAction::triggered, panel_, [this] {
            fijarSoloActivos(false);
            app_.router.push(Rasgos::rutaLista());
        });
        filtro_->setMenu(menu);
        // Gives the button its first text and look. It needs filtro_ and activos_, so it comes
        // after both are made.
        fijarSoloActivos(true);
        return filtro_;
    }

public:
    // Changes the flag, the menu mark, the button's text and its style together, then redraws.
    // setChecked() does not emit triggered, so the menu handler is not entered again from here.
    void fijarSoloActivos(bool si) {
        soloActivos_ = si;
        activos_->setChecked(si);
        filtro_->setText((si ? Rasgos::activos() : Rasgos::todos()) + QStringLiteral("  ▾"));
        // A framed selector drawn whole here: the style's own frame and menu arrow hid
        // its text's background and doubled the "▾".
        const EsquemaColores &c = QXTheme::actual().colores();
        filtro_->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-weight: %2; background: transparent;"
                           " border: 1px solid %3; border-radius: 10px; padding: 0 10px;"
                           " margin: 1px; }"
                           " QToolButton::menu-indicator { image: none; width: 0; }")
                .arg((si ? textoSobreFondo(Rasgos::color) : c.onSurface).name(),
                     si ? QStringLiteral("700") : QStringLiteral("500"),
                     c.outline.name(QColor::HexArgb)));
        pintar();
    }

private:
    // takeAt() hands over the layout item, which is deleted here. The card itself goes later, in
    // the event loop, so a redraw started from a card's own signal does not destroy it under its
    // handler; hide() keeps it from showing over the new cards meanwhile. Stretches have no widget
    // and just lose their item.
    void vaciarLista() {
        while (QLayoutItem *it = lista_->takeAt(0)) {
            if (QWidget *w = it->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete it;
        }
    }

    QWidget *vacio(const QString &texto) {
        auto *caja = new QWidget(panel_);
        auto *v = new QVBoxLayout(caja);
        v->addWidget(vistaIcono(Rasgos::iconoTipo, conOpacidad(Rasgos::color, 0.35), 52, caja), 0,
                     Qt::AlignHCenter);
        auto *l = new QLabel(texto, caja);
        l->setObjectName(QStringLiteral("avisoPanel"));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("font-size: 14px; ") + estiloTenueTaller(0.5));
        v->addWidget(l);
        return caja;
    }

    // Expects an empty list: the stretches above and below share the free height. The next
    // vaciarLista() removes them too.
    void centrado(QWidget *w) {
        lista_->addStretch();
        lista_->addWidget(w, 0, Qt::AlignCenter);
        lista_->addStretch();
    }

    // Redraws the list from the current state, trying the cases in order: loading, failed, cards,
    // nothing to show. Each of them starts from an emptied list.
    void pintar() {
        if (!vivo_ || !lista_) return;
        vaciarLista();
        const auto e = vivo_->estado.value();
        resumen_->setVisible(e.valor.has_value());
        if (e.cargando) return centrado(new IndicadorCircular(28, panel_));
        // Neither loading nor holding a value is taken as a failure.
        if (!e.valor) {
            auto *l = new QLabel(
                QStringLiteral("Error: ") + QString::fromStdString(e.error.value_or("")), panel_);
            l->setObjectName(QStringLiteral("avisoPanel"));
            l->setWordWrap(true);
            return centrado(l);
        }
        // Counted over the whole list, before filter and search: with 10 records, 4 of them active
        // and 1 matching the search, the header says 4 and one card shows.
        const auto activos = std::count_if(e.valor->begin(), e.valor->end(),
                                           [](const R &r) { return Rasgos::activo(r); });
        contador_->setText(QString::number(activos) + Rasgos::sufijoActivos());
        const QString texto = busqueda_->text().toLower();
        int n = 0;
        for (const R &r : *e.valor) {
            if (soloActivos_ && !Rasgos::activo(r)) continue;
            if (!texto.isEmpty() && !Rasgos::coincide(r, texto, true)) continue;
            ++n;
            TallerCard *t = Rasgos::tarjetaPanel(r, panel_);
            // The record is captured by value because the card outlives `e`, which ends with this
            // function.
            QObject::connect(t, &TallerCard::pulsada, panel_,
                             [this, r] { abrirDetalle(panel_, app_, r); });
            QObject::connect(t, &TallerCard::menuPedido, panel_, [this, r] {
                // No callback is given for after the deletion: the redraw is left to the live
                // list.
                sinEsperar(Rasgos::eliminar(QPointer<QWidget>(panel_), &app_, r, {}));
            });
            lista_->addWidget(t);
        }
        // The stretch at the end keeps a few cards at the top instead of spreading them over the
        // height.
        if (n > 0) return lista_->addStretch();
        // A list without records has its own text, whatever the filter and the search say.
        if (e.valor->empty()) return centrado(vacio(Rasgos::vaciaPanel()));
        centrado(vacio(soloActivos_ ? Rasgos::alDiaPanel() : QStringLiteral("Sin resultados.")));
    }

    ContextoApp &app_;
    QWidget *panel_;
    QWidget *resumen_ = nullptr;
    QLabel *contador_ = nullptr;
    QToolButton *filtro_ = nullptr;
    QAction *activos_ = nullptr;
    QLineEdit *busqueda_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    bool soloActivos_ = true;
    std::unique_ptr<typename Rasgos::Vivo> vivo_;
    // Declared after vivo_ and so destroyed before it: the subscription ends while its source
    // still exists.
    QPropertyNotifier subVivo_;
};

}  // namespace qx::taller

namespace qx {

TallerScreen::TallerScreen(ContextoApp &app, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TallerScreen"));
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);
    auto *barra = new BarraSuperior(this);
    ContextoApp *a = &app;
    QPushButton *inicio = barra->botonTexto(
        QStringLiteral("Inicio"), QStringLiteral("chipInicio"),
        [a] { a->router.go(QString(rutas::kInicio)); }, Icono::Casa);
    auto *titulo =
        barra->titulo(QStringLiteral("Taller / Pedidos"), QStringLiteral("tituloTaller"));
    titulo->setAlignment(Qt::AlignCenter);
    // As much room at the right as the home button takes at the left, so the title is centred on
    // the bar and not on what the button leaves.
    barra->fila()->addSpacing(inicio->sizeHint().width());
    barra->colocar(caja);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(0);
    auto *izq = new QWidget(this);
    izq->setObjectName(QStringLiteral("panelReparaciones"));
    auto *der = new QWidget(this);
    der->setObjectName(QStringLiteral("panelPedidos"));
    reparaciones_ = std::make_unique<taller::PanelTaller<Reparacion>>(app, izq);
    pedidos_ = std::make_unique<taller::PanelTaller<PedidoCita>>(app, der);
    auto *sep = new QFrame(this);
    sep->setFixedWidth(1);
    sep->setStyleSheet(
        QStringLiteral("background: %1;")
            .arg(conOpacidad(QXTheme::actual().colores().outline, 0.8).name(QColor::HexArgb)));
    // Equal stretch gives both halves the same share of the width; the line between them has a
    // fixed one.
    fila->addWidget(izq, 1);
    fila->addWidget(sep);
    fila->addWidget(der, 1);
    caja->addLayout(fila, 1);
}

// Defined here because the header only declares PanelTaller, and unique_ptr needs the whole type
// to delete it. The halves go before the child widgets, which the QWidget base deletes afterwards.
TallerScreen::~TallerScreen() = default;

}  // namespace qx
