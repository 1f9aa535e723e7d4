#pragma once
// A signed-in device on the waiter screen: the embedded backend (in memory, or on a
// database file that a second backend may open as another device) with one company
// ("Bar Ana"), two families and their products, the root app's holders set by hand, the
// window shown and the waiter screen opened through the router.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"
#include "features/comandero/comandero_screen.h"
#include "features/comandero/estado_comandero.h"
#include "sesion/router/rutas.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <string>

namespace qxtest {

struct EntornoComandero : EntornoPantalla {
    qx::SqliteBackendOptions opciones;
    qx::TenantConfig config;

    // `enArchivo`: the database lives in a file that another backend can open.
    explicit EntornoComandero(bool enArchivo = false)
        : EntornoComandero(opcionesBackend(enArchivo), nullptr) {}

private:
    EntornoComandero(qx::SqliteBackendOptions o, std::nullptr_t)
        : EntornoPantalla(conBackend(o)), opciones(std::move(o)) {
        config = configBar();
        config.mesasTerraza = 4;
        config.pinAdmin = "";
    }

public:
    qx::EstadoComandero &estado() { return qx::EstadoComandero::de(sesion()); }

    qx::Producto producto(const std::string &id, const std::string &nombre, double precio,
                          const std::string &familia) {
        return productoDe(id, nombre, precio, familia);
    }

    // Signs in as a waiter of the company, on a device of role `rol`.
    void entrar(qx::RolDispositivo rol = qx::RolDispositivo::gestion) {
        entrarConCamarero(config, rol);
    }
    void elegirCamarero(const std::string &nombre = "Marta López") {
        qx::QXUser u;
        u.id = "camarero-1";
        u.empresaId = empresa.empresaId;
        u.nombre = nombre;
        u.rol = qx::UserRole::camarero;
        sesion().camareroComandero = u;
    }

    qx::ComanderoScreen *abrir() {
        app->ventana().resize(1024, 700);
        app->ventana().show();
        QApplication::setActiveWindow(&app->ventana());
        app->router().go(QString(qx::rutas::kComandero));
        return qobject_cast<qx::ComanderoScreen *>(app->router().paginaActual());
    }

    // Taps `mesa` in the table picker shown over the screen, which then shows that
    // table's order.
    static void elegirMesa(qx::ComanderoScreen *c, const char *mesa = "mesa_interior_4") {
        QDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto("selectorMesas")));
        QAbstractButton *b = nullptr;
        QTRY_VERIFY((b = d->findChild<QAbstractButton *>(mesa)));
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE(c->vista(), qx::ComanderoScreen::Vista::comandero);
    }
};

}  // namespace qxtest
