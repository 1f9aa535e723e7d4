// The data importer through the real composition, reached from the options hub: the
// welcome step writes the seven templates into the downloads folder; an import step reads
// a workbook chosen in the open dialog, shows its rows and the rows left out, and asks
// twice; unreadable and empty files are told; skipping every step ends in the summary;
// the import action's result reaches the step and the summary; leaving asks first.

#include "core/platform/clock.h"
#include "core/platform/impresoras.h"
#include "core/platform/libro_xlsx.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "features/home/entorno_home.h"
#include "features/importador/importador_screen.h"
#include "features/importador/piezas_importador.h"
#include "features/opciones/opciones_screen.h"
#include "shared/importacion/plantillas_importacion.h"
#include "shared/procesos/proceso_importacion.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/libro_crudo.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

using namespace qx;

namespace {

QDialog *dialogoImportador(const QString &nombre) {
    QDialog *d = nullptr;
    return QTest::qWaitFor([&] { return (d = qxtest::dialogoAbierto(nombre)) != nullptr; }, 30000)
               ? d
               : nullptr;
}

QPushButton *botonImportador(QWidget *raiz, const char *nombre) {
    return raiz->findChild<QPushButton *>(QString::fromLatin1(nombre));
}

// The headers of a template in the first row, as the program writes them.
void cabecerasImportador(LibroXlsx &libro, TipoImportacion tipo) {
    const PlantillaDef &def = definicionesPlantillas()[size_t(tipo)];
    for (int c = 0; c < int(def.columnas.size()); ++c)
        libro.texto(0, c, def.columnas[size_t(c)].cabecera);
}

// A clients workbook as a user fills the template: three fixed rows, then `filas`.
QByteArray libroClientes(const std::vector<QStringList> &filas) {
    LibroXlsx libro;
    libro.hoja(QStringLiteral("Clientes"));
    cabecerasImportador(libro, TipoImportacion::clientes);
    libro.texto(2, 0, QStringLiteral("Comercial Ejemplo S.L."));
    for (int r = 0; r < int(filas.size()); ++r)
        for (int c = 0; c < filas[size_t(r)].size(); ++c)
            libro.texto(3 + r, c, filas[size_t(r)][c]);
    return libro.cerrar();
}

// An invoices workbook: number, date, due date, payment date, client, tax number, total,
// VAT rate, payment method, concept.
QByteArray libroFacturasImportador(const std::vector<QStringList> &filas) {
    LibroXlsx libro;
    libro.hoja(QStringLiteral("Facturas"));
    cabecerasImportador(libro, TipoImportacion::facturas);
    for (int r = 0; r < int(filas.size()); ++r)
        for (int c = 0; c < filas[size_t(r)].size(); ++c)
            libro.texto(3 + r, c, filas[size_t(r)][c]);
    return libro.cerrar();
}

// A delivery notes workbook: number, date, due date, client, discount, base, total, VAT
// rate, payment method, concept.
QByteArray libroAlbaranesImportador(const std::vector<QStringList> &filas) {
    LibroXlsx libro;
    libro.hoja(QStringLiteral("Albaranes"));
    cabecerasImportador(libro, TipoImportacion::albaranes);
    for (int r = 0; r < int(filas.size()); ++r)
        for (int c = 0; c < filas[size_t(r)].size(); ++c)
            libro.texto(3 + r, c, filas[size_t(r)][c]);
    return libro.cerrar();
}

// 40 merged ranges of a million cells each over a sheet that reaches them, in a few
// hundred bytes.
QByteArray libroCombinadasImportador() {
    QByteArray hoja = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>NOMBRE</t></is>"
                      "</c></row><row r=\"1000\"><c r=\"ALL1000\"><v>1</v></c></row></sheetData>"
                      "<mergeCells>";
    for (int i = 0; i < 40; ++i) hoja += "<mergeCell ref=\"A1:ALL1000\"/>";
    return qxtest::libroCrudo(hoja + "</mergeCells>");
}

QString escribirImportador(const QString &nombre, const QByteArray &bytes) {
    const QString ruta = QDir(qxtest::carpetaTemporal()).filePath(nombre);
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return ruta;
}

}  // namespace

class PruebaImportador : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;

    AppRouter &router() { return e_->app->router(); }
    QWidget *ventana() { return &e_->app->ventana(); }
    ImportadorScreen *abrirImportador() {
        e_->sesion().opcionesDesbloqueadas = true;
        router().go(QString(qx::rutas::kOpciones));
        router().push(QString(qx::rutas::kOpcionesImportador));
        return qobject_cast<ImportadorScreen *>(router().paginaActual());
    }
    QString cabecera(ImportadorScreen *s) {
        return s->findChild<QLabel *>(QStringLiteral("cabeceraDerecha"))->text();
    }
    PasoImportacionWidget *paso(ImportadorScreen *s) {
        return qobject_cast<PasoImportacionWidget *>(s->vistaPaso());
    }
    // Picks `ruta` in the open dialog of the step's file button.
    void elegirEnDialogo(ImportadorScreen *s, const QString &ruta) {
        QTest::mouseClick(botonImportador(s->vistaPaso(), "botonArchivo"), Qt::LeftButton);
        auto *d = qobject_cast<QFileDialog *>(
            dialogoImportador(QString::fromLatin1(kNombreDialogoAbrir)));
        QVERIFY(d);
        d->selectFile(ruta);
        QMetaObject::invokeMethod(d, "accept");
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        e_->abrirComoAdministrador(1100, 800);
    }
    void cleanup() { e_.reset(); }

    // The welcome step writes the seven templates into Plantillas_Quexal under the
    // downloads folder and lists them; a second time replaces them.
    void descargaDePlantillas() {
        ImportadorScreen *s = abrirImportador();
        QVERIFY(s);
        QCOMPARE(s->paso(), 0);
        QCOMPARE(cabecera(s), QStringLiteral("Importador de datos"));
        const QString carpeta =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                .filePath(QStringLiteral("Plantillas_Quexal"));
        QDir(carpeta).removeRecursively();
        for (int vez = 0; vez < 2; ++vez) {
            QTest::mouseClick(botonImportador(s, "descargarPlantillas"), Qt::LeftButton);
            QDialog *d = dialogoImportador(QStringLiteral("dialogoPlantillas"));
            QVERIFY(d);
            QStringList textos;
            for (auto *l : d->findChildren<QLabel *>()) textos << l->text();
            QVERIFY(textos.contains(QStringLiteral("Se han generado 7 archivos en:")));
            QVERIFY(textos.contains(QStringLiteral("7_plantilla_cierres.xlsx")));
            QCOMPARE(QDir(carpeta).entryList(QDir::Files).size(), 7);
            d->reject();
        }
        // «Abrir carpeta» on a machine with nothing to open folders with says so, and
        // where the templates are.
        QTest::mouseClick(botonImportador(s, "descargarPlantillas"), Qt::LeftButton);
        QDialog *d = dialogoImportador(QStringLiteral("dialogoPlantillas"));
        QVERIFY(d);
        QStringList pedidas;
        const qx::AbridorCarpetas antes = qx::instalarAbridorCarpetas([&](const QString &c) {
            pedidas << c;
            return false;
        });
        QTest::mouseClick(botonImportador(d, "abrirCarpeta"), Qt::LeftButton);
        QTRY_COMPARE(qxtest::textoAviso(s->window()),
                     QStringLiteral("No hay ningún programa para abrir carpetas en este equipo. "
                                    "Está en ") +
                         QDir::toNativeSeparators(carpeta));
        QCOMPARE(pedidas, QStringList{carpeta});
        qx::instalarAbridorCarpetas(antes);
    }

    // A workbook with a good row and a bad one: the good row is previewed, the bad one
    // is named with its reason; the two checks, from which the user may go back
    // without importing; the step is skipped.
    void pasoConArchivo() {
        ImportadorScreen *s = abrirImportador();
        QTest::mouseClick(botonImportador(s, "comenzarImportacion"), Qt::LeftButton);
        QCOMPARE(s->paso(), 1);
        QCOMPARE(cabecera(s), QStringLiteral("Paso 1 de 7"));
        // The columns expected, by their headers as the template writes them.
        QStringList chips;
        for (auto *l : s->vistaPaso()->findChildren<QLabel *>(QStringLiteral("chipColumna")))
            chips << l->text();
        QCOMPARE(chips.size(), 12);
        QCOMPARE(chips.at(1), QStringLiteral("NOMBRE COMERCIAL"));
        QCOMPARE(chips.at(10), QStringLiteral("ES PROVEEDOR"));
        std::vector<QStringList> filas{{QStringLiteral("Cliente 0"), "", "b-1234567 4"}};
        for (int i = 1; i < 6; ++i) filas.push_back({QStringLiteral("Cliente %1").arg(i)});
        elegirEnDialogo(s,
                        escribirImportador(QStringLiteral("clientes.xlsx"), libroClientes(filas)));
        QTRY_COMPARE(paso(s)->subEstado(), SubEstado::primeraRevision);
        auto *tabla = s->vistaPaso()->findChild<QTableWidget *>();
        QCOMPARE(tabla->rowCount(), 5);
        QCOMPARE(tabla->item(0, 1)->text(), QStringLiteral("B12345674"));
        QStringList textos;
        for (auto *l : s->vistaPaso()->findChildren<QLabel *>()) textos << l->text();
        QVERIFY(textos.contains(QStringLiteral("… y 1 registro más")));
        QVERIFY(textos.contains(QStringLiteral("6 registros  ·  0 proveedores")));

        QTest::mouseClick(botonImportador(s->vistaPaso(), "datosBien"), Qt::LeftButton);
        QCOMPARE(paso(s)->subEstado(), SubEstado::segundaRevision);
        QVERIFY(botonImportador(s->vistaPaso(), "confirmarImportar")->isEnabled());
        QTest::mouseClick(botonImportador(s->vistaPaso(), "revisarDatos"), Qt::LeftButton);
        QCOMPARE(paso(s)->subEstado(), SubEstado::primeraRevision);
        QTest::mouseClick(botonImportador(s->vistaPaso(), "otroArchivo"), Qt::LeftButton);
        QCOMPARE(botonImportador(s->vistaPaso(), "botonArchivo")->text(),
                 QStringLiteral("clientes.xlsx"));

        // A file with a bad invoice row, on the invoices step.
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(botonImportador(s->vistaPaso(), "omitirPaso"), Qt::LeftButton);
        QCOMPARE(s->paso(), 5);
        QVERIFY(qxtest::esperar(paso(s)->leerArchivo(
            QStringLiteral("facturas.xlsx"),
            libroFacturasImportador(
                {{"F2024/0001", "15/03/2024", "", "", "Bar Luis", "", "1.506,50", "", "", "Obra"},
                 {"F2024/0002", "31/02/2024", "", "", "Bar Luis", "", "10", "", "", "Obra"}}))));
        // Amounts and dates in the Spanish forms.
        QStringList leidos;
        for (auto *l : s->vistaPaso()->findChildren<QLabel *>()) leidos << l->text();
        QVERIFY(leidos.contains(QStringLiteral("Total: 1.506,50 €")));
        auto *previa = s->vistaPaso()->findChild<QTableWidget *>();
        QCOMPARE(previa->item(0, 1)->text(), QStringLiteral("15/03/2024"));
        QCOMPARE(previa->item(0, 3)->text(), QStringLiteral("1.506,50 €"));
        auto *errores = s->vistaPaso()->findChild<QWidget *>(QStringLiteral("panelErrores"));
        QVERIFY(errores);
        QStringList lineas;
        for (auto *l : errores->findChildren<QLabel *>()) lineas << l->text();
        QVERIFY(lineas.contains(
            QStringLiteral("Fila 5 · FECHA FACTURA: «31/02/2024» es una fecha imposible")));
        QCOMPARE(paso(s)->resultado()->facturas.size(), size_t(1));
    }

    // An old .xls or a damaged file is told and the step keeps waiting; a template with
    // only its three rows has no data.
    void archivosSinDatos() {
        ImportadorScreen *s = abrirImportador();
        s->avanzar();
        const QByteArray xls =
            QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x');
        QVERIFY(!qxtest::esperar(paso(s)->leerArchivo(QStringLiteral("viejo.xls"), xls)));
        QCOMPARE(paso(s)->subEstado(), SubEstado::esperando);
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains(
            QStringLiteral("No se pudo leer el archivo (solo .xlsx)")));
        QVERIFY(!qxtest::esperar(
            paso(s)->leerArchivo(QStringLiteral("vacio.xlsx"), libroClientes({}))));
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains(
            QStringLiteral("El archivo no tiene datos válidos.")));
        QCOMPARE(paso(s)->subEstado(), SubEstado::esperando);
    }

    // A workbook past the reader's bounds is read off the window's thread and refused with
    // the reader's message; the step keeps waiting, with its file button back. A reading
    // cancelled leaves the step waiting and says nothing.
    void libroFueraDeLimitesYCancelado() {
        ImportadorScreen *s = abrirImportador();
        s->avanzar();
        QVERIFY(!qxtest::esperar(
            paso(s)->leerArchivo(QStringLiteral("combinadas.xlsx"), libroCombinadasImportador())));
        QCOMPARE(paso(s)->subEstado(), SubEstado::esperando);
        QTRY_VERIFY(qxtest::textosAvisos(ventana()).contains(QStringLiteral(
            "No se puede importar el archivo: tiene más celdas combinadas de las que se pueden "
            "leer (20.000 rangos o 1.000.000 celdas como máximo).")));
        QVERIFY(botonImportador(s->vistaPaso(), "botonArchivo")->isEnabled());
        QVERIFY(!paso(s)->leyendo());

        std::vector<QStringList> muchas(3000, QStringList{QStringLiteral("Ana")});
        auto lectura = paso(s)->leerArchivo(QStringLiteral("c.xlsx"), libroClientes(muchas));
        QVERIFY(paso(s)->leyendo());
        QVERIFY(!botonImportador(s->vistaPaso(), "botonArchivo")->isEnabled());
        QVERIFY(botonImportador(s->vistaPaso(), "cancelarLectura")->isVisible());
        QTest::mouseClick(botonImportador(s->vistaPaso(), "cancelarLectura"), Qt::LeftButton);
        QVERIFY(!qxtest::esperar(std::move(lectura)));
        QCOMPARE(paso(s)->subEstado(), SubEstado::esperando);
        QVERIFY(!paso(s)->resultado());
        QVERIFY(!botonImportador(s->vistaPaso(), "cancelarLectura")->isVisible());
    }

    // Delivery notes through the program's own import: some already stored, the others new
    // (one with its due date), one refused by the reader. Both checks count them as the
    // import then writes them, and the result says the same.
    void albaranesContadosComoSeGuardan_data() {
        QTest::addColumn<int>("guardados");
        QTest::addColumn<QString>("primera");
        QTest::newRow("uno ya guardado")
            << 1 << QStringLiteral("2 registros a importar  ·  1 registro ya en Quexal");
        QTest::newRow("todos ya guardados")
            << 3 << QStringLiteral("0 registros a importar  ·  3 registros ya en Quexal");
    }
    void albaranesContadosComoSeGuardan() {
        QFETCH(int, guardados);
        QFETCH(QString, primera);
        const std::string empresa = e_->empresa.empresaId;
        for (int i = 1; i <= guardados; ++i) {
            const std::string numero = "A2024/000" + std::to_string(i);
            e_->backend->insertar(
                "documentos",
                Json{{"id", ProcesoImportacion::idImportado(empresa, "albaran", numero)},
                     {"empresa_id", empresa},
                     {"tipo", "albaran"},
                     {"numero", numero},
                     {"serie", "A"},
                     {"numero_correlativo", i}},
                false);
        }
        const QString ruta = escribirImportador(
            QStringLiteral("albaranes.xlsx"),
            libroAlbaranesImportador(
                {{"A2024/0001", "15/03/2024", "", "Bar Luis", "", "100", "121", "21", "", "Obra"},
                 {"A2024/0002", "16/03/2024", "30/04/2024", "Bar Luis", "", "100", "121", "21", "",
                  "Obra"},
                 {"A2024/0003", "17/03/2024", "", "Ana", "", "50", "60,50", "21", "", "Obra"},
                 {"A2024/0004", "31/02/2024", "", "Ana", "", "50", "60,50", "21", "", "Obra"}}));
        ImportadorScreen *s = abrirImportador();
        s->avanzar();
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(botonImportador(s->vistaPaso(), "omitirPaso"), Qt::LeftButton);
        QCOMPARE(s->paso(), 3);
        elegirEnDialogo(s, ruta);
        QTRY_COMPARE(paso(s)->subEstado(), SubEstado::primeraRevision);
        auto valor = [&](const char *nombre) {
            auto *l = s->vistaPaso()->findChild<QLabel *>(QString::fromLatin1(nombre));
            return l ? l->text() : QString();
        };
        QTRY_COMPARE(valor("recuentoPrimera"), primera);
        QCOMPARE(*paso(s)->recuento(), (RecuentoImportacion{3 - guardados, guardados, 1}));
        if (guardados != 1) return;
        QTest::mouseClick(botonImportador(s->vistaPaso(), "datosBien"), Qt::LeftButton);
        QTRY_COMPARE(valor("recuentoNuevas"), QStringLiteral("2 registros"));
        QCOMPARE(valor("recuentoExistentes"), QStringLiteral("1 registro"));
        QCOMPARE(valor("recuentoRechazadas"), QStringLiteral("1 (no se importarán)"));
        QTest::mouseClick(botonImportador(s->vistaPaso(), "confirmarImportar"), Qt::LeftButton);
        QTRY_VERIFY(paso(s)->subEstado() == SubEstado::completado);
        QCOMPARE(s->vistaPaso()->findChild<QLabel *>(QStringLiteral("textoResultado"))->text(),
                 QStringLiteral("⚠ 2 importados, 1 error\nContadores: A → nº 3\n"
                                "Error: Fila 7 · FECHA TICKET: «31/02/2024» es una fecha "
                                "imposible\n1 ya estaba en Quexal"));
        const Json docs = e_->backend->seleccionar(
            Query("documentos").eq("empresa_id", empresa).eq("tipo", "albaran").orderBy("numero"));
        QCOMPARE(docs.size(), size_t(3));
        QCOMPARE(docs.at(1).at("numero").get<std::string>(), std::string("A2024/0002"));
        QCOMPARE(docs.at(1).at("fecha_vencimiento").get<std::string>(),
                 fechaIsoUtc(QDateTime(QDate(2024, 4, 30), QTime(0, 0))));
        QVERIFY(docs.at(2).at("fecha_vencimiento").is_null());
    }

    // Skipping all seven steps leads to the summary with seven "Omitido" rows and the
    // completed headline; "Ir al inicio" goes home. The progress bar stays one widget
    // whose drawing moves on to each step.
    void omitirTodo() {
        ImportadorScreen *s = abrirImportador();
        s->avanzar();
        auto *barra = s->findChild<BarraProgresoImportador *>();
        QVERIFY(barra);
        for (int i = 1; i <= 7; ++i) {
            QCOMPARE(cabecera(s), QStringLiteral("Paso %1 de 7").arg(i));
            QCOMPARE(s->findChild<BarraProgresoImportador *>(), barra);
            QCOMPARE(barra->paso(), i);
            QTRY_COMPARE(barra->posicion(), double(i));
            QTest::mouseClick(botonImportador(s->vistaPaso(), "omitirPaso"), Qt::LeftButton);
        }
        QCOMPARE(s->paso(), 8);
        QCOMPARE(cabecera(s), QString());
        QCOMPARE(s->resultados().size(), 7);
        QCOMPARE(s->vistaPaso()->findChildren<QWidget *>(QStringLiteral("filaResumen")).size(), 7);
        QCOMPARE(s->vistaPaso()->findChild<QLabel *>(QStringLiteral("titularResumen"))->text(),
                 QStringLiteral("¡Importación completada!"));
        QTest::mouseClick(botonImportador(s->vistaPaso(), "irInicio"), Qt::LeftButton);
        QCOMPARE(router().ubicacion(), QString(qx::rutas::kInicio));
    }

    // The import action's text: one with errors shows "Importación con errores" and turns
    // the summary amber; a failure of the whole action is "Error inesperado: ".
    void resultadoDeLaImportacion_data() {
        QTest::addColumn<bool>("falla");
        QTest::newRow("con errores") << false;
        QTest::newRow("falla") << true;
    }
    void resultadoDeLaImportacion() {
        QFETCH(bool, falla);
        AccionesImportador acciones;
        int llamadas = 0;
        acciones.importar = [&](ResultadoParseado r, std::string empresa,
                                AvanceImportacion) -> QCoro::Task<QString> {
            ++llamadas;
            if (falla) throw std::runtime_error("sin conexión");
            co_return QStringLiteral("⚠ %1 de %2 importados (%3)")
                .arg(r.numFilas() - 1)
                .arg(r.numFilas())
                .arg(QString::fromStdString(empresa).left(4));
        };
        ImportadorScreen s(e_->contexto(), acciones);
        s.avanzar();
        QVERIFY(qxtest::esperar(paso(&s)->leerArchivo(
            QStringLiteral("c.xlsx"), libroClientes({{"Ana", "", "B12345674"}, {"Luis"}}))));
        paso(&s)->irA(SubEstado::segundaRevision);
        QTest::mouseClick(botonImportador(s.vistaPaso(), "confirmarImportar"), Qt::LeftButton);
        QTRY_VERIFY(paso(&s)->subEstado() == SubEstado::completado ||
                    paso(&s)->subEstado() == SubEstado::error);
        QCOMPARE(llamadas, 1);
        const QString esperado =
            falla ? QStringLiteral("Error inesperado: sin conexión")
                  : QStringLiteral("⚠ 1 de 2 importados (%1)")
                        .arg(QString::fromStdString(e_->empresa.empresaId).left(4));
        QCOMPARE(s.vistaPaso()->findChild<QLabel *>(QStringLiteral("textoResultado"))->text(),
                 esperado);
        QTest::mouseClick(botonImportador(s.vistaPaso(), "siguientePaso"), Qt::LeftButton);
        QCOMPARE(s.resultados().value(QStringLiteral("clientes")), esperado);
        for (int i = 2; i <= 7; ++i)
            s.avanzar(QStringLiteral("x%1").arg(i), QStringLiteral("Omitido"));
        QCOMPARE(s.vistaPaso()->findChild<QLabel *>(QStringLiteral("titularResumen"))->text(),
                 QStringLiteral("Proceso de importación finalizado"));
    }

    // Leaving while an import runs does not stop it: the action gets to its end with the
    // rows it was given.
    void salirDuranteLaImportacion() {
        CorteEspera fin;
        int importadas = -1;
        AccionesImportador acciones;
        acciones.importar = [&fin, &importadas](ResultadoParseado r, std::string,
                                                AvanceImportacion) -> QCoro::Task<QString> {
            co_await qCoro(&fin, &CorteEspera::cortada);
            importadas = r.numFilas();
            co_return QStringLiteral("✓ hecho");
        };
        auto *s = new ImportadorScreen(e_->contexto(), acciones);
        s->avanzar();
        QVERIFY(qxtest::esperar(paso(s)->leerArchivo(QStringLiteral("c.xlsx"),
                                                     libroClientes({{"Ana"}, {"Luis"}, {"Eva"}}))));
        paso(s)->irA(SubEstado::segundaRevision);
        QTest::mouseClick(botonImportador(s->vistaPaso(), "confirmarImportar"), Qt::LeftButton);
        QCOMPARE(paso(s)->subEstado(), SubEstado::importando);
        delete s;  // the user left
        fin.cortar();
        QTRY_COMPARE(importadas, 3);
    }

    // The program's own import: a client and two invoices go in through the wizard, the
    // invoice of that client keeps the link, the counter follows the highest number and
    // the summary lists each step; the same invoices a second time write nothing.
    void importacionReal() {
        const QString clientes = escribirImportador(
            QStringLiteral("clientes.xlsx"), libroClientes({{"Ana García", "", "B12345674"}}));
        const QString facturas = escribirImportador(
            QStringLiteral("facturas.xlsx"),
            libroFacturasImportador({{"F2024/0001", "15/03/2024", "", "20/03/2024", "Ana García",
                                      "B12345674", "121,00", "21", "", "Servicio"},
                                     {"F2024/0007", "18/03/2024", "", "", "Bar Luis", "", "60,50",
                                      "21", "", "Servicio"}}));
        // Both checks, then the result text once the import ends.
        auto confirmar = [&](ImportadorScreen *s) -> QString {
            QTest::mouseClick(botonImportador(s->vistaPaso(), "datosBien"), Qt::LeftButton);
            QTest::mouseClick(botonImportador(s->vistaPaso(), "confirmarImportar"), Qt::LeftButton);
            for (int i = 0; i < 500 && paso(s)->subEstado() != SubEstado::completado; ++i)
                QTest::qWait(10);
            auto *texto = s->vistaPaso()->findChild<QLabel *>(QStringLiteral("textoResultado"));
            return texto ? texto->text() : QStringLiteral("(sin resultado)");
        };
        const QString primera = QStringLiteral("✓ 2 facturas importadas · 181,50 €\n"
                                               "Contadores: F → nº 7");
        const QString segunda = QStringLiteral("✓ 0 facturas importadas · 0,00 €\n"
                                               "2 ya estaban en Quexal");
        for (int vez = 0; vez < 2; ++vez) {
            ImportadorScreen *s = abrirImportador();
            QTest::mouseClick(botonImportador(s, "comenzarImportacion"), Qt::LeftButton);
            elegirEnDialogo(s, clientes);
            QTRY_COMPARE(paso(s)->subEstado(), SubEstado::primeraRevision);
            QCOMPARE(confirmar(s), vez == 0 ? QStringLiteral("✓ 1 cliente importado")
                                            : QStringLiteral("✓ 0 clientes importados\n"
                                                             "1 ya estaba en Quexal"));
            QTest::mouseClick(botonImportador(s->vistaPaso(), "siguientePaso"), Qt::LeftButton);
            for (int i = 2; i <= 4; ++i)
                QTest::mouseClick(botonImportador(s->vistaPaso(), "omitirPaso"), Qt::LeftButton);
            QCOMPARE(s->paso(), 5);
            elegirEnDialogo(s, facturas);
            QTRY_COMPARE(paso(s)->subEstado(), SubEstado::primeraRevision);
            QCOMPARE(confirmar(s), vez == 0 ? primera : segunda);
            QTest::mouseClick(botonImportador(s->vistaPaso(), "siguientePaso"), Qt::LeftButton);
            for (int i = 6; i <= 7; ++i)
                QTest::mouseClick(botonImportador(s->vistaPaso(), "omitirPaso"), Qt::LeftButton);
            QCOMPARE(s->paso(), 8);
            QCOMPARE(s->resultados().value(QStringLiteral("facturas")),
                     vez == 0 ? primera : segunda);
            QCOMPARE(s->vistaPaso()->findChild<QLabel *>(QStringLiteral("titularResumen"))->text(),
                     QStringLiteral("¡Importación completada!"));
            const std::string empresa = e_->empresa.empresaId;
            const Json docs = e_->backend->seleccionar(
                Query("documentos").eq("empresa_id", empresa).orderBy("numero"));
            QCOMPARE(docs.size(), size_t(2));
            QCOMPARE(docs.at(0).at("cliente_id").get<std::string>(),
                     *idClienteImportado(empresa, QStringLiteral("B12345674")));
            QVERIFY(docs.at(1).at("cliente_id").is_null());
            QCOMPARE(e_->backend->seleccionar(Query("clientes").eq("empresa_id", empresa)).size(),
                     size_t(1));
            QCOMPARE(
                e_->backend
                    ->seleccionar(
                        Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", "F"))
                    .at(0)
                    .at("ultimo")
                    .get<int>(),
                7);
        }
    }

    // "Sincronizar contadores" on the welcome step: nothing stored says so; with stored
    // invoices the counter rises to them and the message names it.
    void sincronizarContadores() {
        ImportadorScreen *s = abrirImportador();
        auto *bienvenida = qobject_cast<PasoBienvenida *>(s->vistaPaso());
        QVERIFY(bienvenida);
        QTest::mouseClick(botonImportador(s, "sincronizarContadores"), Qt::LeftButton);
        QTRY_COMPARE(bienvenida->mensajeSincronizacion().value_or(QString()),
                     QStringLiteral("⚠ No se encontraron documentos importados"));
        const std::string empresa = e_->empresa.empresaId;
        e_->backend->insertar("documentos",
                              Json{{"id", nuevoUuid()},
                                   {"empresa_id", empresa},
                                   {"tipo", "factura"},
                                   {"numero", "F2024/0042"},
                                   {"serie", "F"},
                                   {"numero_correlativo", 42}},
                              false);
        QTest::mouseClick(botonImportador(s, "sincronizarContadores"), Qt::LeftButton);
        QTRY_COMPARE(bienvenida->mensajeSincronizacion().value_or(QString()),
                     QStringLiteral("✓ Contadores sincronizados: F→42"));
        QCOMPARE(e_->backend
                     ->seleccionar(
                         Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", "F"))
                     .at(0)
                     .at("ultimo")
                     .get<int>(),
                 42);
    }

    // "Cancelar" asks; "Seguir importando" stays where it was, "Salir" returns to the hub.
    void salir() {
        ImportadorScreen *s = abrirImportador();
        s->avanzar();
        s->avanzar(QStringLiteral("clientes"), QStringLiteral("Omitido"));
        QTest::mouseClick(botonImportador(s, "cancelarImportador"), Qt::LeftButton);
        QDialog *d = dialogoImportador(QStringLiteral("dialogoSalirImportador"));
        QVERIFY(d);
        QTest::mouseClick(botonImportador(d, "seguirImportando"), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(router().paginaActual(), s);
        QCOMPARE(s->paso(), 2);
        QTest::mouseClick(botonImportador(s, "cancelarImportador"), Qt::LeftButton);
        d = dialogoImportador(QStringLiteral("dialogoSalirImportador"));
        QVERIFY(d);
        QTest::mouseClick(botonImportador(d, "salirImportador"), Qt::LeftButton);
        QTRY_COMPARE(router().ubicacion(), QString(qx::rutas::kOpciones));
        QVERIFY(qobject_cast<OpcionesScreen *>(router().paginaActual()));
    }
};

QTEST_MAIN(PruebaImportador)
#include "sesion/router/rutas.h"
#include "test_importador.moc"
