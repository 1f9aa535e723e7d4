/*
 * Keeps one live query of records and redraws the whole list from it. The constructor lays out
 * header, search, chips and list from top to bottom, then opens the query. Typing, a chip and a
 * change of the live state all end in pintar, which empties the list, reads the current value and
 * applies both filters in memory. What differs between the kinds of record comes from
 * RasgosTaller.
 */
#pragma once
// The body shared by the workshop's full lists (repairs, orders and appointments), one kind
// of record each, in every state: a search field, a row of state chips ("Todos" and one per
// state) and the records as cards, built into the page that holds it. A tap opens the
// record's detail; a long press or a right click deletes it after asking. With a header
// it leads with back, home, the title and the count of results.

#include "core/util/tareas.h"
#include "features/comun/barra_pagina.h"
#include "features/taller/rasgos_taller.h"
#include "sesion/contexto_app.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx::taller {

// The body of either list, built into `pagina`.
template <typename R> class ListaTaller {
    using Rasgos = RasgosTaller<R>;
    using Estado = typename Rasgos::Estado;

public:
    // The order counts: abrirVivo draws at once through lista_ and busqueda_, so the query is
    // opened last, when both exist.
    ListaTaller(ContextoApp &app, bool cabecera, QWidget *pagina) : app_(app), pagina_(pagina) {
        auto *caja = new QVBoxLayout(pagina);
        caja->setContentsMargins(0, 0, 0, 0);
        caja->setSpacing(0);
        // Without a header cuenta_ stays null, which is why pintar tests it before each use.
        if (cabecera) construirCabecera(caja);
        auto *cuerpo = new QVBoxLayout;
        cuerpo->setContentsMargins(16, 12, 16, 8);
        cuerpo->setSpacing(10);
        busqueda_ = campoBusquedaTaller(Rasgos::pista(), pagina);
        QObject::connect(busqueda_, &QLineEdit::textChanged, pagina, [this] { pintar(); });
        cuerpo->addWidget(busqueda_);
        cuerpo->addWidget(construirChips());
        caja->addLayout(cuerpo);
        construirLista(caja);
        abrirVivo();
    }

private:
    void construirCabecera(QVBoxLayout *caja) {
        auto *barra = new BarraPagina(app_.router, pagina_);
        barra->setSiNoHay(QString(rutas::kGestion));
        barra->atras();
        barra->inicio();
        barra->titulo(Rasgos::titulo(), QStringLiteral("tituloLista"));
        cuenta_ = barra->insignia(QStringLiteral("cuentaResultados"));
        barra->colocar(caja);
    }

    // The chips ease into their chosen look over 150 ms.
    QPushButton *chip(const QString &texto, const QColor &color, QWidget *padre) {
        return crearChip(texto, padre, color, false, FormaChip::contorno, 150);
    }

    QWidget *construirChips() {
        auto *scroll = crearDesplazamiento(nullptr, pagina_, Desplazamiento::libre);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *fila = new QWidget(scroll);
        fila->setObjectName(QStringLiteral("chipsEstado"));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 4);
        h->setSpacing(6);
        auto *grupo = new QButtonGroup(fila);
        grupo->setExclusive(true);
        QPushButton *todos = chip(QStringLiteral("Todos"), kNaranjaTodos, fila);
        todos->setObjectName(QStringLiteral("chip_todos"));
        todos->setChecked(true);
        grupo->addButton(todos, -1);
        h->addWidget(todos);
        for (Estado e : Rasgos::estados()) {
            const InfoEstadoTaller &info = infoEstado(e);
            QPushButton *b =
                chip(QString::fromUtf8(info.label), QColor::fromRgba(info.color), fila);
            b->setObjectName(QStringLiteral("chip_") + QString::fromUtf8(info.dbKey));
            grupo->addButton(b, int(e));
            h->addWidget(b);
        }
        h->addStretch();
        // A negative id clears the state filter; another is the number of the enum value given to
        // addButton, so id 2 filters by Estado(2).
        QObject::connect(grupo, &QButtonGroup::idClicked, pagina_, [this](int id) {
            estado_ = id < 0 ? std::nullopt : std::optional<Estado>(Estado(id));
            pintar();
        });
        scroll->setWidget(fila);
        // The height is fixed at the row's own hint plus 14 px, so the horizontal bar that appears
        // on a narrow page has some room.
        scroll->setFixedHeight(fila->sizeHint().height() + 14);
        return scroll;
    }

    void construirLista(QVBoxLayout *caja) {
        auto *scroll = crearDesplazamiento(nullptr, pagina_, Desplazamiento::libre);
        auto *cuerpo = new QWidget(scroll);
        cuerpo->setObjectName(QStringLiteral("cuerpoLista"));
        lista_ = new QVBoxLayout(cuerpo);
        lista_->setContentsMargins(16, 4, 16, 16);
        lista_->setSpacing(8);
        scroll->setWidget(cuerpo);
        caja->addWidget(scroll, 1);
    }

    // Starts the query, or starts it afresh after a deletion. The old notifier is dropped before
    // the object it watches is replaced. addNotifier does not call back for the present value,
    // hence the pintar at the end.
    void abrirVivo() {
        subVivo_ = {};
        vivo_ = std::make_unique<typename Rasgos::Vivo>(app_.repositorios, app_.sesion.empresaId);
        subVivo_ = vivo_->estado.addNotifier([this] { pintar(); });
        pintar();
    }

    // Both filters must pass: the chosen state, if there is one, and then the text, where an empty
    // one lets every record through. The caller passes the text in lower case.
    bool pasa(const R &r, const QString &texto) const {
        if (estado_ && r.estado != *estado_) return false;
        return texto.isEmpty() || Rasgos::coincide(r, texto, false);
    }

    // The stretch on either side centres a lone notice vertically.
    void aviso(QWidget *w) {
        lista_->addStretch();
        lista_->addWidget(w, 0, Qt::AlignCenter);
        lista_->addStretch();
    }

    QLabel *textoAviso(const QString &t) {
        auto *l = new QLabel(t, pagina_);
        l->setObjectName(QStringLiteral("avisoLista"));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("font-size: 14px; ") + estiloTenueTaller(0.5));
        return l;
    }

    // Rebuilds the list from nothing. Loading wins over the rest, then the error when there is no
    // value, then the cards, and last the empty notice.
    void pintar() {
        while (QLayoutItem *it = lista_->takeAt(0)) {
            if (QWidget *w = it->widget()) {
                // Hidden at once but destroyed later, since a redraw may start from a signal of
                // one of these very cards. Deleting the item frees only the layout's entry;
                // stretches have no widget.
                w->hide();
                w->deleteLater();
            }
            delete it;
        }
        const auto e = vivo_->estado.value();
        // Cleared first, so that a spinner or an error never stands beside an old count.
        if (cuenta_) cuenta_->clear();
        if (e.cargando) return aviso(new IndicadorCircular(28, pagina_));
        if (!e.valor)
            return aviso(
                textoAviso(Rasgos::errorLista() + QString::fromStdString(e.error.value_or(""))));
        const QString texto = busqueda_->text().toLower();
        int n = 0;
        for (const R &r : *e.valor) {
            if (!pasa(r, texto)) continue;
            ++n;
            TallerCard *t = Rasgos::tarjetaLista(r, pagina_);
            // The record is captured by value: the card is used long after the local copy in `e`
            // is gone.
            QObject::connect(t, &TallerCard::pulsada, pagina_,
                             [this, r] { abrirDetalle(pagina_, app_, r); });
            QObject::connect(t, &TallerCard::menuPedido, pagina_, [this, r] { eliminar(r); });
            lista_->addWidget(t);
        }
        // Counts the records that passed the filters: "0 resultados", "1 resultado", "2
        // resultados".
        if (cuenta_)
            cuenta_->setText(QString::number(n) + QStringLiteral(" resultado") +
                             (n == 1 ? QString() : QStringLiteral("s")));
        if (n > 0) return lista_->addStretch();
        auto *caja = new QWidget(pagina_);
        auto *v = new QVBoxLayout(caja);
        v->addWidget(vistaIcono(Rasgos::iconoTipo, conOpacidad(Rasgos::color, 0.35), 56, caja), 0,
                     Qt::AlignHCenter);
        // No records at all and none left by the filters get different texts.
        v->addWidget(textoAviso(e.valor->empty()
                                    ? Rasgos::vaciaLista()
                                    : QStringLiteral("Sin resultados para los filtros actuales.")));
        aviso(caja);
    }

    // Hands over abrirVivo as the callback that refreshes the list; the page goes as a QPointer
    // because the task runs on its own.
    void eliminar(const R &r) {
        sinEsperar(Rasgos::eliminar(QPointer<QWidget>(pagina_), &app_, r, [this] { abrirVivo(); }));
    }

    ContextoApp &app_;
    QWidget *pagina_;
    QLineEdit *busqueda_ = nullptr;
    QLabel *cuenta_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    std::optional<Estado> estado_;
    // Declared before its notifier, so that on destruction the notifier goes first.
    std::unique_ptr<typename Rasgos::Vivo> vivo_;
    QPropertyNotifier subVivo_;
};

}  // namespace qx::taller
