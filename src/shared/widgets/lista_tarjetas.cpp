/*
 * Keeps widgets only for a window of rows around the visible part of a scroll area. Scrolling,
 * resizing, showing or changing the rows leads to `actualizar`, which drops and makes cards,
 * measures them and places them. Row heights feed a table of row tops, which in turn decides the
 * window, so new heights mean recomputing the tops before placing.
 */
#include "shared/widgets/lista_tarjetas.h"

#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace qx {

namespace {

constexpr int kAltoSupuesto = 72;  // before any card was measured

}  // namespace

ListaTarjetas::ListaTarjetas(QScrollArea *area, Fabrica fabrica, QWidget *parent)
    : QWidget(parent), area_(area), fabrica_(std::move(fabrica)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // There is one entry more than rows, so `back()` is valid even for an empty list.
    inicios_.push_back(0);
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { actualizar(); });
    connect(area_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { actualizar(); });
}

void ListaTarjetas::fijarEspaciado(int px) {
    espaciado_ = px;
    recalcularPosiciones();
    actualizar();
}

void ListaTarjetas::vaciar() {
    for (auto &[fila, tarjeta] : hechas_) soltar(tarjeta);
    hechas_.clear();
    altos_.clear();
    recalcularPosiciones();
}

void ListaTarjetas::fijarFilas(int n) {
    // Fewer rows discard the cards and heights already held; more rows keep them, and the new ones
    // start at 0, unmeasured.
    if (n < filas()) vaciar();
    altos_.resize(size_t(std::max(n, 0)), 0);
    recalcularPosiciones();
    actualizar();
}

std::vector<QWidget *> ListaTarjetas::tarjetas() const {
    std::vector<QWidget *> r;
    for (const auto &[fila, tarjeta] : hechas_) r.push_back(tarjeta);
    return r;
}

QSize ListaTarjetas::sizeHint() const { return QSize(200, inicios_.back()); }

void ListaTarjetas::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (e->size().width() == e->oldSize().width()) return;
    // Another width, other heights: each card is measured again as it is placed.
    std::fill(altos_.begin(), altos_.end(), 0);
    for (const auto &[fila, tarjeta] : hechas_) altos_[size_t(fila)] = altoDe(tarjeta);
    recalcularPosiciones();
    actualizar();
}

void ListaTarjetas::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    actualizar();
}

void ListaTarjetas::soltar(QWidget *tarjeta) {
    // Hidden at once but deleted later, because the call may come from one of the card's own
    // events.
    tarjeta->hide();
    tarjeta->deleteLater();
}

int ListaTarjetas::altoDe(QWidget *tarjeta) const {
    return tarjeta->hasHeightForWidth() ? tarjeta->heightForWidth(width())
                                        : tarjeta->sizeHint().height();
}

int ListaTarjetas::altoEstimado() const { return altoMedido_ > 0 ? altoMedido_ : kAltoSupuesto; }

void ListaTarjetas::recalcularPosiciones() {
    inicios_.assign(altos_.size() + 1, 0);
    const int estimado = altoEstimado();
    for (size_t i = 0; i < altos_.size(); ++i)
        inicios_[i + 1] = inicios_[i] + (altos_[i] > 0 ? altos_[i] : estimado) +
                          (i + 1 < altos_.size() ? espaciado_ : 0);
    if (sizeHint().height() != height()) updateGeometry();
}

int ListaTarjetas::filaEn(int y) const {
    if (altos_.empty()) return -1;
    // Finds the last row whose top is not below `y`, leaving out the final end entry. With tops 0
    // and 80, y = 80 gives row 1, and y = -5 is clamped to row 0.
    const auto it = std::upper_bound(inicios_.begin(), inicios_.end() - 1, y);
    return std::clamp(int(it - inicios_.begin()) - 1, 0, filas() - 1);
}

void ListaTarjetas::actualizar() {
    // Making and placing cards can trigger the signals that lead back here; the flag stops a
    // nested call from changing `hechas_` during the loops.
    if (actualizando_ || !fabrica_) return;
    const QScopedValueRollback<bool> dentro(actualizando_, true);
    // Measured heights move the rows below: the window is taken again (twice at most).
    for (int vuelta = 0; vuelta < 3 && hacerVentana(); ++vuelta) recalcularPosiciones();
    for (const auto &[f, tarjeta] : hechas_) {
        tarjeta->setGeometry(0, inicios_[size_t(f)], width(), altos_[size_t(f)]);
        tarjeta->show();
    }
}

bool ListaTarjetas::hacerVentana() {
    QWidget *vista = area_->viewport();
    int primera = 0, ultima = -1;
    if (!altos_.empty()) {
        // Also before the list is first shown: the rows its area would show then.
        const int arriba = mapFrom(vista, QPoint(0, 0)).y();
        primera = std::max(0, filaEn(arriba) - kFilasDeMargen);
        ultima =
            std::min(filas() - 1, filaEn(arriba + std::max(vista->height(), 1)) + kFilasDeMargen);
    }
    for (auto it = hechas_.begin(); it != hechas_.end();) {
        if (it->first < primera || it->first > ultima) {
            soltar(it->second);
            it = hechas_.erase(it);
        } else {
            ++it;
        }
    }
    bool medidas = false;
    for (int f = primera; f <= ultima; ++f) {
        // A reference into the map: a missing row inserts a null entry, which the factory then
        // fills.
        QWidget *&tarjeta = hechas_[f];
        if (!tarjeta) {
            tarjeta = fabrica_(f, this);
            tarjeta->resize(width(), tarjeta->sizeHint().height());
        }
        const int alto = altoDe(tarjeta);
        if (altos_[size_t(f)] != alto) {
            // The height outlives the card, so a row dropped later keeps its space.
            altos_[size_t(f)] = alto;
            altoMedido_ = alto;
            medidas = true;
        }
    }
    return medidas;
}

}  // namespace qx
