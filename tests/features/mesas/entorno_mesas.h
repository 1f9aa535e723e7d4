#pragma once
// What the picker tests share: the screen fixture with a second company in its backend,
// the kitchen repository of the first, a shown window to open the pickers over, and
// small helpers to find what a picker shows.

#include "core/util/uuid.h"
#include "shared/repositories/cocina_repository.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace qxtest {

inline qx::LineaTPV lineaTPV(const std::string &nombre, double precio, double cantidad = 1) {
    qx::LineaTPV l;
    l.id = "p-" + nombre;
    l.nombre = nombre;
    l.precio = precio;
    l.cantidad = cantidad;
    return l;
}

inline qx::ContenidoCocina contenidoCocina(std::vector<qx::LineaTPV> lineas) {
    qx::ContenidoCocina c;
    c.lineas = std::move(lineas);
    return c;
}

struct EntornoMesas : EntornoPantalla {
    // A second company, whose kitchen the first one's pickers never reach.
    std::string otra =
        crearEmpresaDePrueba(*backend, "luis@otro.es", "secreto123", "Otro").empresaId;
    qx::CocinaRepository cocina{*backend, empresa.empresaId};
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();

    EntornoMesas() {
        ventana->resize(1024, 700);
        ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
    }

    qx::MesaEnCocina abrirMesa(int n, const std::string &zona, std::vector<qx::LineaTPV> lineas) {
        return *esperar(cocina.abrirMesa(qx::MesaTPV{n, zona}, contenidoCocina(std::move(lineas))))
                    .actual;
    }
    qx::PedidoEnCocina abrirPedido(const std::string &nombre, std::vector<qx::LineaTPV> lineas,
                                   bool comerAqui = false,
                                   std::optional<std::string> telefono = std::nullopt,
                                   QTime hora = QTime(13, 30)) {
        qx::PedidoTPV p{qx::nuevoUuid(), nombre, std::move(telefono), hora, comerAqui};
        return *esperar(cocina.abrirPedido(p, contenidoCocina(std::move(lineas)))).actual;
    }
    bool hayPedido(const std::string &id) { return esperar(cocina.pedido(id, false)).has_value(); }
    bool hayMesa(const std::string &docId) {
        return esperar(cocina.mesa(docId, false)).has_value();
    }

    // The texts of the notice bars over the window.
    QStringList avisos() const { return textosAvisos(ventana.get()); }
};

template <typename T = QWidget> T *hijo(QObject *raiz, const QString &nombre) {
    return raiz ? raiz->findChild<T *>(nombre) : nullptr;
}

// A click in the middle of a named button.
inline bool pulsar(QObject *raiz, const QString &nombre) {
    auto *b = hijo<QAbstractButton>(raiz, nombre);
    if (!b || !b->isVisible() || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    return true;
}

}  // namespace qxtest
