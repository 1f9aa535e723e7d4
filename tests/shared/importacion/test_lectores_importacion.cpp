// The importer's templates and readers: each template the program writes reads back with
// its three fixed rows and its example as a valid row; a filled workbook gives its rows
// with every field; each kind of bad cell leaves its row out with the right error; dates,
// series, payment methods and client identities as the readers take them.

#include "core/platform/libro_xlsx.h"
#include "core/util/uuid.h"
#include "shared/importacion/lector_xlsx.h"
#include "shared/importacion/lectores_importacion.h"
#include "shared/importacion/plantillas_importacion.h"
#include "support/libro_crudo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace qx;

namespace {

// The company id is part of the name from which a client's id is derived, so a fixed value keeps
// those ids the same on every run.
const std::string kEmpresaLectores = "5f0c7a3e-2b1d-4c55-9a77-0e5b8f1d2c34";

// A fixed moment passed as the reader's current time, so results do not hang on the clock of the
// machine.
QDateTime ahoraLectores() { return QDateTime(QDate(2026, 5, 10), QTime(9, 0)); }

// The template's headers in the first row of `h`.
void cabecerasLectores(HojaXlsx &h, TipoImportacion t) {
    // The enum value is the index into the definitions, so both must keep the same order.
    const PlantillaDef &def = definicionesPlantillas()[size_t(t)];
    // These are the bare headers, without the « *» that a written template adds to required
    // columns.
    for (int c = 0; c < int(def.columnas.size()); ++c)
        h.poner(0, c, def.columnas[size_t(c)].cabecera);
}
// The same headers for a workbook that is still being written, so that a test can go through the
// file bytes and not only through a sheet in memory.
void cabecerasLectores(LibroXlsx &l, TipoImportacion t) {
    const PlantillaDef &def = definicionesPlantillas()[size_t(t)];
    for (int c = 0; c < int(def.columnas.size()); ++c)
        l.texto(0, c, def.columnas[size_t(c)].cabecera);
}

// A sheet of kind `t` whose data row (row 4) is `celdas`, under the three fixed rows.
HojaXlsx hojaCon(TipoImportacion t, const QStringList &celdas) {
    // Only the header row and the data row are filled; the rows for notes and examples stay empty.
    // A list shorter than the template leaves its last columns empty.
    HojaXlsx h;
    cabecerasLectores(h, t);
    for (int i = 0; i < celdas.size(); ++i) h.poner(3, i, celdas[i]);
    return h;
}

// A valid data row of each template, column by column.
QStringList filaValida(TipoImportacion t) {
    // Order and validity both matter. celdasMalas replaces one value by its column index and
    // expects exactly one error, so a row here must give none by itself: in facturas, for
    // instance, index 6 holds «121», the IMPORTE.
    switch (t) {
    case TipoImportacion::clientes:
        return {"Talleres Pérez", "", "b-1234567 4", "", "", "", "", "", "", "", "no", ""};
    case TipoImportacion::articulos:
        return {"Caña", "", "2,50", "10", "Bebidas", "", "", ""};
    case TipoImportacion::albaranes:
        return {"A2024/0007", "15/03/2024", "", "Ana", "", "100", "121", "21", "", "Obra", ""};
    case TipoImportacion::presupuestos:
        return {"P2024/0002", "15/03/2024", "", "363", "21", "", "Baño", "", "", "", ""};
    case TipoImportacion::facturas:
        return {"F2024/0003", "15/03/2024", "", "", "Ana", "B12345674", "121", "", "", "Obra", ""};
    case TipoImportacion::ticketsTpv:
        return {"T2025/0012", "07/05/2026 12:11", "", "Café", "1,20", "10", "tarjeta", ""};
    case TipoImportacion::cierres:
        return {"07/05/2026 08:00", "07/05/2026 14:30", "1250", "23", "450", "800", "0", "", ""};
    }
    // Reached only by a value outside the cases above; an empty list then stands for no row.
    return {};
}

// The most memory the process has held so far (kB), as the system counts it.
qint64 picoMemoriaKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    // Without this file, as on systems that are not Linux, the answer is 0. Both readings in
    // librosFueraDeLimites are then 0 and its memory check holds with nothing measured.
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The prefix has six characters, so mid(6) leaves the padded number and its unit: «VmHWM:
    // 5120 kB» gives 5120. The figure is a peak and does not fall when memory is freed.
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

}  // namespace

// Most tests build a sheet in memory with hojaCon and pass it to leerPlantilla. Others write a
// workbook with LibroXlsx or raw XML and go through leerPrimeraHoja first, which covers the file
// format as well. The small parsers for dates, series and payment methods are called directly.
// Company and time are fixed, so results can be compared exactly.
class PruebaLectoresImportacion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every template written by the program opens as a workbook of one sheet named after
    // it, with headers, notes and examples where the template puts them; and its example
    // row, read as a data row, is a valid row of its kind.
    void plantillasSeLeenEnteras() {
        // The counter is used both as an index into the definitions and as a TipoImportacion,
        // which ties the two orders together.
        for (int k = 0; k < 7; ++k) {
            const PlantillaDef &def = definicionesPlantillas()[size_t(k)];
            const HojaXlsx hoja = leerPrimeraHoja(construirXlsx(def));
            QCOMPARE(hoja.nombre, def.titulo);
            // Exactly three rows: headers, notes and example. Nothing is written where the data
            // begin.
            QCOMPARE(hoja.filas(), 3);
            for (int c = 0; c < int(def.columnas.size()); ++c) {
                const ColumnaPlantilla &col = def.columnas[size_t(c)];
                QCOMPARE(hoja.celda(0, c), col.req ? col.cabecera + " *" : col.cabecera);
                QCOMPARE(hoja.celda(1, c), col.nota);
                QCOMPARE(hoja.celda(2, c), col.ejemplo);
                QVERIFY(!hoja.esNumero(2, c));  // examples are text cells
            }
            // The sheet read is const, so the example goes into a copy, at index 3, the first data
            // row. A count of one row afterwards also shows that the example in its own place, at
            // index 2, is not imported.
            HojaXlsx ejemplo = hoja;
            for (int c = 0; c < int(def.columnas.size()); ++c)
                ejemplo.poner(3, c, hoja.celda(2, c));
            const ResultadoParseado r =
                leerPlantilla(TipoImportacion(k), ejemplo, kEmpresaLectores, ahoraLectores());
            // The message is chosen with care because errores has no first element when the read
            // went well.
            QVERIFY2(r.errores.empty(),
                     qPrintable(r.errores.empty() ? QString() : r.errores[0].texto()));
            QCOMPARE(r.numFilas(), 1);
        }
        const PlantillaDef &tickets = definicionesPlantillas()[5];
        QCOMPARE(tickets.titulo, QStringLiteral("Tickets TPV"));
        QCOMPARE(tickets.columnas[0].ancho, 22.0);
    }

    // A filled invoices workbook, with number and date cells as a spreadsheet program
    // keeps them, reads back with every row and field intact.
    void libroRellenoSeLeeIntacto() {
        LibroXlsx libro;
        libro.hoja(QStringLiteral("Facturas"));
        // A date cell is stored as a plain number; the date format in its style is what tells the
        // reader to give back a date.
        LibroXlsx::Estilo fecha;
        fecha.formatoNumero = QStringLiteral("dd/mm/yyyy");
        const int estiloFecha = libro.estilo(fecha);
        cabecerasLectores(libro, TipoImportacion::facturas);
        // The three invoices share client name and concept, and differ in how numbers, dates and
        // amounts are spelled.
        for (int r = 3; r < 6; ++r) {
            libro.texto(r, 4, QStringLiteral("Comercial Ejemplo S.L."));
            libro.texto(r, 9, QStringLiteral("Servicios"));
        }
        libro.texto(3, 0, QStringLiteral("F2024/0007"));
        libro.numero(3, 1, 45366, estiloFecha);  // 15/03/2024
        libro.texto(3, 3, QStringLiteral("20/03/2024"));
        // Blanks around it and a small letter, so the checks below show that the number is
        // normalised before it is stored and before the id is made from it.
        libro.texto(3, 5, QStringLiteral(" b12345674 "));
        libro.numero(3, 6, 1250.5);
        libro.texto(3, 8, QStringLiteral("Transferencia banco"));
        libro.texto(4, 0, QStringLiteral("F2024/0003"));
        libro.texto(4, 1, QStringLiteral("16/03/2024"));
        // The same amount is given three ways: as the number 1250.5, with a point for thousands
        // and, in the next row, with a blank for thousands. All three must read as 1250.5.
        libro.texto(4, 6, QStringLiteral("1.250,50"));
        libro.texto(4, 7, QStringLiteral("10"));
        libro.texto(5, 0, QStringLiteral("R2024/0001"));
        libro.texto(5, 1, QStringLiteral("2024-03-17"));
        libro.texto(5, 6, QStringLiteral("1 250,50"));
        const HojaXlsx hoja = leerPrimeraHoja(libro.cerrar());
        const ResultadoParseado r =
            leerPlantilla(TipoImportacion::facturas, hoja, kEmpresaLectores, ahoraLectores());
        QVERIFY(r.errores.empty());
        QCOMPARE(r.facturas.size(), size_t(3));
        const FilaFactura &f = r.facturas[0];
        QCOMPARE(f.numero, std::string("F2024/0007"));
        QCOMPARE(f.fecha, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
        QCOMPARE(f.fechaCobro.value(), QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
        QCOMPARE(f.clienteNif, std::string("B12345674"));
        // The id is a name-based UUID of the company, a colon and the normalised tax number, so
        // the same client gets the same id on every import. Changing the form of that name would
        // separate new imports from clients already stored.
        QCOMPARE(f.clienteId.value(),
                 uuidV5("6ba7b811-9dad-11d1-80b4-00c04fd430c8", kEmpresaLectores + ":B12345674"));
        QCOMPARE(f.total, 1250.5);
        QCOMPARE(f.metodoCobro.value(), std::string("transferencia"));
        QCOMPARE(f.serie, std::string("F"));
        QCOMPARE(f.numeroCorrelativo, qint64(7));
        QCOMPARE(r.facturas[1].total, 1250.5);
        QCOMPARE(r.facturas[1].iva, 10.0);
        // This row has no tax number, and a name alone does not give a client id.
        QVERIFY(!r.facturas[1].clienteId);
        QCOMPARE(r.facturas[2].total, 1250.5);
        QCOMPARE(r.facturas[2].fecha, QDateTime(QDate(2024, 3, 17), QTime(0, 0)));
        // The highest number per series, not the last one seen: F has 7 and then 3, so 7 stays. R
        // keeps its own count.
        const std::map<std::string, qint64> maximos{{"F", 7}, {"R", 1}};
        QCOMPARE(r.maximos.value(), maximos);
        // Only the first invoice has a payment date, so only that one counts as paid.
        QCOMPARE(r.resumen, QStringLiteral("3 facturas  ·  1 cobrada"));
        // Three times 1250.5 is 3751.5, shown with a point for thousands and two decimals.
        QCOMPARE(r.importe.value(), QStringLiteral("3.751,50 €"));
    }

    // Each kind of bad cell leaves its row out and says which row, column and why.
    void celdasMalas_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("columna");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("cabecera");
        QTest::addColumn<QString>("motivo");
        using T = TipoImportacion;
        // The values arrive as UTF-8 literals and are converted explicitly, since headers and
        // reasons have accents and quotation marks that must match exactly.
        auto fila = [](const char *n, T t, int c, const char *v, const char *cab, const char *m) {
            QTest::newRow(n) << int(t) << c << QString::fromUtf8(v) << QString::fromUtf8(cab)
                             << QString::fromUtf8(m);
        };
        fila("importe con letras", T::facturas, 6, "121,00x", "IMPORTE",
             "«121,00x» no es un importe válido");
        fila("importe con dos comas", T::albaranes, 6, "1,250,50", "IMPORTE",
             "«1,250,50» no es un importe válido");
        // A point followed by three digits could mean 1250 or 1.25, so it is refused instead of
        // guessed. «1.250,50» is accepted elsewhere because its comma settles which mark is which.
        fila("precio ambiguo", T::articulos, 2, "1.250", "PRECIO",
             "«1.250» no es un importe válido");
        fila("iva con letras", T::ticketsTpv, 5, "veintiuno", "TIPO DE IVA",
             "«veintiuno» no es un tipo de IVA válido");
        // 210 is no possible rate at all. Compare the 15 further down, which is a possible rate
        // but not one in use, and gets a different reason.
        fila("iva fuera de rango", T::articulos, 3, "210", "IVA",
             "«210» no es un tipo de IVA válido");
        fila("fecha imposible", T::facturas, 1, "31/02/2024", "FECHA FACTURA",
             "«31/02/2024» es una fecha imposible");
        // The pattern is right and the hour is not, so this counts as impossible and not as
        // unreadable, like 31 February.
        fila("hora imposible", T::ticketsTpv, 1, "07/05/2026 25:10", "FECHA/HORA",
             "«07/05/2026 25:10» es una fecha imposible");
        fila("fecha ilegible", T::presupuestos, 1, "ayer", "FECHA PRESUPUESTO",
             "«ayer» no es una fecha (dd/mm/aaaa)");
        fila("fecha obligatoria vacía", T::albaranes, 1, "", "FECHA TICKET", "falta la fecha");
        // The column may be empty, but once something is written in it, it has to be a real date;
        // a bad one is not dropped in silence.
        fila("fecha opcional imposible", T::facturas, 3, "30/02/2024", "FECHA PAGO",
             "«30/02/2024» es una fecha imposible");
        fila("apertura ilegible", T::cierres, 0, "mañana", "FECHA APERTURA",
             "«mañana» no es una fecha (dd/mm/aaaa)");
        fila("total del cierre", T::cierres, 2, "mil", "TOTAL VENTAS",
             "«mil» no es un importe válido");
        fila("número de tickets", T::cierres, 3, "23,5", "Nº TICKETS",
             "«23,5» no es un número entero");
        fila("descuento", T::albaranes, 4, "diez", "DESCUENTO", "«diez» no es un descuento válido");
        // As the client form refuses it: the control character does not match.
        fila("nif que la ficha rechaza", T::clientes, 2, "B86543213", "NIF/CIF",
             "«B86543213» no es un NIF/CIF/NIE válido");
        // The digits run well past the 19 that a qint64 can hold, so the conversion must report an
        // error and not wrap around or lose the number.
        fila("correlativo enorme", T::ticketsTpv, 0, "T99999999999999999999999", "NÚMERO TICKET",
             "el número correlativo es demasiado largo");
        fila("iva que no se vende", T::articulos, 3, "15", "IVA",
             "«15» no es un tipo de IVA con el que vendes (21, 10, 4, 0)");
        // Empty required cells have three texts: one for amounts, one for dates, as above, and a
        // general one for the other columns.
        fila("importe obligatorio vacío", T::facturas, 6, "", "IMPORTE", "falta el importe");
        fila("precio vacío", T::articulos, 2, "", "PRECIO", "falta el importe");
        fila("familia vacía", T::articulos, 4, "", "FAMILIA", "está vacía y es obligatoria");
        fila("cliente vacío", T::albaranes, 3, "", "CLIENTE", "está vacía y es obligatoria");
        fila("concepto vacío", T::ticketsTpv, 3, "", "CONCEPTO", "está vacía y es obligatoria");
        fila("número vacío", T::presupuestos, 0, "", "NÚMERO PRESUPUESTO",
             "está vacía y es obligatoria");
    }
    void celdasMalas() {
        QFETCH(int, tipo);
        QFETCH(int, columna);
        QFETCH(QString, valor);
        QFETCH(QString, cabecera);
        QFETCH(QString, motivo);
        const auto t = TipoImportacion(tipo);
        // The good row goes to row 4 and its copy with one bad cell to row 5, so the test shows
        // both that the error is reported and that the neighbour survives.
        QStringList buena = filaValida(t);
        QStringList mala = buena;
        mala[columna] = valor;
        HojaXlsx h = hojaCon(t, buena);
        for (int i = 0; i < mala.size(); ++i) h.poner(4, i, mala[i]);  // "" stays empty
        const ResultadoParseado r = leerPlantilla(t, h, kEmpresaLectores, ahoraLectores());
        QCOMPARE(r.numFilas(), 1);  // the good row stays
        QCOMPARE(int(r.errores.size()), 1);
        // Rows are reported as a spreadsheet numbers them, from 1: index 4 is row 5.
        QCOMPARE(r.errores[0].fila, 5);
        QCOMPARE(r.errores[0].columna, cabecera);
        QCOMPARE(r.errores[0].motivo, motivo);
        QCOMPARE(r.errores[0].texto(), QStringLiteral("Fila 5 · %1: %2").arg(cabecera, motivo));
    }

    // Empty optional cells take their defaults; an empty row is skipped.
    void valoresPorDefecto() {
        // The empty cell at index 3 is the tax rate, which falls back to 21. The other empty ones
        // stay without a value instead of becoming empty texts.
        HojaXlsx h = hojaCon(TipoImportacion::articulos, {"Servicio", "", "10", "", "Varios"});
        const ResultadoParseado a =
            leerPlantilla(TipoImportacion::articulos, h, kEmpresaLectores, ahoraLectores());
        QCOMPARE(a.articulos.size(), size_t(1));
        QVERIFY(a.errores.empty());
        QCOMPARE(a.articulos[0].precio, 10.0);
        QCOMPARE(a.articulos[0].iva, 21.0);
        QVERIFY(!a.articulos[0].descripcion && !a.articulos[0].codigoBarras);
        QVERIFY(!a.articulos[0].precioEditable && !a.articulos[0].descripcionEditable);
        // Articles carry neither a running number nor a total to add up, so both optionals must be
        // absent, not zero.
        QVERIFY(!a.maximos);
        QVERIFY(!a.importe);
        QCOMPARE(a.resumen, QStringLiteral("1 artículo  ·  1 familia"));

        // References in two of the last columns, «A-7» and «F-9», mark the quote as converted, to
        // a delivery note and to an invoice.
        const ResultadoParseado p = leerPlantilla(
            TipoImportacion::presupuestos,
            hojaCon(TipoImportacion::presupuestos,
                    {"P2024/0001", "01/02/2024", "", "50", "", "", "Obra", "", "A-7", "", "F-9"}),
            kEmpresaLectores, ahoraLectores());
        QCOMPARE(p.presupuestos[0].tiposDestino, (std::vector<std::string>{"albaran", "factura"}));
        QCOMPARE(p.resumen, QStringLiteral("1 presupuesto  ·  1 convertido"));
        // The preview shows the list of targets as one cell, joined with a comma and a blank.
        QCOMPARE(vistaPrevia(p, 5).filas[0][4], QStringLiteral("albaran, factura"));
    }

    // Clients: the tax number in its one stored form makes the id, so the same number
    // typed with blanks, dashes or in small letters is the same client as on invoices.
    void identidadDelCliente() {
        const ResultadoParseado c =
            leerPlantilla(TipoImportacion::clientes,
                          hojaCon(TipoImportacion::clientes, {"Talleres Pérez", "", " b-1234567 4",
                                                              "", "", "", "", "", "", "", "sí"}),
                          kEmpresaLectores, ahoraLectores());
        QCOMPARE(c.clientes.size(), size_t(1));
        QCOMPARE(c.clientes[0].nif.value(), std::string("B12345674"));
        // The expected id is computed from the clean number, so it matches only if the reader
        // normalised the typed one before deriving it.
        QCOMPARE(c.clientes[0].id, idClienteImportado(kEmpresaLectores, "B12345674").value());
        QVERIFY(c.clientes[0].esProveedor);
        QCOMPARE(c.resumen, QStringLiteral("1 registro  ·  1 proveedor"));
        // The row has a single value, the name. With no tax number to derive from, the id is only
        // required to be a valid UUID.
        const ResultadoParseado sinNif =
            leerPlantilla(TipoImportacion::clientes, hojaCon(TipoImportacion::clientes, {"Ana"}),
                          kEmpresaLectores, ahoraLectores());
        QVERIFY(esUuid(sinNif.clientes[0].id));
        QVERIFY(!sinNif.clientes[0].nif);
    }

    void fechas_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QDateTime>("valor");
        using E = LecturaFecha::Estado;
        const auto local = [](int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
            return QDateTime(QDate(y, m, d), QTime(h, mi, s));
        };
        QTest::newRow("día") << "15/03/2024" << int(E::valida) << local(2024, 3, 15);
        // Day and month may have one digit, and dashes and slashes may be mixed; the day still
        // comes first, so this is 5 March.
        QTest::newRow("guiones") << "5-3/2024" << int(E::valida) << local(2024, 3, 5);
        QTest::newRow("con hora") << "07/05/2026 14:30" << int(E::valida)
                                  << local(2026, 5, 7, 14, 30);
        QTest::newRow("con segundos")
            << "07/05/2026 14:30:15" << int(E::valida) << local(2026, 5, 7, 14, 30, 15);
        // In this form the time stands between the day and the month: day 07, 12:11:35, then
        // 05/2026.
        QTest::newRow("forma antigua")
            << "07 12:11:35/05/2026" << int(E::valida) << local(2026, 5, 7, 12, 11, 35);
        QTest::newRow("celda fecha") << "2024-03-15" << int(E::valida) << local(2024, 3, 15);
        QTest::newRow("celda fecha y hora")
            << "2024-03-15T12:00:00.000" << int(E::valida) << local(2024, 3, 15, 12);
        // The Z makes this midnight in UTC. The comparison is between instants, so reading it as
        // local midnight would fail wherever the local zone differs from UTC.
        QTest::newRow("iso con zona") << "2024-03-15T00:00:00.000Z" << int(E::valida)
                                      << QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC);
        QTest::newRow("31 de febrero") << "31/02/2024" << int(E::imposible) << QDateTime();
        QTest::newRow("mes 13") << "01/13/2024" << int(E::imposible) << QDateTime();
        QTest::newRow("iso imposible") << "2024-02-30" << int(E::imposible) << QDateTime();
        // A two-digit year is unreadable and not impossible: the reader does not guess the
        // century.
        QTest::newRow("año corto") << "15/03/24" << int(E::ilegible) << QDateTime();
        QTest::newRow("texto") << "marzo" << int(E::ilegible) << QDateTime();
        QTest::newRow("vacía") << "  " << int(E::vacia) << QDateTime();
    }
    void fechas() {
        QFETCH(QString, texto);
        QFETCH(int, estado);
        QFETCH(QDateTime, valor);
        const LecturaFecha l = leerFechaPlantilla(texto);
        QCOMPARE(int(l.estado), estado);
        // The cases that are not valid carry an invalid date, and for them only the state is
        // compared.
        if (valor.isValid()) QCOMPARE(l.valor, valor);
    }

    void series_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<qint64>("correlativo");
        QTest::addColumn<QString>("serie");
        // The four digits before the dash are taken as the year 2026 and dropped, which leaves A25
        // as the series although it ends in digits itself. Leading zeros go: 0000564 is 564.
        QTest::newRow("ticket tpv") << "A252026-0000564" << qint64(564) << "A25";
        QTest::newRow("ticket") << "T2025/0012" << qint64(12) << "T";
        QTest::newRow("proforma") << "FP2025/0003" << qint64(3) << "FP";
        // The series comes back in capitals, so «fa» and «FA» share one count.
        QTest::newRow("año antiguo") << "fa1999/0042" << qint64(42) << "FA";
        QTest::newRow("barras") << "F/2024/0007" << qint64(7) << "F";
        QTest::newRow("guiones") << "FAC-2024-0009" << qint64(9) << "FAC";
        QTest::newRow("corto") << "F-0005" << qint64(5) << "F";
        QTest::newRow("espacio") << "FAC 123" << qint64(123) << "FAC";
        // With no letters to take a series from, the one passed by the caller is used, here X.
        QTest::newRow("solo cifras") << "123" << qint64(123) << "X";
        QTest::newRow("texto") << "Ticket nº 55" << qint64(55) << "TICKET";
        // No digits still gives a number, 0, and not an absent value; the test calls value() on
        // it.
        QTest::newRow("sin cifras") << "A-B" << qint64(0) << "A";
    }
    void series() {
        QFETCH(QString, numero);
        QFETCH(qint64, correlativo);
        QFETCH(QString, serie);
        // The second argument is the fallback series. X appears in none of the numbers, so it
        // cannot be mistaken for a series that was detected.
        const SerieCorrelativo s = detectarSerieCorrelativo(numero, "X");
        QCOMPARE(s.correlativo.value(), correlativo);
        QCOMPARE(QString::fromStdString(s.serie), serie);
    }

    void metodosDePago_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("metodo");
        // Free text is reduced to a fixed word, and additions such as the card brand or «banco» do
        // not get in the way.
        QTest::newRow("visa") << "Tarjeta VISA"
                              << "tarjeta";
        QTest::newRow("banco") << "Transferencia banco"
                               << "transferencia";
        QTest::newRow("cash") << "CASH"
                              << "efectivo";
        QTest::newRow("metálico") << "Metálico"
                                  << "efectivo";
        QTest::newRow("bizum") << "Bizum"
                               << "bizum";
        // An empty cell counts as cash.
        QTest::newRow("vacío") << ""
                               << "efectivo";
    }
    void metodosDePago() {
        QFETCH(QString, texto);
        QFETCH(QString, metodo);
        QCOMPARE(QString::fromStdString(normalizarMetodoPago(texto)), metodo);
    }

    // Not a workbook: an old .xls (an OLE file), a text file, an empty file, a zip
    // without a workbook, a truncated workbook.
    void archivosQueNoSonXlsx_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A real workbook, cut in two places below so that the damaged cases start from bytes the
        // reader would otherwise accept.
        const QByteArray libro = construirXlsx(definicionesPlantillas()[0]);
        QTest::newRow("xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                    QByteArray(504, '\0');
        QTest::newRow("texto") << QByteArray("nombre;nif\nAna;B12345674\n");
        QTest::newRow("vacío") << QByteArray();
        QTest::newRow("truncado") << libro.left(libro.size() / 2);
        // A zip ends with a directory record of at least 22 bytes, so losing the last ten breaks
        // that record while the packed contents remain whole.
        QTest::newRow("sin fin") << libro.left(libro.size() - 10);
    }
    void archivosQueNoSonXlsx() {
        QFETCH(QByteArray, bytes);
        // The text of the exception is compared as well as its type, hence the explicit try. QFAIL
        // leaves the test if nothing is thrown.
        try {
            leerPrimeraHoja(bytes);
            QFAIL("read as a workbook");
        } catch (const ErrorLecturaXlsx &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("No se pudo leer el archivo (solo .xlsx)"));
        }
    }

    // A workbook past the reader's bounds is refused with a message naming the bound, and
    // reading it takes no more memory than the bound allows: 40 merged ranges of a
    // million cells each over a sheet that reaches them; more ranges than allowed; a
    // number format of ten million zeros shown by 120 number cells; a text longer than any
    // spreadsheet cell holds.
    void librosFueraDeLimites_data() {
        QTest::addColumn<QByteArray>("libro");
        QTest::addColumn<QString>("mensaje");
        const QString combinadas = QStringLiteral(
            "No se puede importar el archivo: tiene más celdas combinadas de las que se pueden "
            "leer (20.000 rangos o 1.000.000 celdas como máximo).");
        // Column ALL is number 1000 (1·676 + 12·26 + 12), so two cells are enough to make the
        // sheet span 1000 by 1000, a million positions.
        const QByteArray esquinas = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x"
                                    "</t></is></c></row><row r=\"1000\"><c r=\"ALL1000\" "
                                    "t=\"inlineStr\"><is><t>y</t></is></c></row></sheetData>";
        QByteArray grandes = esquinas + "<mergeCells count=\"40\">";
        // One such range is exactly the million allowed; forty of them add up to forty million
        // although they cover the same cells.
        for (int i = 0; i < 40; ++i) grandes += "<mergeCell ref=\"A1:ALL1000\"/>";
        QTest::newRow("40 rangos A1:ALL1000")
            << qxtest::libroCrudo(grandes + "</mergeCells>") << combinadas;
        QByteArray muchos = esquinas + "<mergeCells>";
        // Two cells per range make 40,002 cells, far below a million, so it is the count of
        // ranges, one over 20,000, that must be refused.
        for (int i = 0; i < 20001; ++i)
            muchos += "<mergeCell ref=\"B" + QByteArray::number(i % 999 + 1) + ":C" +
                      QByteArray::number(i % 999 + 1) + "\"/>";
        QTest::newRow("20.001 rangos")
            << qxtest::libroCrudo(muchos + "</mergeCells>") << combinadas;
        QByteArray numeros = "<sheetData>";
        // The cells use style 1, the second xf, which points to the long format below. A reader
        // that applied it would spell out millions of zeros for each cell.
        for (int r = 1; r <= 120; ++r)
            numeros += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                       "\" s=\"1\"><v>" + QByteArray::number(r) + "</v></c></row>";
        const QByteArray estilos = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
                                   QByteArray(10000000, '0') +
                                   "\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                                   "<xf numFmtId=\"164\"/></cellXfs>";
        QTest::newRow("formato de diez millones de ceros")
            << qxtest::libroCrudo(numeros + "</sheetData>", estilos)
            << QStringLiteral("No se puede importar el archivo: tiene un formato de número de "
                              "más de 255 caracteres.");
        QTest::newRow("texto de 40.000 caracteres")
            << qxtest::libroCrudo("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                  QByteArray(40000, 'a') + "</t></is></c></row></sheetData>")
            << QStringLiteral("No se puede importar el archivo: tiene un texto de más de 32.767 "
                              "caracteres.");
    }
    void librosFueraDeLimites() {
        QFETCH(QByteArray, libro);
        QFETCH(QString, mensaje);
        // Taken after the workbook was built, so the difference covers the read alone. As the
        // figure is a peak, it can only rise between the two readings.
        const qint64 antes = picoMemoriaKb();
        try {
            leerPrimeraHoja(libro);
            QFAIL("read past the bounds");
        } catch (const ErrorLecturaXlsx &e) {
            QCOMPARE(QString::fromUtf8(e.what()), mensaje);
        }
        // The workbook itself unpacks to at most ten megabytes; what reading it may add on
        // top stays well under a quarter of a gigabyte.
        QVERIFY2(picoMemoriaKb() - antes < 256 * 1024,
                 qPrintable(QStringLiteral("%1 kB más").arg(picoMemoriaKb() - antes)));
    }

    // Inside the bounds a merged range still reads as its first cell everywhere.
    void combinadasDentroDeLimites() {
        // The sheet has no row 2 at all: what is read there comes from the merged range.
        const HojaXlsx h = leerPrimeraHoja(qxtest::libroCrudo(
            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Obra</t></is></c></row>"
            "<row r=\"3\"><c r=\"C3\"><v>7</v></c></row></sheetData>"
            "<mergeCells><mergeCell ref=\"A1:C2\"/></mergeCells>"));
        QCOMPARE(h.celda(1, 2), QStringLiteral("Obra"));
        QCOMPARE(h.celda(0, 1), QStringLiteral("Obra"));
        // C3 and A3 lie just below A1:C2. One keeps its own value and the other stays empty, so
        // the filling stops at the edge of the range.
        QCOMPARE(h.celda(2, 2), QStringLiteral("7"));
        QCOMPARE(h.celda(2, 0), QString());
    }

    // A long sheet reports its progress as it is read, rising up to the whole, and every
    // row arrives.
    void progresoDeLectura() {
        LibroXlsx libro;
        libro.hoja(QStringLiteral("Tickets TPV"));
        cabecerasLectores(libro, TipoImportacion::ticketsTpv);
        // Three thousand rows from index 3 to 3002, with the index as running number, so the
        // highest number found later must be 3002.
        for (int r = 3; r < 3003; ++r) {
            libro.texto(r, 0, QStringLiteral("T2025/%1").arg(r));
            libro.texto(r, 1, QStringLiteral("07/05/2026 12:11"));
            libro.texto(r, 3, QStringLiteral("Café"));
            libro.numero(r, 4, 1.5);
        }
        std::vector<double> avances;
        const HojaXlsx h = leerPrimeraHoja(libro.cerrar(), [&](double p) { avances.push_back(p); });
        QVERIFY(avances.size() >= 5);
        // Equal neighbours are allowed, but progress may not go back. The last report is exactly
        // 1.0, so a caller can take it as the end.
        QVERIFY(std::is_sorted(avances.begin(), avances.end()));
        QCOMPARE(avances.back(), 1.0);
        const ResultadoParseado r =
            leerPlantilla(TipoImportacion::ticketsTpv, h, kEmpresaLectores, ahoraLectores());
        QCOMPARE(r.tickets.size(), size_t(3000));
        QCOMPARE(r.maximos->at("T"), qint64(3002));
        // 3000 tickets at 1.5 make 4500.
        QCOMPARE(r.importe.value(), QStringLiteral("4.500,00 €"));
    }

    // The template folder is under the platform's downloads folder.
    void carpetaDeDescargas() {
        // Test mode has to be on before the folder is asked for, because QStandardPaths looks at
        // it when it resolves a location.
        QStandardPaths::setTestModeEnabled(true);
        const QString carpeta = carpetaPlantillas();
        QVERIFY(carpeta.endsWith(QStringLiteral("Plantillas_Quexal")));
        // Nothing in this test creates the folder, so it must exist once carpetaPlantillas has
        // returned.
        QVERIFY(QDir(carpeta).exists());
        const QStringList rutas = escribirPlantillas(carpeta);
        QCOMPARE(rutas.size(), 7);
        // File names count from 1, so index 5 has the prefix 6.
        QVERIFY(rutas[5].endsWith(QStringLiteral("6_plantilla_tickets_tpv.xlsx")));
        QCOMPARE(escribirPlantillas(carpeta), rutas);  // written again, replaced
    }
};

QTEST_GUILESS_MAIN(PruebaLectoresImportacion)
#include "test_lectores_importacion.moc"
