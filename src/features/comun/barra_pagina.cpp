#include "features/comun/barra_pagina.h"

#include "sesion/router/rutas.h"

#include <QToolButton>

namespace qx {

BarraPagina::BarraPagina(AppRouter &router, QWidget *parent, int alto, QMargins margenes)
    : BarraSuperior(parent, alto, margenes), router_(router) {}

QToolButton *BarraPagina::atras(int px, const QString &nombre, const QString &ayuda) {
    return volver([this] { volverAtras(); }, nombre, ayuda, px);
}

BotonBarra *BarraPagina::atrasEnCaja(const QString &nombre) {
    return boton(Icono::Atras, QStringLiteral("Volver"), nombre, [this] { volverAtras(); });
}

BotonBarra *BarraPagina::inicio(const QString &nombre) {
    return boton(Icono::Casa, QStringLiteral("Inicio"), nombre,
                 [this] { router_.go(QString(rutas::kInicio)); });
}

void BarraPagina::volverAtras() {
    if (antes_ && !antes_()) return;
    router_.volver(siNoHay_);
}

}  // namespace qx
