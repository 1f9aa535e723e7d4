/*
 * Builds the blank Excel templates that users fill in for import, and writes them to a folder
 * under their downloads. One table of definitions, built on first use and shared from then on,
 * gives the file names, sheet titles, colours and columns. construirXlsx turns one definition into
 * workbook bytes without touching the disk, and escribirPlantillas does so for the whole table and
 * saves the results. The folder must exist before the files are written; carpetaPlantillas creates
 * it and returns its path. The three rows written here are the ones the import reader expects
 * above the data, so the two sides must change together.
 */
#include "shared/importacion/plantillas_importacion.h"

#include "core/platform/libro_xlsx.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace qx {

namespace {

using Col = ColumnaPlantilla;

// An example company tax number, the same in the clients and the invoices templates.
const char *const kNifEjemplo = "B12345674";

// Adding, renaming or marking a column as required here also changes what the reader must look
// for, since it finds columns by header. Two headers of one template must differ by more than
// case, accents or blanks, because a repeated header makes the reader refuse the sheet: "TELÉFONO"
// and "TELÉFONO 2" are distinct enough.
std::vector<PlantillaDef> construirDefiniciones() {
    // Shared by the clients and invoices examples, so that the sample invoice carries the tax
    // number of the sample client.
    const QString nif = QString::fromLatin1(kNifEjemplo);
    // The default named in this note is plain text, not derived from the code: it has to agree
    // with the `iva = 21` initialisers of the row structs.
    const QString iva = QStringLiteral("21 / 10 / 4 / 0 (def: 21)");
    const QString pago = QStringLiteral("efectivo/tarjeta/transf.");
    const QString fecha = QStringLiteral("dd/mm/yyyy");
    const QString fechaHora = QStringLiteral("dd/mm/yyyy HH:MM");
    // The cells under this note take the number of the resulting document, not si / no: the sample
    // quote P2024/0001 names F2024/0001, which is the sample invoice of the invoices template.
    const QString convertido = QStringLiteral("Nº si fue convertido");
    // Column entries give width, header, example, note and whether the column is required, in that
    // order. The order of the entries is the order of the columns in the sheet. Changing an
    // example matters beyond looks, because the reader compares row 3 with it and reports a
    // difference.
    return {
        {QStringLiteral("1_plantilla_clientes.xlsx"),
         QStringLiteral("Clientes"),
         0xFF1D4ED8,
         {{28, "NOMBRE / RAZÓN SOCIAL", "Comercial Ejemplo S.L.", "Nombre completo o razón social",
           true},
          {20, "NOMBRE COMERCIAL", "Comercial Ejemplo", "Alias o nombre con el que se conoce",
           false},
          {14, "NIF/CIF", nif, "Imprescindible para cruce facturas", true},
          {24, "EMAIL", "info@comercialejemplo.es", "", false},
          {14, "TELÉFONO", "912345678", "", false},
          {14, "TELÉFONO 2", "", "", false},
          {26, "DIRECCIÓN", "Calle Mayor 12, 3A", "", false},
          {13, "CÓDIGO POSTAL", "28001", "", false},
          {16, "POBLACIÓN", "Madrid", "", false},
          {14, "PROVINCIA", "Madrid", "", false},
          {14, "ES PROVEEDOR", "no", "si / no — vacío = cliente", false},
          {22, "NOTAS", "Cliente VIP", "", false}}},
        {QStringLiteral("2_plantilla_articulos.xlsx"),
         QStringLiteral("Artículos"),
         0xFF0E7490,
         {{30, "NOMBRE", "Servicio de mantenimiento", "", true},
          {30, "DESCRIPCIÓN", "Revisión anual completa", "", false},
          {14, "PRECIO", "121.00", "Con IVA incluido", true},
          {10, "IVA", "21", iva, false},
          {18, "FAMILIA", "Servicios", "Se crea si no existe", true},
          {22, "CÓDIGO DE BARRAS", "8412345678905", "EAN-13, QR o ref. interna única", false},
          {16, "PRECIO EDITABLE", "no", "si / no", false},
          {16, "DESCR. EDITABLE", "no", "si / no", false}}},
        {QStringLiteral("3_plantilla_albaranes.xlsx"),
         QStringLiteral("Albaranes"),
         0xFF065F46,
         {{18, "NÚMERO TICKET", "A2024/0001", "p.ej. A2024/0001", true},
          {14, "FECHA TICKET", "15/03/2024", fecha, true},
          {14, "FECHA VENCIM.", "", fecha, false},
          {24, "CLIENTE", "Comercial Ejemplo S.L.", "Nombre del cliente", true},
          {12, "DESCUENTO", "0", "% — solo informativo", false},
          {16, "BASE IMPONIBLE", "100.00", "Sin IVA", true},
          {14, "IMPORTE", "121.00", "Total con IVA", true},
          {12, "TIPO DE IVA", "21", iva, false},
          {18, "MÉTODO DE PAGO", "efectivo", pago, false},
          {30, "CONCEPTO", "Instalación eléctrica", "Descripción del trabajo", true},
          {22, "OBSERVACIONES", "", "", false}}},
        {QStringLiteral("4_plantilla_presupuestos.xlsx"),
         QStringLiteral("Presupuestos"),
         0xFF5B21B6,
         {{20, "NÚMERO PRESUPUESTO", "P2024/0001", "p.ej. P2024/0001", true},
          {16, "FECHA PRESUPUESTO", "15/03/2024", fecha, true},
          {14, "FECHA VENCIM.", "30/04/2024", fecha, false},
          {14, "IMPORTE", "363.00", "Total con IVA", true},
          {12, "TIPO DE IVA", "21", iva, false},
          {18, "MÉTODO DE PAGO", "tarjeta", pago, false},
          {30, "CONCEPTO", "Reforma integral baño", "Descripción del trabajo", true},
          {22, "OBSERVACIONES", "Plazo 3 semanas", "", false},
          {14, "ALBARÁN", "", convertido, false},
          {14, "PROFORMA", "", convertido, false},
          {14, "FACTURA", "F2024/0001", convertido, false}}},
        {QStringLiteral("5_plantilla_facturas.xlsx"),
         QStringLiteral("Facturas"),
         0xFF92400E,
         {{18, "NÚMERO FACTURA", "F2024/0001", "p.ej. F2024/0001", true},
          {14, "FECHA FACTURA", "15/03/2024", fecha, true},
          {14, "FECHA VENCIM.", "15/04/2024", fecha, false},
          {14, "FECHA PAGO", "20/03/2024", "Si hay fecha → cobrada", false},
          {24, "CLIENTE", "Comercial Ejemplo S.L.", "Nombre del cliente", true},
          {16, "CIF CLIENTE", nif, "Mismo NIF/CIF que Clientes", true},
          {14, "IMPORTE", "121.00", "Total con IVA", true},
          {12, "TIPO DE IVA", "21", iva, false},
          {18, "MÉTODO DE PAGO", "transferencia", pago, false},
          {30, "CONCEPTO", "Factura de servicios", "Descripción del trabajo", true},
          {22, "OBSERVACIONES", "", "", false}}},
        {QStringLiteral("6_plantilla_tickets_tpv.xlsx"),
         QStringLiteral("Tickets TPV"),
         0xFF0F766E,
         {{22, "NÚMERO TICKET", "A252026-0000564", "p.ej. A252026-0000564", true},
          {20, "FECHA/HORA", "07/05/2026 12:11", fechaHora, true},
          {24, "CLIENTE", "Cliente Ejemplo", "Vacío = contado", false},
          {32, "CONCEPTO", "Reparación de pantalla", "Descripción del ticket", true},
          {14, "IMPORTE", "121.00", "Total con IVA", true},
          {12, "TIPO DE IVA", "21", iva, false},
          {18, "MÉTODO DE PAGO", "tarjeta", pago, false},
          {16, "OPERADOR", "", "Nombre del cajero", false}}},
        {QStringLiteral("7_plantilla_cierres.xlsx"),
         QStringLiteral("Cierres"),
         0xFF5B21B6,
         {{18, "FECHA APERTURA", "07/05/2026 08:00", fechaHora, false},
          {18, "FECHA CIERRE", "07/05/2026 14:30", fechaHora, true},
          {14, "TOTAL VENTAS", "1250.00", "Importe total", true},
          {12, "Nº TICKETS", "23", "Número de tickets", false},
          {14, "EFECTIVO", "450.00", "Total en efectivo", false},
          {14, "TARJETA", "800.00", "Total con tarjeta", false},
          {14, "TRANSFERENCIA", "0.00", "Total transferencia", false},
          {16, "OPERADOR", "", "Nombre operador", false},
          {22, "NOMBRE CIERRE", "Turno mañana", "Ej: Turno mañana", false}}},
    };
}

// Drops the top (alpha) byte, since the workbook styles here use plain RGB: 0xFF1D4ED8 becomes
// 0x1D4ED8.
std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Initialisation of the local static is thread-safe.
const std::vector<PlantillaDef> &definicionesPlantillas() {
    static const std::vector<PlantillaDef> defs = construirDefiniciones();
    return defs;
}

// Rows and columns count from 0 here, while the reader's messages count sheet rows from 1: row 0
// is the header, 1 the notes and 2 the example. Filled-in data therefore starts at index 3, the
// fourth row of the sheet.
QByteArray construirXlsx(const PlantillaDef &p) {
    LibroXlsx libro;
    libro.hoja(p.titulo);
    LibroXlsx::Estilo cab;
    cab.negrita = true;
    cab.colorLetra = 0xFFFFFF;
    cab.centrado = true;
    cab.ajustarTexto = true;
    cab.fondo = rgb(0xFFC0392B);
    // Required headers get the same red in all templates; only the optional ones take the
    // template's own colour. The fill has to be set before each registration, as both styles are
    // made from the same `cab`.
    const int requerida = libro.estilo(cab);
    cab.fondo = rgb(p.colorCabecera);
    const int opcional = libro.estilo(cab);
    LibroXlsx::Estilo n;
    n.cursiva = true;
    n.colorLetra = rgb(0xFF9E9E9E);
    n.fondo = rgb(0xFFFAFAFA);
    n.tamanoLetra = 8;
    const int nota = libro.estilo(n);
    LibroXlsx::Estilo e;
    e.cursiva = true;
    e.colorLetra = rgb(0xFF757575);
    e.fondo = rgb(0xFFF5F5F5);
    const int ejemplo = libro.estilo(e);
    for (int i = 0; i < int(p.columnas.size()); ++i) {
        const ColumnaPlantilla &c = p.columnas[size_t(i)];
        // The " *" is added only when writing and is not part of the definition's header; the
        // reader ignores it when matching columns.
        libro.texto(0, i, c.req ? c.cabecera + QStringLiteral(" *") : c.cabecera,
                    c.req ? requerida : opcional);
        libro.anchoColumna(i, c.ancho);
        // An empty note still gets a styled cell, so the coloured band runs unbroken across the
        // row. "TELÉFONO 2", with neither note nor example, gets two such blanks.
        if (c.nota.isEmpty())
            libro.vacia(1, i, nota);
        else
            libro.texto(1, i, c.nota, nota);
        // Examples go in as text, even amounts and dates, so "121.00" and "15/03/2024" stay as
        // typed in the definition.
        if (c.ejemplo.isEmpty())
            libro.vacia(2, i, ejemplo);
        else
            libro.texto(2, i, c.ejemplo, ejemplo);
    }
    // The header row is the tallest because its style wraps long titles onto further lines.
    libro.altoFila(0, 36);
    libro.altoFila(1, 18);
    libro.altoFila(2, 20);
    return libro.cerrar();
}

// Returns the folder with native separators, creating it and any missing parents. Throws
// std::runtime_error when the system reports no downloads location or the folder cannot be made.
QString carpetaPlantillas() {
    const QString descargas = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (descargas.isEmpty()) throw std::runtime_error("este equipo no tiene carpeta de descargas");
    const QString carpeta = QDir(descargas).filePath(QStringLiteral("Plantillas_Quexal"));
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    if (!QDir().mkpath(carpeta))
        throw std::runtime_error("no se pudo crear la carpeta " + carpeta.toStdString());
    return QDir::toNativeSeparators(carpeta);
}

// Returns the paths written, in the order of the definitions. The first failure throws and ends
// the run: templates saved before it stay on disk, and their paths are not returned. A file
// already there under a template's name is replaced.
QStringList escribirPlantillas(const QString &carpeta) {
    QStringList rutas;
    for (const PlantillaDef &p : definicionesPlantillas()) {
        const QByteArray bytes = construirXlsx(p);
        const QString ruta = QDir::toNativeSeparators(QDir(carpeta).filePath(p.archivo));
        QSaveFile f(ruta);
        // QSaveFile writes to a temporary file and puts it in place only on commit, so the order
        // of these checks matters: a failed open or a short write throws before commit, and an
        // earlier file of that name is left as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw std::runtime_error("no se pudo escribir " + ruta.toStdString());
        rutas << ruta;
    }
    return rutas;
}

}  // namespace qx
