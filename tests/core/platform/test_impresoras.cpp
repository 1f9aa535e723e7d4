// The printers layer: safe file and job names, sharing into a fixed folder, and the
// system's printers through a private CUPS scheduler (listing, a PDF job, a raw job,
// and names that must reach nothing).

#include "core/platform/impresoras.h"
#include "core/platform/servidor_cups.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace qxtest::cups;
using qxtest::esperar;

class TestImpresoras : public QObject {
    Q_OBJECT

    ServidorCups cups_;
    // One receiver behind each queue, so a test can check both that a job reached the right
    // printer and that the other one got nothing.
    Receptor tiquets_, cocina_;
    // Result of the set-up, kept for the tests that need CUPS; errorCups_ supplies the message
    // when they find it false.
    bool hayCups_ = false;
    QString errorCups_;

private Q_SLOTS:
    // Runs once before the tests. It records a failed start instead of asserting it, because a
    // failure in initTestCase would stop QtTest from running the other tests, including those that
    // need no CUPS.
    void initTestCase() {
        if (!ServidorCups::motivoParaNoPoder().isEmpty()) return;
        // The order matters and && stops at the first failure: the scheduler must run before
        // queues are added, and each receiver must be listening before its port is given to a
        // queue. Tiquets alone gets the extra true, and listarConPredeterminada expects it as the
        // default printer.
        hayCups_ =
            cups_.iniciar(errorCups_) && tiquets_.escuchar() && cocina_.escuchar() &&
            cups_.anadirCola(QStringLiteral("Tiquets"), tiquets_.puerto(), errorCups_, true) &&
            cups_.anadirCola(QStringLiteral("Cocina"), cocina_.puerto(), errorCups_);
    }

    void nombreArchivo_data() {
        QTest::addColumn<QString>("propuesto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("numero con barra") << "ticket_T2025/0007.pdf"
                                          << "ticket_T2025_0007.pdf";
        // Slashes become underscores, a run of dots shrinks to one and a leading dot is dropped,
        // which leaves "_._etc_passwd".
        QTest::newRow("sube de carpeta") << "../../etc/passwd"
                                         << "_._etc_passwd";
        QTest::newRow("dos puntos en medio") << "a..b.pdf"
                                             << "a.b.pdf";
        // The colon and the backslash are replaced one by one, not merged, hence two underscores
        // after the C.
        QTest::newRow("unidad de windows") << "C:\\Windows\\x.pdf"
                                           << "C__Windows_x.pdf";
        QTest::newRow("caracteres de control")
            << QStringLiteral("a\nb\tc\u0001.pdf") << "a_b_c_.pdf";
        QTest::newRow("tipo con acento") << "albarán_A2025-0012.pdf"
                                         << "albarán_A2025-0012.pdf";
        QTest::newRow("tipo con espacio") << "factura proforma_FP2025-0003.pdf"
                                          << "factura proforma_FP2025-0003.pdf";
        // Blanks and dots are trimmed before the extension too, not only at the ends of the whole
        // name.
        QTest::newRow("espacios y puntos al final") << " informe . .pdf"
                                                    << "informe.pdf";
        QTest::newRow("oculto") << ".bashrc"
                                << "bashrc";
        // Nothing usable is left after trimming, so the fixed name stands in, as it does for an
        // empty proposal.
        QTest::newRow("solo puntos") << "..."
                                     << "documento";
        // Each character special to a shell gives its own underscore: "$(" gives two, ")`" two
        // more and the last "`" one.
        QTest::newRow("caracteres de orden") << "a;b|c$(d)`e`.pdf"
                                             << "a_b_c__d__e_.pdf";
        QTest::newRow("acentos y espacios") << "Tienda Centro ñ.pdf"
                                            << "Tienda Centro ñ.pdf";
        QTest::newRow("barra invertida") << "a\\b.pdf"
                                         << "a_b.pdf";
        QTest::newRow("vacio") << ""
                               << "documento";
        // The cut falls on the stem: 76 letters plus the 4 characters of ".pdf" make the limit of
        // 80 checked below.
        QTest::newRow("largo conserva extension")
            << QString(200, QLatin1Char('x')) + ".pdf" << QString(76, QLatin1Char('x')) + ".pdf";
    }
    void nombreArchivo() {
        QFETCH(QString, propuesto);
        QFETCH(QString, esperado);
        const QString r = qx::nombreArchivoSeguro(propuesto);
        QCOMPARE(r, esperado);
        QVERIFY(r.size() <= 80);
        // Joined to a folder it always stays directly in that folder.
        const QDir carpeta(QStringLiteral("/srv/quexal/compartidos"));
        // A separator left in the name would move the parent folder, and this comparison would
        // fail. It works on paths alone, so the folder need not exist.
        QCOMPARE(QFileInfo(qx::rutaEnCarpeta(carpeta, propuesto)).absolutePath(),
                 carpeta.absolutePath());
    }

    void nombreArchivoPeriodo_data() {
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<QString>("leyenda");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("mes") << "informe_facturas_"
                             << "marzo 2025"
                             << "informe_facturas_marzo_2025.pdf";
        QTest::newRow("trimestre") << "documentos_"
                                   << "T4 2025"
                                   << "documentos_t4_2025.pdf";
        // The blank, the dash and the second blank each become an underscore, so three stand
        // between the dates.
        QTest::newRow("rango de fechas")
            << "informe_facturas_" << QStringLiteral("01/03/2026 \u2013 31/03/2026")
            << "informe_facturas_01_03_2026___31_03_2026.pdf";
        QTest::newRow("sin rango") << "informe_facturas_"
                                   << "Fecha personalizada"
                                   << "informe_facturas_fecha_personalizada.pdf";
        // The legend is lower-cased in the rows above, but the prefix keeps its capitals. Here
        // "../" turns into "._", and the colon and the backslash into one underscore each.
        QTest::newRow("prefijo de serie hostil") << "serie_../A:B\\_"
                                                 << "2025"
                                                 << "serie_._A_B__2025.pdf";
    }
    void nombreArchivoPeriodo() {
        QFETCH(QString, prefijo);
        QFETCH(QString, leyenda);
        QFETCH(QString, esperado);
        const QString r = qx::nombreArchivoPeriodo(prefijo, leyenda);
        QCOMPARE(r, esperado);
        // A single dot is allowed, since the extension needs it; two together are not.
        for (const QString &malo :
             {QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral(":"), QStringLiteral("..")})
            QVERIFY2(!r.contains(malo), qPrintable(r));
    }

    void trabajoSeguro() {
        // Stricter than file names: blanks are replaced as well, while the hyphen stays.
        QCOMPARE(qx::nombreTrabajoSeguro(QStringLiteral("ticket T/1;rm -rf")),
                 QStringLiteral("ticket_T_1_rm_-rf"));
        QCOMPARE(qx::nombreTrabajoSeguro(QString(100, QLatin1Char('a'))).size(), 64);
    }

    void compartirEscribeEnLaCarpeta() {
        QTemporaryDir tmp;
        // The test does not create this folder; sharing the first document has to.
        const QDir carpeta(tmp.filePath(QStringLiteral("Quexal")));
        qx::CompartirEnCarpeta compartir(carpeta);
        const QByteArray pdf("%PDF-1.4 prueba");
        const QString ruta = esperar(compartir.compartir(QStringLiteral("../ticket_T/1.pdf"), pdf));
        QCOMPARE(QFileInfo(ruta).absolutePath(), carpeta.absolutePath());
        // The leading dots go and both slashes become underscores, so the proposed parent folder
        // ends up as part of the name.
        QCOMPARE(QFileInfo(ruta).fileName(), QStringLiteral("_ticket_T_1.pdf"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf);
        // The same name again replaces the file.
        esperar(compartir.compartir(QStringLiteral("../ticket_T/1.pdf"), QByteArray("%PDF otro")));
        QCOMPARE(carpeta.entryList(QDir::Files).size(), 1);
    }

    // The system's opener: with no program set for the kind (the desktop answers none),
    // nothing is started and the caller hears false, so it can say so; with one, the path
    // is handed over.
    void abrirConElSistemaPreguntaAntes() {
#if !defined(Q_OS_LINUX)
        QSKIP("the desktop is asked through xdg-mime");
#endif
        QTemporaryDir tmp;
        const QString marca = tmp.filePath(QStringLiteral("abierto"));
        // Writes an executable shell script into the temporary folder, to take the place of a
        // system program.
        const auto guion = [&](const QString &nombre, const QString &cuerpo) {
            QFile f(tmp.filePath(nombre));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(("#!/bin/sh\n" + cuerpo + "\n").toUtf8());
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        };
        // Success with no output is how the desktop says that no program is set.
        guion(QStringLiteral("xdg-mime"), QStringLiteral("exit 0"));
        // Would leave the mark if it were ever started, so a missing mark proves nothing was
        // opened.
        guion(QStringLiteral("xdg-open"), QStringLiteral("echo \"$1\" > '%1'").arg(marca));
        const QByteArray antes = qgetenv("PATH");
        // PATH holds only the temporary folder, so the real programs cannot be found. The scripts
        // still run because they name /bin/sh in full and use only what the shell has built in.
        qputenv("PATH", tmp.path().toLocal8Bit());
        const bool abierto = qx::abrirConElSistema(tmp.path());
        const bool carpeta = qx::abrirCarpeta(tmp.path());
        // Restored before the checks: a failing QVERIFY returns at once and would leave the later
        // tests with the reduced PATH.
        qputenv("PATH", antes);
        QVERIFY(!abierto);
        QVERIFY(!carpeta);
        QVERIFY(!QFileInfo::exists(marca));
    }

    void compartirSinCarpetaFalla() {
        QTemporaryDir tmp;
        QFile bloqueo(tmp.filePath(QStringLiteral("archivo")));
        QVERIFY(bloqueo.open(QIODevice::WriteOnly));
        bloqueo.close();
        // The parent is a regular file, so the folder cannot be created whatever the user's
        // permissions are, even for root.
        qx::CompartirEnCarpeta compartir(QDir(bloqueo.fileName() + QStringLiteral("/dentro")));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            esperar(compartir.compartir(QStringLiteral("a.pdf"), QByteArray("x"))));
    }

    void listarConPredeterminada() {
        // This goes before the hayCups_ check in each CUPS test, because initTestCase also leaves
        // hayCups_ false, with no message, when it returns early.
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(hayCups_, qPrintable(errorCups_));
        qx::ImpresorasSistema impresoras;
        auto lista = esperar(impresoras.listar());
        // Sorted by name so that the comparison does not depend on the order in which the printers
        // are listed.
        std::sort(lista.begin(), lista.end(), [](auto &a, auto &b) { return a.nombre < b.nombre; });
        const std::vector<qx::ImpresoraSistema> esperada{{QStringLiteral("Cocina"), false},
                                                         {QStringLiteral("Tiquets"), true}};
        QCOMPARE(lista, esperada);
    }

    void pdfLlegaIntacto() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(hayCups_, qPrintable(errorCups_));
        qx::ImpresorasSistema impresoras;
        // A small real PDF (two pages of different sizes), written through pintarEn.
        struct Dos final : qx::Imprimible {
            int paginas() const override { return 2; }
            QSizeF tamanoPagina(int i) const override {
                return i == 0 ? QSizeF(200, 300) : QSizeF(100, 50);
            }
            void pintarPagina(QPainter &p, int i) const override {
                p.drawText(QPointF(10, 20), QStringLiteral("pagina %1").arg(i + 1));
            }
        };
        QByteArray pdf;
        {
            // The inner block destroys the writer first and then the buffer it writes to, so pdf
            // is complete and no longer in use when it is read below.
            QBuffer b(&pdf);
            b.open(QIODevice::WriteOnly);
            QPdfWriter w(&b);
            QVERIFY(qx::pintarEn(w, Dos{}));
        }
        QVERIFY(pdf.startsWith("%PDF"));
        // Sent to the queue that is not the default, so a job that fell back to the default
        // printer would show up in tiquets_.
        QVERIFY(esperar(impresoras.imprimir(QStringLiteral("Cocina"), QStringLiteral("prueba"),
                                            {pdf, {}, {}})));
        QCOMPARE(cocina_.esperarTrabajo(), pdf);
        QVERIFY(tiquets_.nadaMas(300));
    }

    void crudoExacto() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(hayCups_, qPrintable(errorCups_));
        qx::ImpresorasSistema impresoras;
        // The zero bytes in third and sixth place would cut the data short if it were handled as a
        // C string, and the 0a 0d pair would show up any conversion of line ends.
        const QByteArray bytes = QByteArray::fromHex("1b70001efa000a0d1b40");
        QVERIFY(esperar(
            impresoras.enviarCrudo(QStringLiteral("Tiquets"), QStringLiteral("crudo"), bytes)));
        QCOMPARE(tiquets_.esperarTrabajo(), bytes);
    }

    // The first rows are empty or nearly match a real queue, so names have to match exactly,
    // including case and blanks. The others would run a command or pass an option if the name
    // reached a command line unquoted.
    void nombresQueNoLleganANadie_data() {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("vacio") << "";
        QTest::newRow("blancos") << "   ";
        QTest::newRow("otra mayuscula") << "tiquets";
        QTest::newRow("con blanco final") << "Tiquets ";
        QTest::newRow("desconocida") << "Barra";
        QTest::newRow("orden encadenada") << "Tiquets; touch SENAL";
        QTest::newRow("sustitucion") << "$(touch SENAL)";
        QTest::newRow("comillas invertidas") << "`touch SENAL`";
        QTest::newRow("opcion") << "-h";
    }
    void nombresQueNoLleganANadie() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(hayCups_, qPrintable(errorCups_));
        QFETCH(QString, nombre);
        QTemporaryDir tmp;
        const QString senal = tmp.filePath(QStringLiteral("SENAL"));
        // Puts a full path in place of the word, so a command that did run would create the file
        // exactly where the last check looks. Rows without the word are unchanged.
        nombre.replace(QStringLiteral("SENAL"), senal);
        qx::ImpresorasSistema impresoras;
        // Both ways of printing must answer false, and the receivers are then checked too, since a
        // refusal alone does not prove that nothing was sent.
        QVERIFY(!esperar(impresoras.enviarCrudo(nombre, QStringLiteral("x"), QByteArray("abc"))));
        QVERIFY(!esperar(
            impresoras.imprimir(nombre, QStringLiteral("x"), {QByteArray("%PDF-1.4"), {}, {}})));
        QVERIFY(tiquets_.nadaMas(300));
        QVERIFY(cocina_.nadaMas(0));
        QVERIFY(!QFileInfo::exists(senal));
    }
};

// The full GUI application is needed here because pdfLlegaIntacto draws text with QPainter, which
// uses fonts.
QTEST_MAIN(TestImpresoras)
#include "test_impresoras.moc"
