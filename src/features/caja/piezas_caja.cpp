/*
 * Builds the small widgets the till dialog's steps are put together from. Each function creates a
 * fresh widget or layout and returns it without a parent, so the caller must place it in a layout
 * or widget that takes ownership. Object names passed in or fixed here let style sheets and
 * lookups find the pieces later.
 */
#include "features/caja/piezas_caja.h"

#include "core/platform/fuentes.h"
#include "core/util/duracion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QPainter>

namespace qx::caja {

EtiquetaTema *tenue(const QString &texto, qreal px) {
    auto *l = new EtiquetaTema(texto, EtiquetaTema::texto(0.7));
    l->setFont(fuenteTexto(px));
    l->setWordWrap(true);
    return l;
}

// The rule is tied to the object name, so the tint stays on this frame and does not spread to the
// labels inside it. The opacity scales with the tint's own alpha: an opaque colour (255) gives
// 0.1.
QFrame *recuadro(const QColor &tinte) {
    auto *f = new QFrame;
    f->setObjectName(QStringLiteral("recuadro"));
    f->setStyleSheet(
        QStringLiteral(
            "QFrame#recuadro { background-color: rgba(%1, %2, %3, %4); border-radius: 12px; }")
            .arg(tinte.red())
            .arg(tinte.green())
            .arg(tinte.blue())
            .arg(tinte.alpha() / 255.0 * 0.10));
    return f;
}

QHBoxLayout *titulo(Icono icono, const QColor &color, const QString &texto, QWidget *dueno) {
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    fila->addWidget(vistaIcono(icono, color, 24));
    auto *t = crearEtiqueta(texto, QXTheme::de(dueno).fuente(EstiloTexto::TitleLarge));
    t->setObjectName(QStringLiteral("titulo"));
    t->setWordWrap(true);  // a long title takes a second line instead of being cut
    fila->addWidget(t, 1);
    return fila;
}

QPushButton *boton(const QString &texto, const QString &nombre, const QString &variante) {
    auto *b = new QPushButton(texto);
    b->setObjectName(nombre);
    // With an empty variant the property stays unset.
    if (!variante.isEmpty()) b->setProperty("qxVariante", variante);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    return b;
}

// A label at the left in faint 13-point text and a value at the right, semi-bold.
QWidget *filaResumen(const QString &texto, const QString &valor, const QString &nombre) {
    auto *w = new QWidget;
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 4, 0, 4);
    auto *l = new EtiquetaTema(texto, EtiquetaTema::texto(0.7));
    l->setFont(fuenteTexto(13));
    auto *v = crearEtiqueta(valor, fuenteTexto(13, 600));
    v->setObjectName(nombre);
    fila->addWidget(l);
    fila->addStretch(1);
    fila->addWidget(v);
    return w;
}

// Whole seconds are taken first: 7 500 000 ms become 7500 s, shown as "2h 5min".
QString formatDuration(qint64 ms) { return formatearDuracion(ms / 1000, FormaDuracion::Minutos); }

}  // namespace qx::caja
