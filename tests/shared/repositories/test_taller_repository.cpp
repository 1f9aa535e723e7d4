// The workshop records: reading rows (fall-backs, malformed rows), the live lists shared
// by two devices on one database file, deletion, device types, photos and the links
// handed to the messaging service.

#include "shared/repositories/taller_repository.h"

#include "banco.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using qx::ArchivoFoto;
using qx::EstadoPedidoCita;
using qx::EstadoReparacion;
using qx::Json;
using qx::PedidoCita;
using qx::Reparacion;
using qx::TallerRepository;
using qxtest::Banco;
using qxtest::esperar;

namespace {

// Builds a raw repair row holding just the columns set here, so reading it also exercises the
// defaults for the missing ones. The id is fresh on each call, which lets a test insert several
// rows without a key clash; callers overwrite fields afterwards to get the variant they need.
Json filaReparacionPrueba(const std::string &empresa, const std::string &fecha,
                          const std::string &cliente = "Ana") {
    return Json{{"id", qx::nuevoUuid()},     {"empresa_id", empresa},
                {"cliente_nombre", cliente}, {"dispositivo_tipo", "Móvil"},
                {"estado", "recepcionado"},  {"fecha_entrada", fecha}};
}

// The draft brings its own id, chosen before the repair is created. The client id is random too,
// and these tests insert no client row to match it, so creating a repair must not depend on
// finding one.
qx::BorradorReparacion borradorPrueba(const std::string &cliente) {
    qx::BorradorReparacion b;
    b.id = qx::nuevoUuid();
    b.clienteId = qx::nuevoUuid();
    b.clienteNombre = cliente;
    b.dispositivoTipo = "Portátil";
    b.descripcion = "No enciende";
    return b;
}

// The length is passed explicitly: eight signature bytes plus four filler characters make 12. It
// has to change with the literal, or the array is cut short or read past its end.
const QByteArray kPngPrueba("\x89PNG\r\n\x1a\n0000", 12);
const QByteArray kJpegPrueba("\xFF\xD8\xFF\xE0rest", 8);

}  // namespace

// Each slot builds its own backend or works on plain values, so the cases share no state and can
// run in any order or alone. Slots ending in _data feed the slot of the same name, one run per
// row.
class TestTallerRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An unknown state does not fail the row; each type falls back to its own default.
    // "Recepcionado" with a capital is enough to miss the match, giving pendientePresupuesto for a
    // repair and recibido for an order, the same results as an empty text.
    void estadosYFechas_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<int>("reparacion");
        QTest::addColumn<int>("pedido");
        QTest::newRow("exacto") << "pendienteEntrega" << int(EstadoReparacion::pendienteEntrega)
                                << int(EstadoPedidoCita::pendienteEntrega);
        QTest::newRow("mayúscula") << "Recepcionado" << int(EstadoReparacion::pendientePresupuesto)
                                   << int(EstadoPedidoCita::recibido);
        QTest::newRow("vacío") << "" << int(EstadoReparacion::pendientePresupuesto)
                               << int(EstadoPedidoCita::recibido);
    }
    void estadosYFechas() {
        QFETCH(QString, estado);
        QFETCH(int, reparacion);
        QFETCH(int, pedido);
        // One row is read as both types and packs several odd inputs together: an integer where a
        // double is kept, null instead of a photo list, a date without a time and a text that is
        // no date.
        Json f{{"id", "x"},        {"estado", estado.toStdString()}, {"presupuesto", 120},
               {"fotos", nullptr}, {"fecha_estimada", "2025-03-04"}, {"fecha_cita", "mal"}};
        const Reparacion r = Reparacion::fromRow(f);
        QCOMPARE(int(r.estado), reparacion);
        QCOMPARE(int(PedidoCita::fromRow(f).estado), pedido);
        QCOMPARE(*r.presupuesto, 120.0);
        QVERIFY(r.fotos.empty());
        // A date without a time is read as local midnight, and the next check expects it written
        // back as the same ten characters. Adding a time on the way out would break that round
        // trip.
        QCOMPARE(*r.fechaEstimada, QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
        QCOMPARE(r.toRow().at("fecha_estimada").get<std::string>(), std::string("2025-03-04"));
        // An unreadable date leaves the field empty and the rest of the row is still used. This is
        // milder than a photo list of the wrong type, which drops the whole row in
        // filaMalformadaSeOmite.
        QVERIFY(!PedidoCita::fromRow(f).fechaCita);
        // The sizes pin the number of keys written for each type, even for fields that hold no
        // value here. Adding or removing a column in toRow means changing these figures too.
        QCOMPARE(r.toRow().size(), 20u);
        QCOMPARE(PedidoCita::fromRow(f).toRow().size(), 16u);
    }

    // Brand and model win over the device type, which appears when both are empty. The first row
    // also shows that an empty model leaves no trailing space: the label is "Zentra", not "Zentra
    // ".
    void etiquetaDispositivo_data() {
        QTest::addColumn<QString>("marca");
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("solo marca") << "Zentra"
                                    << ""
                                    << "Zentra";
        QTest::newRow("ninguno") << ""
                                 << ""
                                 << "Móvil";
        QTest::newRow("ambos") << "Zentra"
                               << "K2"
                               << "Zentra K2";
    }
    void etiquetaDispositivo() {
        QFETCH(QString, marca);
        QFETCH(QString, modelo);
        QFETCH(QString, esperado);
        Reparacion r;
        r.dispositivoTipo = "Móvil";
        // An empty brand is left at its default, while the model is assigned even when empty. The
        // rows therefore cover both a field that was never set and one set to an empty text.
        if (!marca.isEmpty()) r.marca = marca.toStdString();
        r.modelo = modelo.toStdString();
        QCOMPARE(QString::fromStdString(r.dispositivoLabel()), esperado);
    }

    // One malformed row is left out; the others come newest first.
    void filaMalformadaSeOmite() {
        Json filas = Json::array();
        // The rows go in oldest first, so finding "Nueva" at index 0 shows that leerReparaciones
        // does the ordering itself and does not keep the order it was given.
        filas.push_back(filaReparacionPrueba("e", "2025-01-01T10:00:00.000", "Vieja"));
        Json mala = filaReparacionPrueba("e", "2025-01-02T10:00:00.000", "Mala");
        // A text where a list belongs makes this row unreadable, unlike a null, which reads as no
        // photos. Three rows go in and two come out, with no exception reaching the caller.
        mala["fotos"] = "no es una lista";
        filas.push_back(mala);
        filas.push_back(filaReparacionPrueba("e", "2025-01-03T10:00:00.000", "Nueva"));
        const auto lista = TallerRepository::leerReparaciones(filas);
        QCOMPARE(lista.size(), 2u);
        QCOMPARE(QString::fromStdString(lista[0].clienteNombre), QString("Nueva"));
        QCOMPARE(QString::fromStdString(lista[1].clienteNombre), QString("Vieja"));
    }

    // Two devices on one database file: each sees the repair the other creates, and the
    // numbers they take are distinct.
    void dosEquiposVenLasAltas() {
        // Declared before the backends, so it is destroyed after them: the folder is removed once
        // both have let go of the database file inside it.
        QTemporaryDir dir;
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        // The in-memory options are reused with a real path, because two backends can share data
        // here just through a file they both open.
        o.rutaBaseDatos = dir.filePath(QStringLiteral("quexal.db")).toStdString();
        qx::SqliteBackend a(o), b(o);
        const std::string empresa = qx::nuevoUuid();
        // The company row is inserted through the first backend alone; the second finds it in the
        // shared file.
        esperar(a.insert("empresas", Json{{"id", empresa}}));
        TallerRepository repoA(a, empresa), repoB(b, empresa);
        auto flujoB = repoB.streamReparaciones();
        std::vector<Reparacion> vistoEnB;
        QObject ctx;
        // The listener writes to vistoEnB by reference, so that vector must outlive the context
        // object; declaring ctx after it ensures this. Each delivery replaces the whole list and
        // does not append to it.
        flujoB->escuchar(&ctx, [&](const std::vector<Reparacion> &l) { vistoEnB = l; });
        const Reparacion r1 = esperar(repoA.crearReparacion(borradorPrueba("Ana")));
        // The change was made through the other backend and reaches this list later, so the check
        // keeps running the event loop until the size matches or its time runs out. A plain
        // comparison could run too early.
        QTRY_COMPARE(vistoEnB.size(), 1u);
        QCOMPARE(vistoEnB[0].id, r1.id);
        const Reparacion r2 = esperar(repoB.crearReparacion(borradorPrueba("Bea")));
        // The first number is taken through A and the second through B. Getting R-0001 and then
        // R-0002 shows that the sequence lives in the shared file; a counter held by each
        // repository would give R-0001 twice.
        QCOMPARE(QString::fromStdString(*r1.numeroReparacion), QString("R-0001"));
        QCOMPARE(QString::fromStdString(*r2.numeroReparacion), QString("R-0002"));
        QTRY_COMPARE(vistoEnB.size(), 2u);
    }

    void facturadoNoSeElimina() {
        Banco b;
        TallerRepository repo(b.backend, b.empresa);
        const Reparacion libre = esperar(repo.crearReparacion(borradorPrueba("Ana")));
        const Reparacion facturada = esperar(repo.crearReparacion(borradorPrueba("Bea")));
        // The link is written straight to the row and no invoice with that id exists, so the
        // refusal rests on factura_id being set and not on looking the invoice up.
        Json v{{"factura_id", qx::nuevoUuid()}};
        esperar(b.backend.update(qx::Query("reparaciones").eq("id", facturada.id), v));
        QVERIFY_THROWS_EXCEPTION(qx::ErrorTaller, esperar(repo.eliminarReparacion(facturada.id)));
        esperar(repo.eliminarReparacion(libre.id));
        const Json quedan = esperar(b.backend.select(qx::Query("reparaciones", "id")));
        // The refused repair must still be there and the free one gone, so the count is checked
        // together with the id that remains.
        QCOMPARE(quedan.size(), 1u);
        QCOMPARE(quedan[0]["id"].get<std::string>(), facturada.id);
        // Another company's repository deletes nothing of this one.
        TallerRepository otra(b.backend, qx::nuevoUuid());
        // For another company the row is simply not matched: the call ends without an exception,
        // even though this repair is invoiced and its own company would get ErrorTaller.
        esperar(otra.eliminarReparacion(facturada.id));
        QCOMPARE(esperar(b.backend.select(qx::Query("reparaciones", "id"))).size(), 1u);
    }

    void tiposDeDispositivo() {
        Banco b;
        // The list mixes a repeated value, a variant in lower case, "Otro" and an empty text, to
        // show which of them survive as distinct types.
        for (const char *t : {"Móvil", "móvil", "Otro", "", "Tablet", "Móvil"}) {
            Json f = filaReparacionPrueba(b.empresa, "2025-01-01T10:00:00.000");
            f["dispositivo_tipo"] = t;
            esperar(b.backend.insert("reparaciones", f));
        }
        const auto tipos = esperar(TallerRepository(b.backend, b.empresa).tiposDispositivo());
        // Six rows give three types: the second "Móvil" is merged, while "Otro" and the empty text
        // are left out. Case counts, so "móvil" stays separate, and it sorts last because capitals
        // come before small letters in byte order.
        QCOMPARE(tipos, (std::vector<std::string>{"Móvil", "Tablet", "móvil"}));
    }

    void fotosAdmitidas_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tipo");  // "" when refused
        // The capital extension is deliberate: the extension check must ignore case.
        QTest::newRow("png") << "a.PNG" << kPngPrueba << "image/png";
        QTest::newRow("jpeg") << "b.jpeg" << kJpegPrueba << "image/jpeg";
        // The explicit size is needed because the literal contains null bytes; without it the
        // array would end after "RIFF", at four bytes instead of 16.
        QTest::newRow("webp") << "c.webp" << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << "image/webp";
        // The literal is split after \x18 because the "f" that follows is a hexadecimal digit and
        // would be taken into the escape. The expected type is image/heic although the name ends
        // in .heif.
        QTest::newRow("heif") << "d.heif"
                              << QByteArray("\0\0\0\x18"
                                            "ftypheic0000",
                                            16)
                              << "image/heic";
        // Extension and content must agree. These bytes are accepted as b.jpeg above and refused
        // here under a .png name, and again below under a name with no extension.
        QTest::newRow("png que es jpeg") << "e.png" << kJpegPrueba << "";
        QTest::newRow("svg") << "f.svg" << QByteArray("<svg/>") << "";
        QTest::newRow("sin extensión") << "foto" << kJpegPrueba << "";
        QTest::newRow("vacío") << "g.jpg" << QByteArray() << "";
    }
    void fotosAdmitidas() {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tipo);
        const ArchivoFoto a{nombre.toStdString(), bytes};
        if (tipo.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(qx::ErrorTaller, qx::comprobarFotoTaller(a));
        } else {
            QCOMPARE(QString::fromStdString(qx::comprobarFotoTaller(a).tipoContenido), tipo);
        }
    }

    // Object names come from the company, the record and the sequence, never the file's
    // name; the new addresses follow those the record holds, in one write; a bad file in
    // the batch uploads nothing.
    void subirFotos() {
        Banco b;
        TallerRepository repo(b.backend, b.empresa);
        const Reparacion r = esperar(repo.crearReparacion(borradorPrueba("Ana")));
        // The row starts with one address, so the upload has something to keep; writing just the
        // new addresses would lose it.
        esperar(b.backend.update(qx::Query("reparaciones").eq("id", r.id),
                                 Json{{"fotos", Json::array({"https://x/antigua.jpg"})}}));
        // The first file's name tries to climb out of the folder. Nothing of it may reach the
        // object name except the extension, which the checks on fotos[1] confirm.
        const auto fotos =
            esperar(repo.anadirFotos(true, r.id, {"https://x/antigua.jpg"},
                                     {ArchivoFoto{"../../otra/empresa.png", kPngPrueba},
                                      ArchivoFoto{"b.JPG", kJpegPrueba}}));
        QCOMPARE(fotos.size(), 3u);
        const std::string prefijo = b.empresa + "/" + r.id + "/foto_";
        // The old address stays at index 0, so the new ones sit at 1 and 2, and here their
        // sequence numbers are 1 and 2 as well. The extension is written in small letters: "b.JPG"
        // ends as .jpg.
        QVERIFY(fotos[1].find(prefijo + "1_") != std::string::npos);
        QVERIFY(QString::fromStdString(fotos[1]).endsWith(".png"));
        QVERIFY(fotos[2].find(prefijo + "2_") != std::string::npos);
        QVERIFY(QString::fromStdString(fotos[2]).endsWith(".jpg"));
        QVERIFY(fotos[1].find("..") == std::string::npos);
        const Json fila = esperar(b.backend.select(qx::Query("reparaciones").eq("id", r.id)));
        QCOMPARE(Reparacion::fromRow(fila[0]).fotos, fotos);
        // The valid file comes first on purpose: the second has a .png name over GIF bytes, and
        // the batch must fail as a whole. The row read afterwards still holds the same three
        // addresses.
        QVERIFY_THROWS_EXCEPTION(
            qx::ErrorTaller,
            esperar(repo.anadirFotos(
                true, r.id, fotos,
                {ArchivoFoto{"c.png", kPngPrueba}, ArchivoFoto{"d.png", QByteArray("GIF89a")}})));
        const Json despues = esperar(b.backend.select(qx::Query("reparaciones").eq("id", r.id)));
        QCOMPARE(Reparacion::fromRow(despues[0]).fotos, fotos);
    }

    // Everything but digits is dropped. Without a leading plus the number gets 34 in front, so
    // "600/../x?y#1" becomes 6001 and then /346001, and no slash or question mark can alter the
    // link. With a plus, the number's own prefix is kept.
    void enlaceDeChat_data() {
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QString>("ruta");  // "" when no link
        QTest::newRow("nacional") << "600 12-34 (56)"
                                  << "/34600123456";
        QTest::newRow("internacional") << "+44 20 7946"
                                       << "/44207946";
        QTest::newRow("con letras y barras") << "600/../x?y#1"
                                             << "/346001";
        QTest::newRow("vacío") << ""
                               << "";
    }
    void enlaceDeChat() {
        QFETCH(QString, telefono);
        QFETCH(QString, ruta);
        const QUrl u = qx::enlaceChat(QStringLiteral("https://chat.example"),
                                      telefono.toStdString(), QStringLiteral("Hola *Ana*\n& 5€"));
        if (ruta.isEmpty()) {
            QVERIFY(!u.isValid() || u.isEmpty());
            return;
        }
        QCOMPARE(u.host(), QString("chat.example"));
        QCOMPARE(u.path(), ruta);
        // The text has to be encoded as a single query value: a bare ampersand would end it early
        // and start another parameter. The line break becomes %0A and the euro sign its three
        // UTF-8 bytes, while asterisks may stay as they are.
        QCOMPARE(u.query(QUrl::FullyEncoded), QString("text=Hola%20*Ana*%0A%26%205%E2%82%AC"));
        // The base address is checked as well as the phone: a scheme that is not a web one gives
        // an invalid link even with a usable number.
        QVERIFY(!qx::enlaceChat(QStringLiteral("javascript:x"), "600", "a").isValid());
    }

    void numerosYMensaje() {
        // Four digits is a minimum width and not a limit: 7 is padded to 0007, while 10234 keeps
        // its five digits.
        QCOMPARE(qx::numeroTaller("R-", 7), std::string("R-0007"));
        QCOMPARE(qx::numeroTaller("C-", 10234), std::string("C-10234"));
        Reparacion r;
        r.id = "abc";
        r.dispositivoTipo = "Móvil";
        r.estado = EstadoReparacion::pendienteAceptacion;
        r.presupuesto = 120;
        r.fechaEntrada = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
        const QString m = qx::mensajeReparacion(r, "Taller Sur", std::nullopt, true,
                                                QStringLiteral("https://app.example"));
        QVERIFY(m.startsWith(QStringLiteral("💰 *Presupuesto listo — Reparación*\n\n")));
        QVERIFY(m.contains(QStringLiteral("💶 *Presupuesto:* 120.00 € (IVA incl.)\n\n👇")));
        QVERIFY(m.contains(QStringLiteral("https://app.example/?r=abc\n\nLe avisaremos")));
        QVERIFY(m.endsWith(QStringLiteral("\n\n_Taller Sur_")));
        // The repair has no serial number set, so its line must be missing altogether and not
        // printed with a blank value.
        QVERIFY(!m.contains(QStringLiteral("Nº serie")));
    }

    // The tracking link needs the web application's address: without one (or with one
    // that is not a web address) no message carries a link or its heading, where a bare
    // "/?r=id" used to go out.
    void enlaceDeSeguimiento_data() {
        // Surrounding spaces are trimmed and a port is kept. The other rows expect an empty text,
        // which stands for no link at all.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("enlace");
        QTest::newRow("configurada") << "https://app.example"
                                     << "https://app.example/?r=abc";
        QTest::newRow("con espacios") << "  http://app.example:8080 "
                                      << "http://app.example:8080/?r=abc";
        QTest::newRow("sin configurar") << ""
                                        << "";
        QTest::newRow("en blanco") << "   "
                                   << "";
        QTest::newRow("sin esquema") << "app.example"
                                     << "";
        QTest::newRow("otro esquema") << "javascript:alert(1)"
                                      << "";
    }
    void enlaceDeSeguimiento() {
        QFETCH(QString, base);
        QFETCH(QString, enlace);
        QCOMPARE(qx::enlaceSeguimiento(base, "abc").toString(), enlace);
        Reparacion r;
        r.id = "abc";
        r.dispositivoTipo = "Móvil";
        r.presupuesto = 80;
        r.fechaEntrada = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
        PedidoCita p;
        p.id = "abc";
        p.descripcion = "Funda";
        // Both records have the id "abc", so the one expected link fits the five messages built
        // here.
        const QStringList mensajes{
            qx::mensajeReparacion(r, "Taller Sur", std::nullopt, true, base),
            qx::mensajeReparacion(r, "Taller Sur", std::nullopt, false, base),
            qx::mensajePedidoCita(p, "Taller Sur", std::nullopt, base),
            qx::mensajeActualizacion(r, EstadoReparacion::pendienteEntrega, "R-0001", "Taller Sur",
                                     base),
            qx::mensajeActualizacion(p, EstadoPedidoCita::recibido, "C-0001", "Taller Sur", base)};
        for (const QString &m : mensajes) {
            QVERIFY2(m.endsWith(QStringLiteral("_Taller Sur_")), qPrintable(m));
            // Three line breaks in a row would mean a section was left out without its blank line.
            // This matters most when the link disappears from the middle of a message.
            QVERIFY2(!m.contains(QStringLiteral("\n\n\n")), qPrintable(m));
            if (enlace.isEmpty()) {
                QVERIFY2(!m.contains(QStringLiteral("?r=")) && !m.contains(QStringLiteral("🔗")) &&
                             !m.contains(QStringLiteral("👇")),
                         qPrintable(m));
            } else {
                // The heading before the link may end in bold (":*") or plain (":"). Either way
                // the link stands alone on the next line with a blank line after it, so nothing
                // can be read as part of the address.
                QVERIFY2(m.contains(QStringLiteral(":*\n") + enlace + QStringLiteral("\n\n")) ||
                             m.contains(QStringLiteral(":\n") + enlace + QStringLiteral("\n\n")),
                         qPrintable(m));
            }
        }
    }
};

// Creates a QCoreApplication without a window system, which is enough for the event loop the
// waiting checks need. The .moc include below is required because the Q_OBJECT class is declared
// in a .cpp file.
QTEST_GUILESS_MAIN(TestTallerRepository)
#include "test_taller_repository.moc"
