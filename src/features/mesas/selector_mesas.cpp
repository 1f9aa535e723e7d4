/*
 * Shows the tables of each zone as square tiles and reports the one tapped, as a free table or as
 * an occupied row. One dialog class serves both screens. A builder lays out the sheet and rejilla
 * records its tiles by zone in baldosas_; fijarOcupadas then matches the occupied rows to those
 * tiles, so it has to run after the builder. The counter feeds it from a live stream that the
 * dialog owns, the waiter once from a list passed in. A tap closes the dialog first and then calls
 * the matching callback.
 */
#include "features/mesas/selector_mesas.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "features/comun/texto_legible.h"
#include "features/mesas/piezas_mesas.h"
#include "shared/models/selectores_tpv.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace qx {

namespace {

using namespace mesas;

constexpr int kSeparacion = 8;

// Columns of square tiles of at most `maximo` wide, `kSeparacion` apart, in `ancho`.
int columnas(int ancho, int maximo) {
    // n tiles have n - 1 gaps, so one gap is added to the width and each tile counts as `maximo`
    // plus a gap. Rounding up keeps the tiles at or below the maximum: 420 wide with 90 gives 428
    // / 98 = 4.4, so 5 columns; 292 with 72 gives 300 / 80 = 3.75, so 4.
    return std::max(1, int(std::ceil(double(ancho + kSeparacion) / (maximo + kSeparacion))));
}

// One table. Counter: blue when free, orange with a stronger border and the row's total
// when occupied. Waiter: neutral when free, blue when occupied, no amount.
class BaldosaWidget : public QAbstractButton {
public:
    BaldosaWidget(MesaTPV mesa, VarianteMesas v, int lado, QWidget *parent = nullptr)
        : QAbstractButton(parent), mesa_(std::move(mesa)), v_(v) {
        setObjectName(QStringLiteral("mesa_") + q(mesa_.mesaZona) + QStringLiteral("_") +
                      QString::number(mesa_.mesaNumero));
        setFixedSize(lado, lado);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Starts the tile as free, so the "ocupada" property and the accessible name exist before
        // any row arrives.
        fijar(std::nullopt);
    }

    const MesaTPV &mesa() const { return mesa_; }
    const std::optional<MesaEnCocina> &fila() const { return fila_; }

    // The only place that changes fila_. It keeps the property, the accessible name and the
    // painting in step with the row; no row means the table is free.
    void fijar(std::optional<MesaEnCocina> fila) {
        fila_ = std::move(fila);
        setProperty("ocupada", fila_.has_value());
        QString nombre = q(mesa_.label());
        if (fila_) {
            nombre += QStringLiteral(", ocupada");
            if (v_.muestraTotal) nombre += QStringLiteral(", ") + textoTotal();
        } else {
            nombre += QStringLiteral(", libre");
        }
        setAccessibleName(nombre);
        update();
    }

    // Empty for a free table, otherwise the row's total with two decimals.
    QString textoTotal() const {
        return fila_ ? formatearNumero(fila_->total, 2) + QStringLiteral(" €") : QString();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const EsquemaColores &c = QXTheme::de(this).colores();
        const bool ocupada = fila_.has_value();
        QColor color;
        qreal tinte = 0.10, borde = 1.0, opBorde = 0.35;
        // muestraTotal tells the two looks apart. The values set above are those of a free counter
        // tile; the other cases override what differs.
        if (v_.muestraTotal) {
            color = ocupada ? naranja : azul;
            if (ocupada) {
                tinte = 0.16;
                borde = 2.0;
                opBorde = 0.9;
            }
        } else {
            color = ocupada ? azul : c.onSurface;
            if (ocupada) {
                tinte = 0.14;
                borde = 1.5;
                opBorde = 0.8;
            } else {
                tinte = 0.05;
                opBorde = 0.15;
            }
        }
        if (isDown()) tinte += 0.10;
        // A pen paints half its width on each side of the line, so the box is inset by half the
        // border: a border of 2 moves it in by 1. Without this the outer half would be clipped at
        // the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(borde / 2, borde / 2, -borde / 2, -borde / 2);
        p.setPen(QPen(conOpacidad(color, opBorde), borde));
        p.setBrush(conOpacidad(color, tinte));
        p.drawRoundedRect(r, 12, 12);
        // The focus ring is drawn after the box and over its border, with no brush so that the
        // tint stays visible.
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        }
        // This local hides the function of the same name, which is why the call is written
        // mesas::tinta.
        const QColor tinta =
            (!v_.muestraTotal && !ocupada) ? c.onSurfaceVariant : mesas::tinta(color);
        // Icon, number and optional total form one block centred in the tile. On a tile of 77 with
        // a total the parts are 20.02, 21.56 and 13.09 high, 54.67 in all, so the block starts at
        // y = 11.165. Without a total it is 41.58 high and starts at 17.71.
        const bool conTotal = v_.muestraTotal && ocupada;
        const qreal lado = width();
        const qreal icono = lado * 0.26;
        const qreal numeroAlto = lado * 0.28;
        const qreal totalAlto = conTotal ? lado * 0.17 : 0;
        const qreal alto = icono + numeroAlto + totalAlto;
        qreal y = (lado - alto) / 2;
        pintarDibujo(p, Icono::Mesa, QRectF((lado - icono) / 2, y, icono, icono), tinta);
        y += icono;
        p.setPen(tinta);
        p.setFont(fuenteTitulo(numeroAlto * 0.8, 700));
        p.drawText(QRectF(0, y, lado, numeroAlto), Qt::AlignCenter,
                   QString::number(mesa_.mesaNumero));
        y += numeroAlto;
        if (conTotal) {
            // The total never goes below size 9: on a tile of 77, 13.09 * 0.62 is about 8.1, so 9
            // is used. An amount too wide for the tile is cut with an ellipsis.
            QFont f = fuenteTexto(std::max(9.0, totalAlto * 0.62), 600);
            p.setFont(f);
            QFontMetricsF fm(f);
            p.drawText(QRectF(2, y, lado - 4, totalAlto), Qt::AlignCenter,
                       fm.elidedText(textoTotal(), Qt::ElideRight, lado - 4));
        }
    }

private:
    MesaTPV mesa_;
    VarianteMesas v_;
    // The occupied row as last set by fijar(). elegir() reads it to decide which callback a tap
    // calls.
    std::optional<MesaEnCocina> fila_;
};

// The picker's sheet for both screens. After construction one of the two builders must run, once,
// before fijarOcupadas() or seguir(), because rows are matched only to tiles that already exist.
class SelectorMesas : public DialogRedondeado {
public:
    SelectorMesas(QWidget *parent, VarianteMesas v, int interior, int terraza,
                  AlElegirMesaLibre onLibre, AlElegirMesaOcupada onOcupada)
        : DialogRedondeado(parent, 20, true), v_(v), interior_(interior), terraza_(terraza),
          onLibre_(std::move(onLibre)), onOcupada_(std::move(onOcupada)) {
        setObjectName(QStringLiteral("selectorMesas"));
        // The dialog deletes itself after closing, so the pointer the opening functions return is
        // valid only until then. A caller that keeps it needs a QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
    }

    // Lays out the counter's sheet: title with the occupied tag, legend, and the zones one below
    // the other in a single scroll area. The tiles start as free; seguir() fills them in.
    void construirMostrador() {
        auto *col = contenido();
        col->setSpacing(14);
        auto *titulo = filaTitulo(Icono::Mesa, azul, QStringLiteral("Mesas"), this);
        etiquetaOcupadas_ = crearEtiqueta(QString(), fuenteTexto(12, 700), tinta(naranja));
        etiquetaOcupadas_->setObjectName(QStringLiteral("etiquetaOcupadas"));
        // setStyleSheet replaces the whole sheet, so the rules the label already has are put in
        // front of the new ones.
        etiquetaOcupadas_->setStyleSheet(
            etiquetaOcupadas_->styleSheet() +
            estiloCaja(QStringLiteral("QLabel"), naranja, 0.14, 0, 0, 10) +
            QStringLiteral("QLabel { padding: 3px 10px; }"));
        // Hidden until fijarOcupadas() has a text to show.
        etiquetaOcupadas_->hide();
        titulo->addWidget(etiquetaOcupadas_);
        col->addLayout(titulo);

        constexpr int ancho = 420;
        auto *cuerpo = new QWidget;
        cuerpo->setObjectName(QStringLiteral("cuerpoMesas"));
        auto *cc = new QVBoxLayout(cuerpo);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(12);
        if (sinMesasConfiguradas(v_, interior_, terraza_)) {
            auto *t = etiquetaTexto(kTextoSinMesas, fuenteTexto(14), 0.6);
            t->setObjectName(QStringLiteral("sinMesas"));
            t->setAlignment(Qt::AlignCenter);
            t->setMinimumHeight(80);
            cc->addWidget(t);
        } else {
            auto *leyenda = new QHBoxLayout;
            leyenda->setSpacing(16);
            leyenda->addWidget(entradaLeyenda(azul, QStringLiteral("Libre")));
            leyenda->addWidget(
                entradaLeyenda(naranja, QStringLiteral("Ocupada (toca para cobrar)")));
            leyenda->addStretch(1);
            cc->addLayout(leyenda);
            for (const std::string &zona : zonasMesas(v_, interior_, terraza_)) {
                // The table built here only serves to get the zone's label; its number 1 is not
                // shown.
                auto *encabezado =
                    etiquetaTexto(q(MesaTPV{1, zona}.zonaLabel()), fuenteTexto(14, 700), 0.75);
                encabezado->setObjectName(QStringLiteral("zona_") + q(zona));
                cc->addWidget(encabezado);
                cc->addWidget(rejilla(zona, ancho, 90));
            }
        }
        cc->addStretch(1);
        QScrollArea *scroll = desplazable(cuerpo);
        scroll->setObjectName(QStringLiteral("desplazamientoMesas"));
        cuerpo->setFixedWidth(ancho);
        scroll->setFixedWidth(ancho + 12);
        const int alto = cuerpo->sizeHint().height();
        // The sheet takes the body's own height up to a limit that depends on the window. A window
        // 600 high allows 380, one 900 high would allow 680 but is held to 520, and one 400 high
        // still gets 240. Without a parent the limit is 480. Past the limit the body scrolls.
        const int maximo = parentWidget() && parentWidget()->window()
                               ? std::max(240, parentWidget()->window()->height() - 220)
                               : 480;
        scroll->setFixedHeight(std::min(alto, std::min(maximo, 520)));
        col->addWidget(scroll);

        filaPie(col, this, botonPlano(QStringLiteral("Cerrar"), QStringLiteral("botonCerrar")));
    }

    // Lays out the waiter's sheet in a box of fixed size, with one scrolling page per zone.
    // `ocupadas` is applied once and there is no stream, so the tiles do not change while the
    // dialog is open. etiquetaOcupadas_ stays null here.
    void construirComandero(const std::vector<MesaEnCocina> &ocupadas) {
        auto *col = contenido();
        col->setSpacing(12);
        auto *t = etiquetaTexto(QStringLiteral("Seleccionar mesa"),
                                QXTheme::de(this).fuente(EstiloTexto::TitleLarge));
        t->setObjectName(QStringLiteral("titulo"));
        col->addWidget(t);

        auto *caja = new QWidget;
        caja->setFixedSize(320, 340);
        auto *cc = new QVBoxLayout(caja);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(8);
        // Stays null when the zones need no tabs, which is why the connection further down checks
        // it.
        QTabBar *pestanas = nullptr;
        if (hayPestanasMesas(v_, terraza_)) {
            pestanas = new QTabBar;
            pestanas->setObjectName(QStringLiteral("pestanasMesas"));
            pestanas->setExpanding(true);
            pestanas->setDrawBase(false);
            pestanas->addTab(QStringLiteral("Interior"));
            pestanas->addTab(QStringLiteral("Terraza"));
            const EsquemaColores &c = QXTheme::de(this).colores();
            pestanas->setStyleSheet(
                QStringLiteral("QTabBar::tab { background: transparent; border: none; "
                               "border-bottom: 2px solid %1; padding: 8px 0; color: %2; "
                               "font-weight: 600; }"
                               "QTabBar::tab:selected { border-bottom: 2px solid %3; color: %4; }")
                    .arg(conOpacidad(c.onSurface, 0.12).name(QColor::HexArgb),
                         c.onSurfaceVariant.name(QColor::HexArgb), c.primary.name(),
                         textoSobreSuperficie(c.primary).name()));
            cc->addWidget(pestanas);
        }
        auto *pila = new QStackedWidget;
        pila->setObjectName(QStringLiteral("zonasMesas"));
        for (const std::string &zona : zonasMesas(v_, interior_, terraza_)) {
            // The width left inside the box is 320 - 16 for the margins - 12 = 292, which gives 4
            // columns of 67.
            auto *grid = rejilla(zona, 320 - 2 * kSeparacion - 12, 72);
            auto *marco = new QWidget;
            auto *mc = new QVBoxLayout(marco);
            mc->setContentsMargins(kSeparacion, kSeparacion, kSeparacion, kSeparacion);
            mc->addWidget(grid);
            mc->addStretch(1);
            pila->addWidget(desplazable(marco));
        }
        // The tab index is used directly as the page index, so zonasMesas has to list the zones in
        // the order the tabs were added: Interior, then Terraza.
        if (pestanas)
            connect(pestanas, &QTabBar::currentChanged, pila, &QStackedWidget::setCurrentIndex);
        cc->addWidget(pila, 1);
        col->addWidget(caja);
        // Must come after the loop above, since rejilla() is what creates the tiles.
        fijarOcupadas(ocupadas);

        filaPie(col, this, botonPlano(QStringLiteral("Cancelar"), QStringLiteral("botonCancelar")));
    }

    // The counter's live list: the tiles and the title tag follow every emission.
    void seguir(std::unique_ptr<Flujo<std::vector<MesaEnCocina>>> flujo) {
        // The dialog owns the stream, so the stream lasts as long as the dialog. A value it
        // already holds is shown straight away, without waiting for the next emission.
        flujo_ = std::move(flujo);
        const EstadoFlujo<std::vector<MesaEnCocina>> e = flujo_->estado.value();
        if (e.valor) fijarOcupadas(*e.valor);
        flujo_->escuchar(
            this, [this](const std::vector<MesaEnCocina> &filas) { fijarOcupadas(filas); },
            // A list that cannot be read shows no table as occupied.
            [this](const std::string &) { fijarOcupadas({}); });
    }

    // Sets every tile again from the full list, so a table missing from `filas` goes back to free.
    // An empty list frees them all.
    void fijarOcupadas(const std::vector<MesaEnCocina> &filas) {
        for (const auto &[zona, tiles] : baldosas_) {
            // Entries and tiles are paired by index. This relies on baldosasZona giving the tables
            // in the same order as when rejilla() created the tiles, with at least as many entries
            // as there are tiles.
            const std::vector<BaldosaMesa> estado = baldosasZona(zona, int(tiles.size()), filas);
            for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i]->fijar(estado[i].fila);
        }
        // Only the counter's sheet has this tag. Its count is the number of rows received, and an
        // empty text hides it.
        if (etiquetaOcupadas_) {
            const QString t = textoMesasOcupadas(int(filas.size()));
            etiquetaOcupadas_->setText(t);
            etiquetaOcupadas_->setVisible(!t.isEmpty());
        }
    }

private:
    QWidget *entradaLeyenda(const QColor &color, const QString &texto) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *cuadro = new QLabel;
        cuadro->setFixedSize(10, 10);
        cuadro->setStyleSheet(estiloCaja(QStringLiteral("QLabel"), color, 0.35, 1, 1.0, 3));
        h->addWidget(cuadro);
        h->addWidget(etiquetaTexto(texto, fuenteTexto(12), 0.55));
        return w;
    }

    // Creates a zone's tiles, all free, and records them in baldosas_. It must run only once per
    // zone: a second call would append to the same list and start its grid positions where the
    // first ended.
    QWidget *rejilla(const std::string &zona, int ancho, int maximo) {
        const int cantidad = zona == "terraza" ? terraza_ : interior_;
        const int n = columnas(ancho, maximo);
        // Whole pixels, rounded down: 420 wide with 5 columns gives (420 - 32) / 5 = 77. The 3
        // pixels left over stay at the right because the grid is aligned left.
        const int lado = (ancho - kSeparacion * (n - 1)) / n;
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("rejilla_") + q(zona));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(kSeparacion);
        g->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        std::vector<BaldosaWidget *> &tiles = baldosas_[zona];
        for (const BaldosaMesa &b : baldosasZona(zona, cantidad, {})) {
            auto *t = new BaldosaWidget(b.mesa, v_, lado);
            connect(t, &QAbstractButton::clicked, this, [this, t] { elegir(t); });
            // The list's size before push_back is the new tile's index. With 5 columns the seventh
            // tile has index 6 and goes to row 1, column 1, both counted from 0. Adding it to the
            // list first would shift every position by one.
            g->addWidget(t, int(tiles.size()) / n, int(tiles.size()) % n);
            tiles.push_back(t);
        }
        return w;
    }

    // The row held at the moment of the tap decides: with a row the occupied callback gets it,
    // without one the free callback gets the table. An empty callback is skipped and the dialog
    // still closes.
    void elegir(BaldosaWidget *t) {
        // The choice is reported once the picker has gone, so the callback may open the
        // next dialog over the screen.
        const std::optional<MesaEnCocina> fila = t->fila();
        // Table, row and callbacks are copied before accept(). The dialog deletes itself once
        // closed, possibly while a callback runs its own event loop, so nothing after accept() may
        // use a member or the tile.
        const MesaTPV mesa = t->mesa();
        AlElegirMesaLibre libre = onLibre_;
        AlElegirMesaOcupada ocupada = onOcupada_;
        accept();
        if (fila) {
            if (ocupada) ocupada(*fila);
        } else if (libre) {
            libre(mesa);
        }
    }

    VarianteMesas v_;
    int interior_;
    int terraza_;
    AlElegirMesaLibre onLibre_;
    AlElegirMesaOcupada onOcupada_;
    QLabel *etiquetaOcupadas_ = nullptr;
    // The tiles of each zone in table order, filled by rejilla(). The pointers do not own the
    // tiles, which belong to their grid widget.
    std::map<std::string, std::vector<BaldosaWidget *>> baldosas_;
    // Set only by seguir(), so it stays null for the waiter. As the last member it is destroyed
    // first, while the tile list its callbacks use still exists.
    std::unique_ptr<Flujo<std::vector<MesaEnCocina>>> flujo_;
};

}  // namespace

// The tiles are built before the stream is followed, and any value the stream already holds is
// applied before the dialog opens.
QDialog *abrirSelectorMesasMostrador(QWidget *contexto, CocinaRepository cocina, int mesasInterior,
                                     int mesasTerraza, AlElegirMesaLibre onLibre,
                                     AlElegirMesaOcupada onOcupada) {
    auto *d = new SelectorMesas(contexto, kMesasMostrador, mesasInterior, mesasTerraza,
                                std::move(onLibre), std::move(onOcupada));
    d->construirMostrador();
    d->seguir(cocina.streamMesas(false));
    d->abrir();
    return d;
}

// Takes `ocupadas` as a snapshot: rows that change after this call do not reach the open dialog.
QDialog *abrirSelectorMesasComandero(QWidget *contexto, int mesasInterior, int mesasTerraza,
                                     std::vector<MesaEnCocina> ocupadas, AlElegirMesaLibre onLibre,
                                     AlElegirMesaOcupada onOcupada) {
    auto *d = new SelectorMesas(contexto, kMesasComandero, mesasInterior, mesasTerraza,
                                std::move(onLibre), std::move(onOcupada));
    d->construirComandero(ocupadas);
    d->abrir();
    return d;
}

}  // namespace qx
