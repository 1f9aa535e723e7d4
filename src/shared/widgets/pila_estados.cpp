/*
 * Stacks four pages and shows one at a time. Each public method picks a state, and the private
 * switch records it and raises the page with that number, so the two stay in step.
 */
#include "shared/widgets/pila_estados.h"

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qx {

PilaEstados::PilaEstados(QWidget *vacio, QWidget *lista, QWidget *parent) : QStackedWidget(parent) {
    // In the order of Estado.
    auto *cargando = new QWidget(this);
    (new QVBoxLayout(cargando))->addWidget(new IndicadorCircular(32, cargando), 0, Qt::AlignCenter);
    addWidget(cargando);
    auto *fallo = new QWidget(this);
    error_ = crearEtiquetaError(fallo, QString());
    error_->setAlignment(Qt::AlignCenter);
    error_->show();
    auto *caja = new QVBoxLayout(fallo);
    caja->setContentsMargins(20, 20, 20, 20);
    caja->addWidget(error_);
    addWidget(fallo);
    // These two positions matter: mostrar uses the enum value as the index, so vacio must be page
    // 2 and lista page 3.
    addWidget(vacio);
    addWidget(lista);
    // Runs once the pages are in place, so that the index exists.
    mostrar(Estado::cargando);
}

void PilaEstados::mostrarCargando() { mostrar(Estado::cargando); }

void PilaEstados::mostrarError(const QString &detalle) {
    error_->setText(QStringLiteral("Error: ") + detalle);
    mostrar(Estado::error);
}

void PilaEstados::mostrarVacio() { mostrar(Estado::vacio); }

void PilaEstados::mostrarLista() { mostrar(Estado::lista); }

void PilaEstados::mostrar(Estado estado) {
    estado_ = estado;
    setCurrentIndex(int(estado));
}

}  // namespace qx
