// Workbooks written by another program, read and imported as a shop would: openpyxl (run
// by this test through Python; text as inline strings, no shared strings part, formulas
// without their results), some parts touched up as Excel writes them (shared strings in
// rich text runs, shared formulas with their results, a merged cell). Each of the seven
// kinds goes in with its stored rows checked field by field and its texts; columns are
// found by their headers; faults are row errors that name row and column; repeated rows
// are told; times the clocks skip or repeat are the times shown; leading zeros stay; a
// workbook without a required column is refused before anything is written.

#include "core/util/fechas.h"
#include "shared/importacion/lector_xlsx.h"
#include "shared/importacion/lectores_importacion.h"
#include "shared/procesos/proceso_importacion.h"
#include "shared/repositories/banco.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace qx;
using qxtest::esperar;

namespace {

// Debian's interpreter, where python3-openpyxl installs.
QString pythonLibros() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

QStringList textosDeErrores(const ResultadoParseado &r) {
    QStringList t;
    for (const ErrorFila &e : r.errores) t << e.texto();
    return t;
}

const QString kSinValor = QStringLiteral(
    "la fórmula no tiene valor guardado (abre el libro en tu hoja de cálculo y vuelve a "
    "guardarlo)");

}  // namespace

class PruebaImportacionLibros : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    qxtest::Banco b_;

    ResultadoParseado leer(const QString &archivo, TipoImportacion tipo) {
        QFile f(dir_.filePath(archivo));
        if (!f.open(QIODevice::ReadOnly)) qFatal("falta %s", qPrintable(archivo));
        return leerPlantilla(tipo, leerPrimeraHoja(f.readAll()), b_.empresa,
                             QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
    }
    QString importar(ResultadoParseado r) {
        Repositorios repos(b_.backend);
        return esperar(ProcesoImportacion(repos, b_.empresa).importar(std::move(r)));
    }
    // The company's row of `tabla` whose `columna` is `valor`; they must be one.
    Json unaFila(const std::string &tabla, const std::string &columna, const Json &valor) {
        const Json f =
            b_.backend.seleccionar(Query(tabla).eq("empresa_id", b_.empresa).eq(columna, valor));
        if (f.size() != 1) qFatal("%s: %zu filas", tabla.c_str(), size_t(f.size()));
        return f.at(0);
    }
    static std::string txt(const Json &fila, const char *col) {
        return fila.at(col).get<std::string>();
    }
    static double num(const Json &fila, const char *col) { return fila.at(col).get<double>(); }

private Q_SLOTS:
    // One run of the other program writes every workbook.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QProcess py;
        py.start(pythonLibros(),
                 {QStringLiteral(QUEXAL_SOURCE_DIR "/tests/shared/procesos/libros_openpyxl.py"),
                  dir_.path()});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    }

    // Clients: a name kept in Excel's shared strings with rich runs and a phonetic guide,
    // a postcode typed as text and one held as a number shown with five digits, two
    // clients of the same name without tax number, a row repeated, a tax number given to
    // another client, a row without a name.
    void clientes() {
        const ResultadoParseado r =
            leer(QStringLiteral("clientes.xlsx"), TipoImportacion::clientes);
        QCOMPARE(textosDeErrores(r),
                 QStringList({"Fila 7 · NIF/CIF: repetida en el archivo (fila 4)",
                              "Fila 8 · NIF/CIF: NIF repetido en el archivo (fila 4)",
                              "Fila 9 · NOMBRE / RAZÓN SOCIAL: está vacía y es obligatoria"}));
        QCOMPARE(r.resumen, QStringLiteral("3 registros  ·  1 proveedor"));
        // The rows the reader left out count as errors, as the second check counts them.
        const QString rechazo =
            QStringLiteral("Error: Fila 7 · NIF/CIF: repetida en el archivo (fila 4)");
        QCOMPARE(importar(r), QStringLiteral("⚠ 3 importados, 3 errores\n") + rechazo);
        const Json t = unaFila("clientes", "nif", "B76543214");
        QCOMPARE(txt(t, "id"), *idClienteImportado(b_.empresa, QStringLiteral("B76543214")));
        QCOMPARE(txt(t, "nombre"), std::string("Talleres Pérez S.L."));
        QCOMPARE(txt(t, "nombre_comercial"), std::string("Talleres Pérez"));
        QCOMPARE(txt(t, "email"), std::string("taller@perez.es"));
        QCOMPARE(txt(t, "telefono1"), std::string("976123456"));
        QCOMPARE(txt(t, "direccion"), std::string("Av. Madrid 3"));
        QCOMPARE(txt(t, "cp"), std::string("08001"));
        QCOMPARE(txt(t, "poblacion"), std::string("Barcelona"));
        QCOMPARE(txt(t, "notas"), std::string("Paga a 30 días"));
        QCOMPARE(t.at("es_proveedor").get<bool>(), true);
        const Json ana1 = unaFila("clientes", "telefono1", "600111222");
        const Json ana2 = unaFila("clientes", "telefono1", "600333444");
        QCOMPARE(txt(ana1, "nombre"), std::string("Ana García"));
        QCOMPARE(txt(ana2, "nombre"), std::string("Ana García"));
        QCOMPARE(txt(ana1, "cp"), std::string("08001"));
        QVERIFY(ana2.at("cp").is_null() && ana1.at("nif").is_null());
        QVERIFY(txt(ana1, "id") != txt(ana2, "id"));
        // The same file again: nothing twice.
        QCOMPARE(importar(r), QStringLiteral("⚠ 0 importados, 3 errores\n") + rechazo +
                                  QStringLiteral("\n3 ya estaban en Quexal"));
    }

    // Articles: PRECIO and IVA swapped and headers typed in small letters without
    // accents; two «Caña» without bar code; a VAT rate not sold with; an empty price;
    // prices by a shared formula with results, and a formula without one; a price typed
    // with a decimal comma and a bar code with leading zeros.
    void articulos() {
        const ResultadoParseado r =
            leer(QStringLiteral("articulos.xlsx"), TipoImportacion::articulos);
        QCOMPARE(
            textosDeErrores(r),
            QStringList({"Fila 6 · IVA: «15» no es un tipo de IVA con el que vendes (21, "
                         "10, 4, 0)",
                         "Fila 7 · PRECIO: falta el importe", "Fila 10 · PRECIO: " + kSinValor}));
        QCOMPARE(r.resumen, QStringLiteral("5 artículos  ·  1 familia"));
        QCOMPARE(importar(r), QStringLiteral("⚠ 5 importados, 3 errores\n+ 1 familia creada\n"
                                             "Error: Fila 6 · IVA: «15» no es un tipo de IVA con "
                                             "el que vendes (21, 10, 4, 0)"));
        const Json familia = unaFila("familias", "nombre", "Bebidas");
        const Json canas = b_.backend.seleccionar(
            Query("productos").eq("empresa_id", b_.empresa).eq("nombre", "Caña").orderBy("precio"));
        QCOMPARE(canas.size(), size_t(2));
        QCOMPARE(num(canas.at(0), "precio"), 2.5);
        QCOMPARE(num(canas.at(1), "precio"), 3.0);
        for (const Json &c : canas) {
            QCOMPARE(num(c, "iva"), 10.0);
            QCOMPARE(txt(c, "descripcion"), std::string("Cerveza de barril"));
            QCOMPARE(txt(c, "familia_id"), txt(familia, "id"));
        }
        QCOMPARE(num(unaFila("productos", "nombre", "Zumo"), "precio"), 2.2);
        QCOMPARE(num(unaFila("productos", "nombre", "Agua"), "precio"), 1.1);
        const Json font = unaFila("productos", "nombre", "Agua Font");
        QCOMPARE(txt(font, "codigo"), std::string("0012345"));
        QCOMPARE(num(font, "precio"), 0.9);
        QCOMPARE(font.at("precio_editable").get<bool>(), true);
        QCOMPARE(font.at("descripcion_editable").get<bool>(), false);
    }

    // Delivery notes: columns in another order (and one optional column left out), a
    // date cell, an ISO date typed as text, a row without its concept and one without
    // its total.
    void albaranes() {
        const ResultadoParseado r =
            leer(QStringLiteral("albaranes.xlsx"), TipoImportacion::albaranes);
        QCOMPARE(textosDeErrores(r), QStringList({"Fila 6 · CONCEPTO: está vacía y es obligatoria",
                                                  "Fila 7 · IMPORTE: falta el importe"}));
        QCOMPARE(r.resumen, QStringLiteral("2 albaranes"));
        QCOMPARE(r.importe.value(), QStringLiteral("176,00 €"));
        QCOMPARE(importar(r), QStringLiteral("⚠ 2 importados, 2 errores\nContadores: A → nº 2\n"
                                             "Error: Fila 6 · CONCEPTO: está vacía y es "
                                             "obligatoria"));
        const Json a = unaFila("documentos", "numero", "A2024/0001");
        QCOMPARE(txt(a, "tipo"), std::string("albaran"));
        QCOMPARE(txt(a, "fecha"), std::string("2024-03-14T23:00:00.000Z"));
        QCOMPARE(txt(a, "cliente_nombre"), std::string("Comercial Ejemplo S.L."));
        QCOMPARE(num(a, "subtotal"), 100.0);
        QCOMPARE(num(a, "total_iva"), 21.0);
        QCOMPARE(num(a, "total"), 121.0);
        QCOMPARE(txt(a, "metodo_cobro"), std::string("tarjeta"));
        QCOMPARE(txt(a, "notas"), std::string("Portal 2"));
        const Json linea = a.at("lineas").at(0);
        QCOMPARE(txt(linea, "nombre"), std::string("Instalación eléctrica"));
        QCOMPARE(txt(linea, "descripcion"), std::string("Dto: 10%"));
        QCOMPARE(num(linea, "iva"), 21.0);
        const Json b = unaFila("documentos", "numero", "A2024/0002");
        QCOMPARE(txt(b, "fecha"), std::string("2024-03-15T23:00:00.000Z"));
        QCOMPARE(num(b, "subtotal"), 50.0);
        QCOMPARE(num(b, "total_iva"), 5.0);
        QCOMPARE(num(b.at("lineas").at(0), "iva"), 10.0);
    }

    // Quotes in a workbook of the 1904 date system; a converted quote repeated: the
    // preview counts it once, as the import writes it.
    void presupuestos() {
        const ResultadoParseado r =
            leer(QStringLiteral("presupuestos.xlsx"), TipoImportacion::presupuestos);
        QCOMPARE(textosDeErrores(r),
                 QStringList({"Fila 6 · NÚMERO PRESUPUESTO: repetida en el archivo (fila 4)"}));
        QCOMPARE(r.resumen, QStringLiteral("2 presupuestos  ·  1 convertido"));
        QCOMPARE(r.importe.value(), QStringLiteral("463,00 €"));
        QCOMPARE(importar(r), QStringLiteral("⚠ 2 importados, 1 error\nContadores: P → nº 8\n"
                                             "Error: Fila 6 · NÚMERO PRESUPUESTO: repetida en el "
                                             "archivo (fila 4)"));
        const Json p = unaFila("documentos", "numero", "P2024/0007");
        QCOMPARE(txt(p, "fecha"), std::string("2024-02-28T23:00:00.000Z"));
        QCOMPARE(txt(p, "fecha_vencimiento"), std::string("2024-04-29T22:00:00.000Z"));
        QCOMPARE(num(p, "subtotal"), 300.0);
        QCOMPARE(num(p, "total_iva"), 63.0);
        QCOMPARE(p.at("convertido").get<bool>(), true);
        QCOMPARE(p.at("tipos_destino"), Json::array({"factura"}));
        QCOMPARE(txt(p.at("lineas").at(0), "nombre"), std::string("Reforma integral baño"));
        const Json q = unaFila("documentos", "numero", "P2024/0008");
        QCOMPARE(txt(q, "fecha"), std::string("2024-02-29T23:00:00.000Z"));
        QCOMPARE(num(q, "subtotal"), 100.0);
        QCOMPARE(num(q, "total_iva"), 0.0);
    }

    // Invoices: a client name in rich text merged over two rows (both invoices are
    // hers), VAT rates in cells formatted as percentages, and a total left as a formula
    // without its result.
    void facturas() {
        const ResultadoParseado r =
            leer(QStringLiteral("facturas.xlsx"), TipoImportacion::facturas);
        QCOMPARE(textosDeErrores(r), QStringList({"Fila 6 · IMPORTE: " + kSinValor}));
        QCOMPARE(r.resumen, QStringLiteral("2 facturas  ·  1 cobrada"));
        QCOMPARE(r.importe.value(), QStringLiteral("1.506,50 €"));
        QCOMPARE(importar(r), QStringLiteral("⚠ 2 importadas, 1 error · 1.506,50 €\n"
                                             "Contadores: F → nº 2\nError: Fila 6 · IMPORTE: ") +
                                  kSinValor);
        const Json f = unaFila("documentos", "numero", "F2024/0001");
        QCOMPARE(txt(f, "fecha"), std::string("2024-03-14T23:00:00.000Z"));
        QCOMPARE(txt(f, "cliente_nombre"), std::string("Bar Manolo"));
        QCOMPARE(txt(f, "cliente_nif"), std::string("B76543214"));
        QCOMPARE(num(f, "total"), 1250.5);
        QCOMPARE(num(f, "subtotal"), 1033.47);  // 1250.50 / 1.21, to the cent
        QCOMPARE(num(f, "total_iva"), 217.03);
        QCOMPARE(txt(f, "estado_cobro"), std::string("cobrado"));
        QCOMPARE(num(f, "monto_cobrado"), 1250.5);
        QCOMPARE(txt(f, "fecha_cobro"), std::string("2024-03-19T23:00:00.000Z"));
        QCOMPARE(txt(f, "metodo_cobro"), std::string("transferencia"));
        QCOMPARE(num(f.at("lineas").at(0), "iva"), 21.0);
        const Json g = unaFila("documentos", "numero", "F2024/0002");
        QCOMPARE(txt(g, "cliente_nombre"), std::string("Bar Manolo"));
        QCOMPARE(txt(g, "fecha_vencimiento"), std::string("2024-04-17T22:00:00.000Z"));
        QCOMPARE(num(g, "subtotal"), 232.73);  // 256 / 1.10
        QCOMPARE(num(g, "total_iva"), 23.27);
        QCOMPARE(txt(g, "estado_cobro"), std::string("pendiente"));
        QCOMPARE(txt(g.at("lineas").at(0), "nombre"), std::string("Revisión"));
    }

    // Tickets at times the clocks skip (31 March 2024, 02:00 → 03:00) and repeat (27
    // October 2024, 03:00 → 02:00), as date cells and as text; a number with leading
    // zeros; an ISO time typed as text; an amount with a decimal comma.
    void tickets() {
        const ResultadoParseado r =
            leer(QStringLiteral("tickets.xlsx"), TipoImportacion::ticketsTpv);
        QVERIFY2(r.errores.empty(), qPrintable(textosDeErrores(r).join('\n')));
        QCOMPARE(r.resumen, QStringLiteral("4 tickets"));
        QCOMPARE(r.importe.value(), QStringLiteral("20,70 €"));
        QCOMPARE(importar(r), QStringLiteral("✓ 4 tickets importados\nContadores: T → nº 123"));
        // 02:30 and 02:15 of the skipped hour are read with the winter offset (+01:00).
        const Json t1 = unaFila("tickets", "numero", "T2024/0001");
        QCOMPARE(txt(t1, "fecha_hora"), std::string("2024-03-31T01:30:00.000Z"));
        QCOMPARE(txt(t1, "metodo_pago"), std::string("efectivo"));
        QCOMPARE(num(t1, "total"), 8.0);
        const Json t2 = unaFila("tickets", "numero", "T2024/0002");
        QCOMPARE(txt(t2, "fecha_hora"), std::string("2024-03-31T01:15:00.000Z"));
        QCOMPARE(txt(t2, "operador_nombre"), std::string("Luis"));
        // The first 02:30 of the repeated hour, still on summer time (+02:00).
        const Json t3 = unaFila("tickets", "numero", "T2024/0003");
        QCOMPARE(txt(t3, "fecha_hora"), std::string("2024-10-27T00:30:00.000Z"));
        QCOMPARE(num(t3.at("lineas").at(0), "iva"), 10.0);
        const Json t4 = unaFila("tickets", "numero", "000123");
        QCOMPARE(txt(t4, "serie"), std::string("T"));
        QCOMPARE(t4.at("numero_correlativo").get<qint64>(), qint64(123));
        QCOMPARE(txt(t4, "fecha_hora"), std::string("2024-05-07T10:11:00.000Z"));
        QCOMPARE(num(t4, "total"), 3.2);
        QCOMPARE(txt(t4, "metodo_pago"), std::string("bizum"));
    }

    // Two closings typed with the same date and no time are two closings; a row
    // repeated is one, and told.
    void cierres() {
        const ResultadoParseado r = leer(QStringLiteral("cierres.xlsx"), TipoImportacion::cierres);
        QCOMPARE(textosDeErrores(r),
                 QStringList({"Fila 6 · FECHA CIERRE: repetida en el archivo (fila 4)"}));
        QCOMPARE(r.resumen, QStringLiteral("2 cierres"));
        QCOMPARE(r.importe.value(), QStringLiteral("1.550,40 €"));
        const QString rechazo = QStringLiteral("Error: Fila 6 · FECHA CIERRE: repetida en el "
                                               "archivo (fila 4)");
        QCOMPARE(importar(r), QStringLiteral("⚠ 2 importados, 1 error\n") + rechazo);
        const Json m = unaFila("cierres", "cierre_nombre", "Turno mañana");
        QCOMPARE(txt(m, "cerrada_en"), std::string("2026-05-06T22:00:00.000Z"));
        QCOMPARE(num(m, "total_ventas"), 1250.0);
        QCOMPARE(m.at("num_tickets").get<int>(), 23);
        QCOMPARE(m.at("totales_por_metodo"), (Json{{"efectivo", 450.0}, {"tarjeta", 800.0}}));
        QCOMPARE(txt(m, "operador_nombre"), std::string("Luis"));
        const Json t = unaFila("cierres", "cierre_nombre", "Turno tarde");
        QCOMPARE(txt(t, "cerrada_en"), std::string("2026-05-06T22:00:00.000Z"));
        QCOMPARE(num(t, "total_ventas"), 300.4);
        QCOMPARE(t.at("totales_por_metodo"), (Json{{"efectivo", 300.4}}));
        QCOMPARE(importar(r), QStringLiteral("⚠ 0 importados, 1 error\n") + rechazo +
                                  QStringLiteral("\n2 ya estaban en Quexal"));
    }

    // A workbook whose headers are not its kind's is refused as a whole, naming the
    // column; nothing of it reaches the company.
    void cabecerasQueNoSonLasDeLaPlantilla_data() {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("error");
        QTest::newRow("falta IMPORTE")
            << "facturas_sin_importe.xlsx"
            << "Falta la columna «IMPORTE» en la primera fila: el archivo no sigue la plantilla "
               "de Facturas";
        QTest::newRow("IMPORTE dos veces")
            << "facturas_importe_dos_veces.xlsx"
            << "La columna «IMPORTE» está dos veces en la primera fila (columnas G y L)";
    }
    void cabecerasQueNoSonLasDeLaPlantilla() {
        QFETCH(QString, archivo);
        QFETCH(QString, error);
        try {
            leer(archivo, TipoImportacion::facturas);
            QFAIL("leído");
        } catch (const ErrorPlantilla &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // Data typed over the example row: the row is told, not silently passed over.
    void filaDelEjemplo() {
        const ResultadoParseado r =
            leer(QStringLiteral("clientes_fila3.xlsx"), TipoImportacion::clientes);
        QCOMPARE(textosDeErrores(r),
                 QStringList({"Fila 3 · NOMBRE / RAZÓN SOCIAL: la fila 3 es la del ejemplo y no "
                              "se importa, pero ya no tiene el ejemplo: copia sus datos a partir "
                              "de la fila 4"}));
        QCOMPARE(r.clientes.size(), size_t(1));
        QCOMPARE(r.clientes[0].nombre, std::string("Droguería Sanz"));
    }
};

int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    PruebaImportacionLibros t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_importacion_libros.moc"
