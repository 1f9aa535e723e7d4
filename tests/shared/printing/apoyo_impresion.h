#pragma once
// Reading printed PDFs back in the printing tests: their text (pdftotext, with the
// layout kept so a row stays on one line), the QR codes they carry (pdftoppm, then
// zbarimg), and recording stand-ins of the printers, the print dialog and sharing.

#include "core/platform/impresoras.h"
#include "shared/models/taller.h"
#include "shared/models/tenant_config.h"
#include "shared/models/ticket.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <vector>

namespace qxtest::impresion {

// The bar whose header the printed tickets and closings carry.
inline qx::TenantConfig barLaPlaza() {
    qx::TenantConfig c;
    c.nombreEmpresa = "Bar La Plaza";
    c.cif = "B98765430";
    c.direccion = "Calle Mayor 3";
    c.cp = "46001";
    c.poblacion = "Valencia";
    c.telefono = "963000000";
    return c;
}

// The workshop's repair R-0007, Ana's mobile taken in on 4 March 2025 at 10:05: what every
// printed work order and reception ticket of it starts from.
inline qx::Reparacion reparacionTaller() {
    qx::Reparacion r;
    r.id = "6f1c2d3e-0000-4000-8000-000000000007";
    r.clienteNombre = "Ana García";
    r.clienteTelefono = "600 123 456";
    r.dispositivoTipo = "Móvil";
    r.marca = "Xiaomi";
    r.modelo = "Redmi Note 12";
    r.fechaEntrada = QDateTime(QDate(2025, 3, 4), QTime(10, 5), Qt::LocalTime);
    r.numeroReparacion = "R-0007";
    return r;
}

// The workshop's order C-0012 for Bea, taken on 5 March 2025, due on the 10th at 17:30.
inline qx::PedidoCita pedidoTaller() {
    qx::PedidoCita p;
    p.id = "9a8b7c6d-0000-4000-8000-000000000012";
    p.clienteNombre = "Bea López";
    p.numeroPedido = "C-0012";
    p.fechaEntrada = QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::LocalTime);
    p.fechaCita = QDateTime(QDate(2025, 3, 10), QTime(17, 30), Qt::LocalTime);
    return p;
}

// One sold line of a ticket, VAT 21 % unless given.
inline qx::LineaTicket linea(std::string nombre, double precio, double cantidad, double iva = 21) {
    qx::LineaTicket l;
    l.nombre = std::move(nombre);
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = iva;
    return l;
}

// A printed number as exact decimal units of 10^-`decimales`: "1.234,5678" (comma
// decimals) or "0.125" (point decimals, no grouping).
inline long long unidadesImpresas(QString t, int decimales, bool comaDecimal) {
    t.remove(QStringLiteral(" €")).remove(QLatin1Char('%'));
    if (comaDecimal) t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    const bool negativo = t.startsWith(QLatin1Char('-'));
    if (negativo) t.remove(0, 1);
    QString entero = t.section(QLatin1Char('.'), 0, 0), fraccion = t.section(QLatin1Char('.'), 1);
    fraccion = fraccion.leftJustified(decimales, QLatin1Char('0'));
    const long long v = (entero + fraccion).toLongLong();
    return negativo ? -v : v;
}

// Whether a printed line adds up: quantity × unit price less the discount (percent) is the
// printed amount to the cent, worked out exactly on the printed digits (quantity with a
// point, the others with a comma).
inline bool lineaCuadra(const QString &cantidad, const QString &precio, const QString &importe,
                        const QString &descuento = QStringLiteral("0")) {
    const __int128 q = unidadesImpresas(cantidad, 3, false);  // 10^-3
    const __int128 p = unidadesImpresas(precio, 4, true);     // 10^-4
    const __int128 d = unidadesImpresas(descuento, 2, true);  // 10^-2 percent
    const __int128 exacto = q * p * (10000 - d);              // 10^-11 euros
    const __int128 mag = exacto < 0 ? -exacto : exacto;
    const long long centimos = (long long)((mag + 500000000) / 1000000000);  // half away
    return (exacto < 0 ? -centimos : centimos) == unidadesImpresas(importe, 2, true);
}

// The line rows of a document PDF as textoPdf gives them ("Name 1,50 ud. 40,00 10% 21%
// 54,00"; a name with a description stands on the line above): quantity (with a point),
// unit price,
// discount ("0" for "-") and amount. A quantity cell that wrapped (its number on the line
// above the row, its unit below) is taken from above.
struct FilaDocumentoImpresa {
    QString cantidad, precio, descuento, importe;
};
inline std::vector<FilaDocumentoImpresa> filasDocumento(const QStringList &lineas) {
    static const QRegularExpression fila(QStringLiteral(
        "^(?:.+? )?"
        "?(?:(-?[\\d.]*\\d(?:,\\d{2,3})?)[ \\x{00A0}]ud\\. )?(-?[\\d.]*\\d,\\d{2,4}) "
        "(-|[\\d,]+%) [\\d,]+% (-?[\\d.]*\\d,\\d{2})$"));
    static const QRegularExpression numero(QStringLiteral("^-?[\\d.]*\\d(?:,\\d{2,3})?$"));
    std::vector<FilaDocumentoImpresa> r;
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const auto m = fila.match(lineas[i]);
        if (!m.hasMatch()) continue;
        QString cantidad = m.captured(1);
        if (cantidad.isEmpty() && i > 0 && numero.match(lineas[i - 1]).hasMatch())
            cantidad = lineas[i - 1];
        // Printed in the Spanish form ("1.234,50"); given back with a point (1234.50).
        cantidad.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        const QString dto =
            m.captured(3) == QStringLiteral("-") ? QStringLiteral("0") : m.captured(3);
        r.push_back({cantidad, m.captured(2), dto, m.captured(4)});
    }
    return r;
}

inline bool hayHerramientas() {
    for (const char *p : {"pdftotext", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QLatin1String(p)).isEmpty()) return false;
    return true;
}

inline QByteArray ejecutar(const QString &programa, const QStringList &args) {
    QProcess p;
    p.start(programa, args);
    if (!p.waitForFinished(60000)) throw std::runtime_error("no terminó " + programa.toStdString());
    return p.readAllStandardOutput();
}

// The text of `pdf`, ligatures spelt out, each run of blanks made one blank, one string per
// non-empty line.
inline QStringList textoPdf(const QByteArray &pdf) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    const QString texto = QString::fromUtf8(ejecutar(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), archivo, QStringLiteral("-")}));
    QStringList lineas;
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    for (QString l : texto.split(QLatin1Char('\n'))) {
        // Compatibility forms undone: the typeface sets "fi" as one ligature glyph.
        l = l.normalized(QString::NormalizationForm_KC)
                .replace(blancos, QStringLiteral(" "))
                .trimmed();
        if (!l.isEmpty()) lineas << l;
    }
    return lineas;
}

// The text of each page of `pdf` (pdftotext ends every page with a form feed), lines as
// textoPdf gives them.
inline QList<QStringList> textoPorPagina(const QByteArray &pdf) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    const QString texto = QString::fromUtf8(ejecutar(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), archivo, QStringLiteral("-")}));
    QList<QStringList> paginas;
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    QStringList paginasTexto = texto.split(QLatin1Char('\f'));
    if (!paginasTexto.isEmpty() && paginasTexto.last().trimmed().isEmpty())
        paginasTexto.removeLast();
    for (const QString &p : paginasTexto) {
        QStringList lineas;
        for (QString l : p.split(QLatin1Char('\n'))) {
            l = l.normalized(QString::NormalizationForm_KC)
                    .replace(blancos, QStringLiteral(" "))
                    .trimmed();
            if (!l.isEmpty()) lineas << l;
        }
        paginas << lineas;
    }
    return paginas;
}

// The QR codes of the first page, decoded.
inline QStringList qrDelPdf(const QByteArray &pdf) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    ejecutar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
              archivo, dir.filePath(QStringLiteral("p"))});
    QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("p*.png")});
    if (pngs.isEmpty()) return {};
    const QString salida = QString::fromUtf8(
        ejecutar(QStringLiteral("zbarimg"),
                 {QStringLiteral("-q"), QStringLiteral("--raw"), dir.filePath(pngs.first())}));
    return salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A recording stand-in of the system's printers.
class ImpresorasGrabadas final : public qx::Impresoras {
public:
    std::vector<qx::ImpresoraSistema> instaladas;
    bool listarFalla = false;
    bool respuesta = true;       // what a direct print answers
    bool imprimirFalla = false;  // a direct print throws
    struct Trabajo {
        QString impresora, nombre;
        QByteArray datos;
        bool crudo = false;
    };
    std::vector<Trabajo> trabajos;

    QCoro::Task<std::vector<qx::ImpresoraSistema>> listar() override {
        if (listarFalla) throw std::runtime_error("sin CUPS");
        // A copy: g++ 12 moves a member named in co_return, which emptied the list.
        std::vector<qx::ImpresoraSistema> copia = instaladas;
        co_return copia;
    }
    QCoro::Task<bool> imprimir(QString impresora, QString trabajo,
                               qx::DocumentoImpresion d) override {
        if (imprimirFalla) throw std::runtime_error("fallo");
        trabajos.push_back({impresora, trabajo, d.pdf, false});
        co_return respuesta;
    }
    QCoro::Task<bool> enviarCrudo(QString impresora, QString trabajo, QByteArray datos) override {
        trabajos.push_back({impresora, trabajo, datos, true});
        co_return respuesta;
    }
};

class DialogGrabado final : public qx::DialogImpresion {
public:
    bool respuesta = true;
    bool falla = false;      // the dialog throws, as a printer that cannot be reached
    QStringList abiertos;    // job names
    QStringList propuestas;  // the printer each dialog was to open on
    QByteArray ultimo;       // the last document's PDF
    QCoro::Task<bool> mostrar(QString trabajo, qx::DocumentoImpresion d) override {
        abiertos << trabajo;
        propuestas << d.impresoraPropuesta;
        if (falla) throw std::runtime_error("la impresora no responde");
        if (!d.modelo || d.pdf.isEmpty()) throw std::runtime_error("documento vacío");
        ultimo = d.pdf;
        co_return respuesta;
    }
};

class CompartirGrabado final : public qx::Compartir {
public:
    QStringList nombres;
    QByteArray ultimo;
    QCoro::Task<QString> compartir(QString nombre, QByteArray pdf) override {
        nombres << nombre;
        ultimo = pdf;
        co_return QStringLiteral("/compartidos/") + nombre;
    }
};

}  // namespace qxtest::impresion
