// Saving the workshop detail sheet from two devices on one database (two embedded
// backends sharing a file): only the changed columns are written, a change made
// meanwhile on the other device (the state, a note, a photo) is kept, a crossing change
// of the same column writes nothing and is reported, and remarks and photos are
// appended and removed on the backend.

#include "shared/procesos/proceso_detalle_taller.h"

#include "support/backend_memoria.h"
#include "support/reloj_instalado.h"

#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {

SqliteBackendOptions opcionesDetalleTaller(const QString &ruta) {
    SqliteBackendOptions o = qxtest::opcionesEnMemoria();
    o.rutaBaseDatos = ruta.toStdString();
    return o;
}

struct DosEquiposDetalleTaller {
    QString ruta = qxtest::carpetaTemporal() + "/taller.db";
    SqliteBackend a{opcionesDetalleTaller(ruta)};
    SqliteBackend b{opcionesDetalleTaller(ruta)};
    std::string empresa = nuevoUuid();
    std::string id = nuevoUuid();

    DosEquiposDetalleTaller() {
        a.insertar("empresas", Json{{"id", empresa}, {"nombre", "Taller"}}, false);
        a.insertar("reparaciones",
                   Json{{"id", id},
                        {"empresa_id", empresa},
                        {"cliente_nombre", "Lucía"},
                        {"dispositivo_tipo", "Móvil"},
                        {"estado", "pendienteAceptacion"},
                        {"presupuesto", 45.5},
                        {"notas", "--- 01/03/2026 10:00 ---\nRecibido"},
                        {"fotos", Json::array({"f0"})}},
                   false);
    }
    Reparacion leida(SqliteBackend &s) {
        return Reparacion::fromRow(s.seleccionar(Query("reparaciones").eq("id", id)).at(0));
    }
    ProcesoDetalleTaller proceso(SqliteBackend &s) {
        const Reparacion r = leida(s);
        return ProcesoDetalleTaller(TallerRepository(s, empresa), true, id, ValoresTaller::de(r));
    }
};

EdicionTaller edicionDe(const ProcesoDetalleTaller &p) {
    const ValoresTaller &g = p.guardado();
    return {g.estado, g.presupuesto, g.descripcion, std::nullopt, ""};
}

const QDateTime kAhoraDetalle(QDate(2026, 3, 2), QTime(9, 30));

}  // namespace

class TestProcesoDetalleTaller : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() { reloj_ = std::make_unique<qxtest::RelojInstalado>(); }
    void cleanup() { reloj_.reset(); }

    // Device A edits the budget and adds a remark while device B (or the customer's
    // acceptance) changes the state and adds its own remark: both changes stay.
    void cambiosDeDosEquipos() {
        DosEquiposDetalleTaller e;
        ProcesoDetalleTaller hojaA = e.proceso(e.a);
        ProcesoDetalleTaller hojaB = e.proceso(e.b);
        EdicionTaller enB = edicionDe(hojaB);
        enB.estado = "presupuestoAceptado";
        enB.observacion = "Cliente acepta";
        esperar(hojaB.guardar(enB, kAhoraDetalle));

        EdicionTaller enA = edicionDe(hojaA);
        enA.presupuesto = 60;
        enA.observacion = "Pieza pedida";
        QVERIFY(hojaA.difiere(enA));
        esperar(hojaA.guardar(enA, kAhoraDetalle.addSecs(60)));

        const Reparacion r = e.leida(e.b);
        QCOMPARE(r.estado, EstadoReparacion::presupuestoAceptado);
        QCOMPARE(*r.presupuesto, 60.0);
        QCOMPARE(QString::fromStdString(*r.notas),
                 QString("--- 01/03/2026 10:00 ---\nRecibido\n\n"
                         "--- 02/03/2026 09:30 ---\nCliente acepta\n\n"
                         "--- 02/03/2026 09:31 ---\nPieza pedida"));
        QCOMPARE(QString::fromStdString(*hojaA.guardado().notas), QString::fromStdString(*r.notas));
        // Nothing changed since: saving again writes nothing, and never the state this
        // sheet did not touch.
        enA.observacion.clear();
        QVERIFY(!hojaA.difiere(enA));
        esperar(hojaA.guardar(enA, kAhoraDetalle));
        QCOMPARE(e.leida(e.a).estado, EstadoReparacion::presupuestoAceptado);
    }

    // The same column changed on both: nothing is written, the user is told, and a
    // second save is a deliberate overwrite.
    void mismoCampoCruzado() {
        DosEquiposDetalleTaller e;
        ProcesoDetalleTaller hojaA = e.proceso(e.a);
        ProcesoDetalleTaller hojaB = e.proceso(e.b);
        EdicionTaller enB = edicionDe(hojaB);
        enB.estado = "presupuestoAceptado";
        esperar(hojaB.guardar(enB, kAhoraDetalle));

        EdicionTaller enA = edicionDe(hojaA);
        enA.estado = "cancelado";
        enA.presupuesto = 10;
        try {
            esperar(hojaA.guardar(enA, kAhoraDetalle));
            QFAIL("sobrescrito sin aviso");
        } catch (const ConflictoTaller &c) {
            QVERIFY(QString::fromUtf8(c.what()).contains(QStringLiteral("el estado")));
        }
        Reparacion r = e.leida(e.a);
        QCOMPARE(r.estado, EstadoReparacion::presupuestoAceptado);
        QCOMPARE(*r.presupuesto, 45.5);
        // Meanwhile B adds a remark; A's overwrite of the state and budget keeps it.
        EdicionTaller nota = edicionDe(hojaB);
        nota.observacion = "Llamado";
        esperar(hojaB.guardar(nota, kAhoraDetalle));
        QCOMPARE(hojaA.guardado().estado, std::string("presupuestoAceptado"));
        esperar(hojaA.guardar(enA, kAhoraDetalle));
        r = e.leida(e.b);
        QCOMPARE(r.estado, EstadoReparacion::cancelado);
        QCOMPARE(*r.presupuesto, 10.0);
        QVERIFY(QString::fromStdString(*r.notas).endsWith(QStringLiteral("\nLlamado")));
    }

    // An emptied budget clears it; an order's emptied notes are none, an emptied
    // description the empty text.
    void columnasDePedido() {
        DosEquiposDetalleTaller e;
        const std::string id = nuevoUuid();
        e.a.insertar("pedidos_citas",
                     Json{{"id", id},
                          {"empresa_id", e.empresa},
                          {"cliente_nombre", "Bar"},
                          {"descripcion", "Funda"},
                          {"estado", "recibido"},
                          {"notas", "Urgente"},
                          {"presupuesto", 12}},
                     false);
        const PedidoCita p =
            PedidoCita::fromRow(e.a.seleccionar(Query("pedidos_citas").eq("id", id)).at(0));
        ProcesoDetalleTaller hoja(TallerRepository(e.a, e.empresa), false, id,
                                  ValoresTaller::de(p));
        EdicionTaller ed{"pendienteGestion", std::nullopt, "", std::nullopt, ""};
        esperar(hoja.guardar(ed, kAhoraDetalle));
        const Json f = e.b.seleccionar(Query("pedidos_citas").eq("id", id)).at(0);
        QCOMPARE(f["estado"].get<std::string>(), std::string("pendienteGestion"));
        QVERIFY(f["presupuesto"].is_null());
        QVERIFY(f["notas"].is_null());
        QCOMPARE(f["descripcion"].get<std::string>(), std::string());
    }

    // Photos: an address added elsewhere meanwhile stays; removing one removes every
    // entry with its address.
    void fotosEnElServidor() {
        DosEquiposDetalleTaller e;
        ProcesoDetalleTaller hojaA = e.proceso(e.a);
        TallerRepository repoB(e.b, e.empresa);
        esperar(repoB.editarListas(true, e.id, std::nullopt, {"f1", "f0"}, std::nullopt));
        const auto quedan = esperar(hojaA.quitarFoto("f0"));
        QCOMPARE(quedan, (std::vector<std::string>{"f1"}));
        const QByteArray png("\x89PNG\r\n\x1a\n0000", 12);
        const auto todas = esperar(hojaA.anadirFotos({ArchivoFoto{"a.png", png}}));
        QCOMPARE(todas.size(), 2u);
        QCOMPARE(todas[0], std::string("f1"));
        QCOMPARE(e.leida(e.b).fotos, todas);
    }

    // A reprint asked from a device without printer reaches the print station's channel
    // as "reimprimir" with the kind and the record's row.
    void reimpresionRemota() {
        DosEquiposDetalleTaller e;
        std::vector<Json> recibidos;
        std::shared_ptr<RealtimeChannel> estacion =
            e.b.channel(TallerRepository::canalTaller(e.empresa));
        estacion->onBroadcast("reimprimir", [&](const Json &carga) { recibidos.push_back(carga); });
        esperar(estacion->subscribe());
        Json fila = e.leida(e.a).toRow();
        fila["id"] = e.id;
        TallerRepository repo(e.a, e.empresa);
        esperar(repo.enviarReimpresion("reparacion", fila));
        QTRY_COMPARE(recibidos.size(), 1u);
        QCOMPARE(recibidos[0]["tipo"].get<std::string>(), std::string("reparacion"));
        QCOMPARE(recibidos[0]["data"]["id"].get<std::string>(), e.id);
        QCOMPARE(Reparacion::fromRow(recibidos[0]["data"]).estado,
                 EstadoReparacion::pendienteAceptacion);
        esperar(e.b.removeChannel(estacion));
    }
};

QTEST_MAIN(TestProcesoDetalleTaller)
#include "test_proceso_detalle_taller.moc"
