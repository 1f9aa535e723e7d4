/*
 * Small builders that assemble themed Qt widgets for the settings pages, plus one check on the
 * session's user. They keep no state: a page passes in a parent or layout and gets back raw
 * pointers to what it still has to fill or connect. Ownership follows Qt's parent tree, so those
 * pointers last as long as the widget they hang from.
 */
#include "features/opciones/piezas_opciones.h"

#include "core/platform/fuentes.h"
#include "features/comun/barra_pagina.h"
#include "features/comun/texto_legible.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::opciones {

QAbstractButton *barraSuperior(QVBoxLayout *caja, ContextoApp &app, const QString &titulo,
                               const QString &subtitulo) {
    auto *barra = new BarraPagina(app.router, nullptr);
    // Gives the bar the options menu as its fallback route, for a page opened with nothing below
    // it.
    barra->setSiNoHay(QString(rutas::kOpciones));
    QAbstractButton *atras = barra->atras(QStringLiteral("botonVolver"));
    barra->tituloConSubtitulo(titulo, subtitulo);
    barra->colocar(caja);
    return atras;
}

// `caja` may be null; the layout is installed on the frame all the same. Otherwise it receives the
// layout to which the caller adds the card's contents.
QFrame *tarjeta(QWidget *padre, QVBoxLayout **caja) {
    auto *f = new QFrame(padre);
    f->setProperty("qxCard", true);
    auto *c = new QVBoxLayout(f);
    c->setContentsMargins(16, 14, 16, 14);
    c->setSpacing(10);
    if (caja) *caja = c;
    return f;
}

QFrame *divisor(QWidget *padre) {
    auto *d = new QFrame(padre);
    d->setProperty("qxDivisor", true);
    d->setFixedHeight(1);
    return d;
}

bool sesionAdministrador(const ContextoApp &app) {
    // With no active user the result is false. The session is read at the moment of the call, so a
    // caller that keeps the result must ask again after a change of user.
    const auto &u = app.sesion.usuarioActivo.value();
    return u && u->rol == UserRole::admin;
}

QWidget *cajaInformacion(const QString &texto, const QString &nombre, QWidget *padre) {
    const QColor acento = QXTheme::actual().colores().primary;
    auto *f = new QFrame(padre);
    f->setObjectName(nombre);
    // The style is tied to the frame's object name, so the tint and rounded corners stay off the
    // icon and label inside. `nombre` therefore has to be usable as a style sheet id. The accent
    // is read once, when the box is built.
    const QColor fondo = conOpacidad(acento, 0.08);
    f->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2,%3,%4,%5); border-radius: 12px; }")
                         .arg(nombre)
                         .arg(fondo.red())
                         .arg(fondo.green())
                         .arg(fondo.blue())
                         .arg(fondo.alphaF()));
    auto *h = new QHBoxLayout(f);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(10);
    auto *i = vistaIcono(Icono::Informacion, acento, 22, f);
    h->addWidget(i, 0, Qt::AlignTop);
    auto *t = new EtiquetaTema(texto, EtiquetaTema::texto(0.8), f);
    t->setWordWrap(true);
    h->addWidget(t, 1);
    return f;
}

DialogEliminar dialogoEliminar(QWidget *padre, const QString &nombre, bool cerrableFuera, int ancho,
                               const QString &titulo, const QString &texto) {
    // The parent is the whole window holding `padre`, which must not be null. Both returned
    // pointers belong to this one dialog, so the button must not be used once the dialog is
    // destroyed.
    auto *d = new DialogRedondeado(padre->window(), 20, cerrableFuera);
    d->setObjectName(nombre);
    d->setFixedWidth(ancho);
    auto *t = new EtiquetaTema(titulo, EtiquetaTema::texto(), d);
    t->setFont(fuenteTitulo(18, 700));
    d->contenido()->addWidget(t);
    auto *cuerpo = new EtiquetaTema(texto, EtiquetaTema::texto(0.75), d);
    cuerpo->setObjectName(QStringLiteral("textoEliminar"));
    cuerpo->setWordWrap(true);
    d->contenido()->addWidget(cuerpo);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    cancelar->setObjectName(QStringLiteral("botonCancelar"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *eliminar = new QPushButton(QStringLiteral("Eliminar"), d);
    eliminar->setObjectName(QStringLiteral("botonEliminar"));
    eliminar->setProperty("qxVariante", QStringLiteral("peligro"));
    filaPie(d->contenido(), d, cancelar, eliminar);
    return {d, eliminar};
}

void centrarFormulario(QScrollArea *scroll, QWidget *contenido) {
    // With no alignment given, the layout centres a widget that has reached its maximum width:
    // 1000 px available leaves 140 px on either side of the 720. This needs the scroll area to
    // resize its widget to the viewport. The layout is filled before `setWidget`, which then takes
    // ownership of `centro` and the form in it.
    contenido->setMaximumWidth(720);
    auto *centro = new QWidget(scroll);
    auto *h = new QHBoxLayout(centro);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(contenido);
    scroll->setWidget(centro);
}

}  // namespace qx::opciones
