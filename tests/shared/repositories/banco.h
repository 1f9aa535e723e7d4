#pragma once
// A company in a fresh embedded backend for the repository tests: its config row with a
// tax number, optionally VeriFactu switched on, products with stock, and a recorder
// of the VeriFactu submissions started.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/uuid.h"
#include "shared/services/verifactu/envio_verifactu.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QCryptographicHash>
#include <QFloat16>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace qxtest {

// What the submission was asked to send, and whether the row was already stored then.
struct Envios {
    std::vector<std::string> ids;
    std::vector<bool> filaGuardada;
};

class EnvioGrabado : public qx::EnvioVerifactu {
public:
    EnvioGrabado(qx::SqliteBackend &b, std::shared_ptr<Envios> e) : b_(b), e_(std::move(e)) {}
    void enviar(const qx::Documento &d) override { anotar("documentos", d.id); }
    void enviarTicket(const qx::Ticket &t) override { anotar("tickets", t.id); }

private:
    void anotar(const std::string &tabla, const std::string &id) {
        e_->ids.push_back(id);
        e_->filaGuardada.push_back(!b_.seleccionar(qx::Query(tabla, "id").eq("id", id)).empty());
    }
    qx::SqliteBackend &b_;
    std::shared_ptr<Envios> e_;
};

// The write faults a verified write must survive or report: failures before the write
// reaches the data, and a write that landed but whose answer was lost.
inline void filasFallosDeEscritura() {
    QTest::addColumn<int>("fallos");
    QTest::addColumn<int>("perdidas");
    QTest::addColumn<bool>("creado");
    QTest::newRow("dos fallos") << 2 << 0 << true;
    QTest::newRow("respuesta perdida") << 0 << 1 << true;
    QTest::newRow("tres fallos") << 3 << 0 << false;
}

// A rectifying record made plain, with the answer to its insert lost once, and with
// VeriFactu on (the answer lost too).
inline void filasRectificacion() {
    QTest::addColumn<bool>("verifactu");
    QTest::addColumn<int>("perdidas");
    QTest::newRow("simple") << false << 0;
    QTest::newRow("respuesta perdida") << false << 1;
    QTest::newRow("con verifactu") << true << 1;
}

// The fingerprint of a record, worked out here from its texts as the tax agency
// describes it (not through the program's generator): the eight pairs joined by "&",
// SHA-256 in upper-case hexadecimal.
inline std::string huellaEsperada(const QString &nif, const QString &numero, const QString &fecha,
                                  const QString &tipo, const QString &cuota, const QString &total,
                                  const QString &anterior, const QString &generado) {
    const QString cadena = "IDEmisorFactura=" + nif + "&NumSerieFactura=" + numero +
                           "&FechaExpedicionFactura=" + fecha + "&TipoFactura=" + tipo +
                           "&CuotaTotal=" + cuota + "&ImporteTotal=" + total +
                           "&Huella=" + anterior + "&FechaHoraHusoGenRegistro=" + generado;
    return QCryptographicHash::hash(cadena.toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .toStdString();
}

// `Motor` is the embedded backend or a test's subclass of it.
template <typename Motor> struct BancoDe {
    Motor backend;
    std::string empresa = qx::nuevoUuid();
    std::shared_ptr<Envios> envios = std::make_shared<Envios>();
    qx::EnvioVerifactuInstalado envio{[this](qx::Backend &, const std::string &) {
        return std::unique_ptr<qx::EnvioVerifactu>(std::make_unique<EnvioGrabado>(backend, envios));
    }};

    explicit BancoDe(bool verifactu = false, qx::Json cif = "B98765430")
        : BancoDe(qxtest::opcionesEnMemoria(), verifactu, std::move(cif)) {}
    // The same on the backend these options open (a database file).
    explicit BancoDe(qx::SqliteBackendOptions opciones, bool verifactu = false,
                     qx::Json cif = "B98765430")
        : backend(std::move(opciones)) {
        qx::Json e{{"id", empresa}};
        esperar(backend.insert("empresas", e));
        qx::Json config{{"empresa_id", empresa}};
        config["cif"] = cif;
        esperar(backend.insert("config", config));
        if (verifactu) {
            qx::Json sif{{"empresa_id", empresa}, {"verifactu_activo", true}};
            esperar(backend.insert("verifactu_sif_config", sif));
        }
    }

    std::string producto(double stock, bool control = true, std::string nombre = "Café") {
        const std::string id = qx::nuevoUuid();
        qx::Json p{{"id", id},
                   {"empresa_id", empresa},
                   {"nombre", nombre},
                   {"control_stock", control},
                   {"stock_actual", stock}};
        esperar(backend.insert("productos", p));
        return id;
    }
    double stock(const std::string &id) {
        return backend.seleccionar(qx::Query("productos", "stock_actual").eq("id", id))
            .at(0)
            .at("stock_actual")
            .template get<double>();
    }
    qx::Json filas(const std::string &tabla) {
        return backend.seleccionar(qx::Query(tabla).eq("empresa_id", empresa));
    }
    qx::Json fila(const std::string &tabla, const std::string &id) {
        const qx::Json f = backend.seleccionar(qx::Query(tabla).eq("id", id));
        return f.empty() ? qx::Json() : f.at(0);
    }
    std::string serie(const std::string &prefijo, int siguiente, const std::string &tipo) {
        const std::string id = qx::nuevoUuid();
        qx::Json s{{"id", id},           {"empresa_id", empresa}, {"nombre", prefijo},
                   {"prefijo", prefijo}, {"tipo_doc", tipo},      {"siguiente_numero", siguiente}};
        esperar(backend.insert("series", s));
        return id;
    }
    // Forgets the submissions made so far, so that a test sees those of its next step.
    void olvidarEnvios() {
        envios->ids.clear();
        envios->filaGuardada.clear();
    }
    long long contador(const std::string &codigo) {
        const qx::Json f = backend.seleccionar(
            qx::Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", codigo));
        return f.empty() ? 0 : f.at(0).at("ultimo").get<long long>();
    }
};

using Banco = BancoDe<qx::SqliteBackend>;

}  // namespace qxtest
