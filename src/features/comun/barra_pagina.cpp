/*
 * Connects the top bar's back and home buttons to the router, with an optional check before going
 * back.
 */
#include "features/comun/barra_pagina.h"

#include "sesion/router/rutas.h"

namespace qx {

BarraPagina::BarraPagina(AppRouter &router, QWidget *parent)
    : BarraSuperior(parent), router_(router) {}

BarraBtn *BarraPagina::atras(const QString &nombre, const QString &ayuda) {
    return volver([this] { volverAtras(); }, nombre, ayuda);
}

BarraBtn *BarraPagina::inicio(const QString &nombre) {
    return boton(Icono::Casa, QStringLiteral("Inicio"), nombre,
                 [this] { router_.go(QString(rutas::kInicio)); });
}

void BarraPagina::volverAtras() {
    // With no check set, back goes straight on to the router.
    if (antes_ && !antes_()) return;
    router_.volver(siNoHay_);
}

}  // namespace qx
