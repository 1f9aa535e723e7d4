// What a numbering series may be stored as: a prefix of letters, digits and "-", one
// active prefix per type, and a next number above every number already handed out for
// that prefix and type (stored records, numbers kept by series, the standard counter),
// so that no legal number is issued twice. A refused series writes nothing.

#include "shared/repositories/numeracion_rpc.h"
#include "shared/repositories/series_repository.h"

#include "banco.h"

#include <QTest>

using qx::Json;
using qx::SerieFact;
using qx::SeriesRepository;
using qxtest::Banco;
using qxtest::esperar;

namespace {

SerieFact serie(const std::string &prefijo, std::int64_t siguiente,
                const std::string &tipo = "factura", const std::string &nombre = "Serie") {
    SerieFact s;
    s.nombre = nombre;
    s.prefijo = prefijo;
    s.tipoDoc = tipo;
    s.siguienteNumero = siguiente;
    return s;
}

// Whether `accion` was refused with ErrorSerie (its text in `texto`).
template <typename F> bool rechazada(F &&accion, QString *texto = nullptr) {
    try {
        accion();
    } catch (const qx::ErrorSerie &e) {
        if (texto) *texto = QString::fromUtf8(e.what());
        return true;
    }
    return false;
}

// A company that has issued: invoices F up to 7 (one with a lower-case serie), an F
// delivery note 30, tickets T up to 12 and an F ticket 50; its standard invoice counter
// spent up to 9 (8 and 9 on records not stored yet); and a deleted series R that kept
// number 4 for a charge in flight.
struct Emitidos {
    Banco b;
    std::string serieR;

    void documento(const std::string &serie, const std::string &tipo, int numero) {
        Json f{{"id", qx::nuevoUuid()},
               {"empresa_id", b.empresa},
               {"serie", serie},
               {"tipo", tipo},
               {"numero_correlativo", numero}};
        esperar(b.backend.insert("documentos", f));
    }
    void ticket(const std::string &serie, int numero) {
        Json f{{"id", qx::nuevoUuid()},
               {"empresa_id", b.empresa},
               {"serie", serie},
               {"numero_correlativo", numero}};
        esperar(b.backend.insert("tickets", f));
    }
    Emitidos() {
        for (int n = 1; n <= 6; ++n) documento("F", "factura", n);
        documento("f", "factura", 7);
        documento("F", "albaran", 30);
        documento("X", "factura", 3);
        ticket("T", 12);
        ticket("F", 50);
        for (int n = 0; n < 9; ++n) esperar(qx::consumirNumero(b.backend, b.empresa, "F"));
        serieR = b.serie("R", 1, "factura");
        for (int n = 0; n < 3; ++n) esperar(qx::consumirNumeroSerie(b.backend, serieR));
        esperar(qx::consumirNumeroSerie(b.backend, serieR, qx::nuevoUuid()));  // 4, kept
        Json baja{{"activa", false}};
        b.backend.actualizar(qx::Query("series").eq("id", serieR), baja, false);
    }
};

}  // namespace

class TestSeriesReglas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prefijos_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("guardado");  // empty: refused
        QTest::newRow("minúsculas") << "ab"
                                    << "AB";
        QTest::newRow("blancos alrededor") << " b1 "
                                           << "B1";
        QTest::newRow("guion") << "F-24"
                               << "F-24";
        QTest::newRow("seis") << "ABCDEF"
                              << "ABCDEF";
        QTest::newRow("siete") << "ABCDEFG"
                               << "";
        QTest::newRow("vacío") << "  "
                               << "";
        QTest::newRow("barra") << "A/B"
                               << "";
        QTest::newRow("blanco interior") << "A B"
                                         << "";
        QTest::newRow("comodín") << "A%"
                                 << "";
        QTest::newRow("subrayado") << "A_"
                                   << "";
        QTest::newRow("eñe") << "ÑA"
                             << "";
        QTest::newRow("comillas") << "A\""
                                  << "";
    }
    void prefijos() {
        QFETCH(QString, tecleado);
        QFETCH(QString, guardado);
        Banco b;
        SeriesRepository repo(b.backend, b.empresa);
        const bool refused =
            rechazada([&] { esperar(repo.crear(serie(tecleado.toStdString(), 1))); });
        QCOMPARE(refused, guardado.isEmpty());
        const Json filas = b.filas("series");
        QCOMPARE(filas.size(), guardado.isEmpty() ? 0u : 1u);
        if (!guardado.isEmpty()) QCOMPARE(filas[0]["prefijo"], Json(guardado.toStdString()));
    }

    void siguienteNumero_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<int>("siguiente");
        QTest::addColumn<bool>("admitida");
        QTest::newRow("igual al último guardado") << "factura"
                                                  << "F" << 7 << false;
        QTest::newRow("por debajo") << "factura"
                                    << "F" << 2 << false;
        QTest::newRow("contador estándar gastado") << "factura"
                                                   << "F" << 9 << false;
        QTest::newRow("tras el contador") << "factura"
                                          << "F" << 10 << true;
        QTest::newRow("minúsculas del tecleo") << "factura"
                                               << "f" << 8 << false;
        QTest::newRow("serie guardada en minúsculas") << "factura"
                                                      << "x" << 3 << false;
        QTest::newRow("tras la guardada en minúsculas") << "factura"
                                                        << "X" << 4 << true;
        QTest::newRow("otro tipo, otra cuenta") << "albaran"
                                                << "F" << 31 << true;
        QTest::newRow("albarán ya emitido") << "albaran"
                                            << "F" << 30 << false;
        QTest::newRow("ticket emitido") << "ticket"
                                        << "T" << 12 << false;
        QTest::newRow("ticket siguiente") << "ticket"
                                          << "T" << 13 << true;
        QTest::newRow("ticket con prefijo de factura") << "ticket"
                                                       << "F" << 50 << false;
        QTest::newRow("reservado por serie borrada") << "factura"
                                                     << "R" << 4 << false;
        QTest::newRow("tras lo reservado") << "factura"
                                           << "R" << 5 << true;
        QTest::newRow("prefijo nuevo") << "presupuesto"
                                       << "PN" << 1 << true;
        QTest::newRow("cero") << "presupuesto"
                              << "PN" << 0 << false;
    }
    void siguienteNumero() {
        QFETCH(QString, tipo);
        QFETCH(QString, prefijo);
        QFETCH(int, siguiente);
        QFETCH(bool, admitida);
        Emitidos e;
        SeriesRepository repo(e.b.backend, e.b.empresa);
        const std::size_t antes = e.b.filas("series").size();
        QString texto;
        const bool refused = rechazada(
            [&] {
                esperar(repo.crear(serie(prefijo.toStdString(), siguiente, tipo.toStdString())));
            },
            &texto);
        QCOMPARE(refused, !admitida);
        QCOMPARE(e.b.filas("series").size(), antes + (admitida ? 1 : 0));
        if (!admitida && siguiente > 0)
            QVERIFY2(texto.contains("número de inicio"), qPrintable(texto));
    }

    // Editing is checked as creating is: a dialog opened before other devices numbered
    // cannot put the counter back, the series does not collide with itself, and another
    // active series of the type keeps its prefix.
    void edicion() {
        Banco b;
        SeriesRepository repo(b.backend, b.empresa);
        esperar(repo.crear(serie("A", 1, "factura", "Mostrador")));
        SerieFact abierta = SeriesRepository::activas(b.filas("series")).at(0);
        // Meanwhile: one invoice stored with A/1, number 2 kept for a charge in flight.
        QCOMPARE(esperar(qx::consumirNumeroSerie(b.backend, abierta.id)), 1);
        Json f{{"id", qx::nuevoUuid()},
               {"empresa_id", b.empresa},
               {"serie", "A"},
               {"tipo", "factura"},
               {"numero_correlativo", 1}};
        esperar(b.backend.insert("documentos", f));
        QCOMPARE(esperar(qx::consumirNumeroSerie(b.backend, abierta.id, qx::nuevoUuid())), 2);

        abierta.nombre = "Mostrador 2";
        QVERIFY(rechazada([&] { esperar(repo.actualizar(abierta)); }));
        QCOMPARE(b.fila("series", abierta.id)["siguiente_numero"], Json(3));
        QCOMPARE(b.fila("series", abierta.id)["nombre"], Json("Mostrador"));
        abierta.siguienteNumero = 3;
        esperar(repo.actualizar(abierta));
        QCOMPARE(b.fila("series", abierta.id)["nombre"], Json("Mostrador 2"));

        esperar(repo.crear(serie("B", 1, "factura")));
        SerieFact b1;
        for (const SerieFact &s : SeriesRepository::activas(b.filas("series")))
            if (s.prefijo == "B") b1 = s;
        b1.prefijo = "a";
        QString texto;
        QVERIFY(rechazada([&] { esperar(repo.actualizar(b1)); }, &texto));
        QVERIFY(texto.contains("otra serie activa"));
        b1.tipoDoc = "ticket";  // the same prefix in another type is its own numbering
        esperar(repo.actualizar(b1));
        QCOMPARE(b.fila("series", b1.id)["prefijo"], Json("A"));
    }

    // Two active series of one type cannot share a prefix; once one is deleted its prefix
    // may be configured again, from the number after those it handed out.
    void prefijoActivoUnico() {
        Banco b;
        SeriesRepository repo(b.backend, b.empresa);
        esperar(repo.crear(serie("A", 1)));
        QVERIFY(rechazada([&] { esperar(repo.crear(serie(" a", 5))); }));
        esperar(repo.crear(serie("A", 1, "ticket")));
        const SerieFact primera = SeriesRepository::activas(b.filas("series")).at(0);
        const std::string idFactura = primera.tipoDoc == "factura"
                                          ? primera.id
                                          : SeriesRepository::activas(b.filas("series")).at(1).id;
        esperar(qx::consumirNumeroSerie(b.backend, idFactura, qx::nuevoUuid()));
        esperar(repo.eliminar(idFactura));
        QVERIFY(rechazada([&] { esperar(repo.crear(serie("A", 1))); }));
        esperar(repo.crear(serie("A", 2)));
        QCOMPARE(SeriesRepository::activas(b.filas("series")).size(), 2u);
    }

    // The standard numbering of a type is used again once the type has no active series:
    // a series on the type's own code that is deleted, or moved to another type or
    // prefix, leaves the standard counter after the numbers it issued (never lowered).
    void numeracionEstandarContinua_data() {
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("accion");  // "eliminar", "tipo", "prefijo", "nombre"
        // 0: no counter row yet; negative: 3 before, raised to its opposite meanwhile (an
        // import).
        QTest::addColumn<int>("contadorAntes");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("contadorDespues");
        QTest::newRow("factura F eliminada") << "F"
                                             << "factura"
                                             << "eliminar" << 3 << "F" << 11;
        QTest::newRow("ticket T sin contador") << "T"
                                               << "ticket"
                                               << "eliminar" << 0 << "tickets" << 11;
        QTest::newRow("proforma FP a otro tipo") << "FP"
                                                 << "proforma"
                                                 << "tipo" << 2 << "FP" << 11;
        QTest::newRow("F a otro prefijo") << "F"
                                          << "factura"
                                          << "prefijo" << 2 << "F" << 11;
        QTest::newRow("solo el nombre") << "F"
                                        << "factura"
                                        << "nombre" << 2 << "F" << 2;
        QTest::newRow("prefijo propio") << "Q"
                                        << "factura"
                                        << "eliminar" << 2 << "F" << 2;
        QTest::newRow("contador ya por encima") << "F"
                                                << "factura"
                                                << "eliminar" << -50 << "F" << 50;
    }
    void numeracionEstandarContinua() {
        QFETCH(QString, prefijo);
        QFETCH(QString, tipo);
        QFETCH(QString, accion);
        QFETCH(int, contadorAntes);
        QFETCH(QString, codigo);
        QFETCH(int, contadorDespues);
        Banco b;
        const int luego = contadorAntes < 0 ? -contadorAntes : 0;
        if (luego) contadorAntes = 3;
        for (int n = 0; n < contadorAntes; ++n)
            esperar(qx::consumirNumero(b.backend, b.empresa, codigo.toStdString()));
        SeriesRepository repo(b.backend, b.empresa);
        esperar(repo.crear(serie(prefijo.toStdString(), 9, tipo.toStdString())));
        SerieFact s = SeriesRepository::activas(b.filas("series")).at(0);
        // The series issues 9 to 11.
        while (esperar(qx::consumirNumeroSerie(b.backend, s.id)) < 11) {
        }
        while (b.contador(codigo.toStdString()) < luego)
            esperar(qx::consumirNumero(b.backend, b.empresa, codigo.toStdString()));
        s = SeriesRepository::activas(b.filas("series")).at(0);
        if (accion == "eliminar") {
            esperar(repo.eliminar(s.id));
        } else {
            if (accion == "tipo") s.tipoDoc = "presupuesto";
            if (accion == "prefijo") s.prefijo = "G";
            if (accion == "nombre") s.nombre = "Otra";
            esperar(repo.actualizar(s));
        }
        QCOMPARE(b.contador(codigo.toStdString()), (long long)contadorDespues);
        if (contadorDespues > std::max(contadorAntes, luego))
            QCOMPARE(esperar(qx::consumirNumero(b.backend, b.empresa, codigo.toStdString())),
                     contadorDespues + 1);
    }

    // The check cannot be skipped: a read that fails fails the save, nothing written.
    void lecturaFallida_data() {
        QTest::addColumn<QString>("tabla");
        QTest::newRow("documentos") << "documentos";
        QTest::newRow("series") << "series";
    }
    void lecturaFallida() {
        QFETCH(QString, tabla);
        Banco b;
        SeriesRepository repo(b.backend, b.empresa);
        b.backend.fallos().fallarSiguientes(tabla.toStdString(), 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError, esperar(repo.crear(serie("Z", 1))));
        QVERIFY(b.filas("series").empty());
    }
};

QTEST_GUILESS_MAIN(TestSeriesReglas)
#include "test_series_reglas.moc"
