#pragma once
// A signed-in device at the counter: the embedded backend in memory with one company
// ("Bar Ana"), its families, products with codes and options and its employees; the
// root app's holders set by hand; the window shown, and the counter screen opened
// through the router.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"
#include "features/tpv/campo_codigo.h"
#include "features/tpv/dialogos_tpv.h"
#include "features/tpv/linea_tpv_widget.h"
#include "features/tpv/tpv_screen.h"
#include "features/tpv/zona_familias.h"
#include "features/tpv/zona_opciones.h"
#include "features/tpv/zona_productos.h"
#include "features/tpv/zona_ticket.h"
#include "sesion/router/rutas.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QApplication>
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <string>

namespace qxtest {

struct EntornoTpv : EntornoPantalla {
    qx::TenantConfig config;

    qx::SqliteBackendOptions opciones;

    // `enArchivo`: the database lives in a file that a second device's backend can open.
    explicit EntornoTpv(bool enArchivo = false) : EntornoTpv(opcionesBackend(enArchivo), nullptr) {}

private:
    EntornoTpv(qx::SqliteBackendOptions o, std::nullptr_t)
        : EntornoPantalla(conBackend(o)), opciones(std::move(o)) {
        config = configBar();
        config.tpvCodigoBusqueda = true;
        config.moduloTicketRegalo = true;
    }

public:
    qx::EstadoMostrador &estado() { return qx::EstadoMostrador::de(sesion()); }
    qx::GanchosTpv &ganchos() { return qx::ganchosTpv(sesion()); }

    qx::Producto producto(const std::string &id, const std::string &nombre, double precio,
                          std::optional<std::string> codigo = std::nullopt,
                          const std::string &familia = {}) {
        return productoDe(id, nombre, precio, familia, std::move(codigo));
    }

    // Signed in as the administrator on a device not yet attended, a waiter working.
    void entrar() { entrarConCamarero(config); }

    // The counter screen, opened through the router, with its catalogue loaded and its
    // opening step done; none (with the step that did not come said) when either has not
    // come in time. The fixture's company needs a product for its catalogue to show.
    qx::TpvScreen *abrir() {
        app->ventana().resize(1280, 800);
        app->ventana().show();
        QApplication::setActiveWindow(&app->ventana());
        app->router().go(QString(qx::rutas::kVentasTpv));
        auto *t = qobject_cast<qx::TpvScreen *>(app->router().paginaActual());
        if (!t) return nullptr;
        const bool conCatalogo = QTest::qWaitFor(
            [t] {
                return t->findChildren<QAbstractButton *>(QRegularExpression("^producto_")).size() >
                       0;
            },
            30000);
        if (!conCatalogo) {
            qWarning("La pantalla de venta no mostró ningún producto");
            return nullptr;
        }
        // The screen's opening step (after its first frame) maximises the window.
        if (!QTest::qWaitFor([this] { return app->ventana().isMaximized(); }, 30000)) {
            qWarning("La pantalla de venta no completó su apertura");
            return nullptr;
        }
        return t;
    }

    std::vector<qx::LineaTPV> lineas() { return estado().lineas.value(); }
};

// Types a code into `destino` key by key with no pause between keys, then Enter, as a
// keyboard-wedge scanner does.
inline void escanear(QWidget *destino, const QString &codigo) {
    QTest::keyClicks(destino, codigo, Qt::NoModifier, 0);
    QTest::keyClick(destino, Qt::Key_Return);
}

}  // namespace qxtest
