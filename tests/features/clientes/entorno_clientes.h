#pragma once
// The client screens through the real composition: the screen fixture for the company
// "Taller Ana", its administrator signed in and picked on a registered device.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QApplication>
#include <QDialog>

#include <memory>

namespace qxtest {

struct EntornoClientes : EntornoPantalla {
    EntornoClientes() : EntornoPantalla(deEmpresa("ana@taller.es", "Taller Ana")) {
        entrarAdministrador();
        mostrar(1024, 640);
    }

    // A row of `clientes` written straight into the company.
    qx::Json cliente(const std::string &nombre, bool activo = true, bool proveedor = false,
                     qx::Json nif = qx::Json()) {
        qx::Json f{{"id", qx::nuevoUuid()}, {"empresa_id", empresa.empresaId}, {"nombre", nombre}};
        f["activo"] = activo;
        f["es_proveedor"] = proveedor;
        f["nif"] = nif;
        f["telefono1"] = "600111222";
        f["direccion"] = "Calle Mayor 1";
        esperar(backend->insert("clientes", f));
        return f;
    }
    qx::Json fila(const std::string &id) {
        const qx::Json r = esperar(backend->select(qx::Query("clientes").eq("id", id)));
        return r.empty() ? qx::Json() : r.at(0);
    }
    qx::Json filas() {
        return esperar(backend->select(qx::Query("clientes").eq("empresa_id", empresa.empresaId)));
    }
};

}  // namespace qxtest
