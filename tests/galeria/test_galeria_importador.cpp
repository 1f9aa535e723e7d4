// The gallery of the data importer in both looks: the welcome step and its templates
// dialog, an import step waiting, its first check with rows left out, its second check,
// an import running, its result and the summary.

#include "core/platform/clock.h"
#include "core/platform/libro_xlsx.h"
#include "features/home/entorno_home.h"
#include "features/importador/importador_screen.h"
#include "shared/importacion/plantillas_importacion.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

using namespace qx;

namespace {

// Builds the workbook in memory and returns its bytes. The headings come from the invoice template
// itself, so they follow any change to it, but the ten values of each row are written by position
// and must be kept in the template's column order.
QByteArray libroGaleriaImportador() {
    LibroXlsx libro;
    libro.hoja(QStringLiteral("Facturas"));
    // The enum value serves as the index, so the definitions must stand in the order of the enum.
    const PlantillaDef &def = definicionesPlantillas()[size_t(TipoImportacion::facturas)];
    for (int c = 0; c < int(def.columnas.size()); ++c)
        libro.texto(0, c, def.columnas[size_t(c)].cabecera);
    // The rows mix good and bad input: 31/02/2024 is not a real date and "ochenta" is not a
    // number, while 1.250,50 and the negative -45,90 try the Spanish number form. Several optional
    // cells are empty.
    const char *filas[][10] = {
        {"F2024/0001", "15/03/2024", "", "20/03/2024", "Comercial Ejemplo S.L.", "B12345674",
         "121,00", "21", "transferencia", "Instalación"},
        {"F2024/0002", "18/03/2024", "", "", "Bar Ana", "B12345674", "1.250,50", "21", "",
         "Reforma"},
        {"F2024/0003", "31/02/2024", "", "", "Talleres Pérez", "", "80", "21", "", "Revisión"},
        {"F2024/0004", "02/04/2024", "", "", "Talleres Pérez", "", "ochenta", "21", "", "Piezas"},
        {"F2024/0005", "03/04/2024", "", "05/04/2024", "Frutas Luis", "", "45,90", "10", "",
         "Caja"},
        {"R2024/0001", "04/04/2024", "", "", "Frutas Luis", "", "-45,90", "10", "", "Abono"},
        {"F2024/0006", "05/04/2024", "", "", "Ana", "", "60", "21", "", "Servicio"},
        {"F2024/0007", "06/04/2024", "", "", "Luis", "", "75", "21", "", "Servicio"},
    };
    // Data starts at row index 3, so the eight invoices fill indexes 3 to 10 and the two rows
    // under the headings stay blank. Empty strings write no cell at all. The limits 8 and 10 must
    // match the array.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 10; ++c)
            if (*filas[r][c]) libro.texto(3 + r, c, QString::fromUtf8(filas[r][c]));
    return libro.cerrar();
}

}  // namespace

// One screen is taken through the whole import, so the pictures depend on each other's order: each
// step starts from the state the previous one left. The actions that would import and recount are
// replaced, which lets the test decide when the import ends.
class PruebaGaleriaImportador : public QObject {
    Q_OBJECT

    void guardar(QWidget *w, const QString &nombre) {
        QTest::qWait(350);  // past the step transition
        const QImage img = qxtest::fotoLegible(w);
        qxtest::exigirLegibles(w, img, {QStringLiteral("avisoImportar")});
        QVERIFY(qxtest::guardarEnGaleria(img, nombre));
    }

private Q_SLOTS:
    // Sends the standard folders to test locations, so the user's own files and settings are left
    // alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void pasos_data() { qxtest::filasTemas(); }
    void pasos() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        const QString sufijo = oscuro ? "_oscuro" : "_claro";
        qxtest::EntornoHome e;
        e.entrar();
        e.elegir(UserRole::admin);
        e.sesion().themeMode = oscuro;
        AccionesImportador acciones;
        // The import stays half done until the test lets it end.
        CorteEspera terminar;
        // Reports half the rows, then suspends until `terminar` emits its signal. For 6 rows it
        // would report 3 of 6 and later return "5 importadas". `terminar` is captured by reference
        // and is declared before the screen, so it outlives it.
        acciones.importar = [&terminar](ResultadoParseado r, std::string,
                                        AvanceImportacion avance) -> QCoro::Task<QString> {
            avance(r.numFilas() / 2, r.numFilas());
            co_await qCoro(&terminar, &CorteEspera::cortada);
            co_return QStringLiteral("⚠ %1 importadas, 1 error · 1,431.60 €\nContadores: F → "
                                     "nº 7 · R → nº 1\nError: la factura F2024/0007 es del "
                                     "06/04/2024, igual o posterior a la activación de VeriFactu "
                                     "(06/04/2024): las facturas desde esa fecha se emiten en "
                                     "Quexal y no se importan\n2 ya estaban en Quexal")
                .arg(r.numFilas() - 1);
        };
        // Treats two rows as already present: 6 parsed rows would give 4 new and 2 repeated. The
        // error count comes from the parsed result.
        acciones.recontar = [](ResultadoParseado r,
                               std::string) -> QCoro::Task<RecuentoImportacion> {
            co_return RecuentoImportacion{r.numFilas() - 2, 2, int(r.errores.size())};
        };
        ImportadorScreen s(e.contexto(), acciones);
        s.resize(1000, 1180);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        guardar(&s, "importador_bienvenida" + sufijo);
        QTest::mouseClick(s.findChild<QPushButton *>(QStringLiteral("descargarPlantillas")),
                          Qt::LeftButton);
        QDialog *d = nullptr;
        // The dialog may open a little after the click, so the search is repeated and its result
        // kept in `d` for the picture.
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogoPlantillas", s.window())));
        guardar(d, "importador_plantillas" + sufijo);
        d->reject();

        s.resize(1000, 760);
        // Skips five steps to reach the one that imports invoices. The step widget is fetched
        // afterwards, because the view belongs to the current step.
        for (int i = 0; i < 5; ++i)
            s.avanzar(QStringLiteral("k%1").arg(i), QStringLiteral("Omitido"));
        auto *paso = qobject_cast<PasoImportacionWidget *>(s.vistaPaso());
        guardar(&s, "importador_esperando" + sufijo);
        // Hands over the name and the bytes directly, so no file dialog opens and no file has to
        // exist on disk.
        QVERIFY(qxtest::esperar(
            paso->leerArchivo(QStringLiteral("facturas_2024.xlsx"), libroGaleriaImportador())));
        s.resize(1000, 1120);
        guardar(&s, "importador_revision1" + sufijo);
        // The preview table is as tall as its header and rows: no strip of an empty row
        // under the last one, no row cut.
        auto *tabla = s.findChild<QTableWidget *>(QStringLiteral("tablaVistaPrevia"));
        QVERIFY(tabla);
        QCOMPARE(tabla->viewport()->height(), tabla->rowViewportPosition(tabla->rowCount() - 1) +
                                                  tabla->rowHeight(tabla->rowCount() - 1));
        paso->irA(SubEstado::segundaRevision);
        // The recount runs as a coroutine; its figures must have arrived before the second check
        // is photographed.
        QTRY_VERIFY(paso->recuento().has_value());
        s.resize(1000, 860);
        guardar(&s, "importador_revision2" + sufijo);
        // Not awaited: the replaced import stays suspended, so the next picture shows it at work.
        // Waiting for it here would block, since only the `cortar` call below lets it finish.
        paso->ejecutarImportacion();
        guardar(&s, "importador_importando" + sufijo);
        terminar.cortar();
        QTRY_COMPARE(paso->subEstado(), SubEstado::completado);
        guardar(&s, "importador_resultado" + sufijo);
        // The last three steps are closed with outcomes written by hand, one with a warning, one
        // successful and one skipped, so the summary shows each kind.
        s.avanzar(QStringLiteral("facturas"),
                  QStringLiteral("⚠ 5 importadas, 1 error · 1,431.60 €\nContadores: F → nº 7"));
        s.avanzar(QStringLiteral("tickets_tpv"), QStringLiteral("✓ 120 tickets importados"));
        s.avanzar(QStringLiteral("cierres"), QStringLiteral("Omitido"));
        s.resize(1000, 900);
        guardar(&s, "importador_resumen" + sufijo);
    }
};

QTEST_MAIN(PruebaGaleriaImportador)
#include "support/textos_que_caben.h"
#include "test_galeria_importador.moc"
