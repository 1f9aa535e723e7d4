#include "shared/procesos/exportacion_horas.h"

#include "core/util/fechas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <stdexcept>

#include <xlsxwriter.h>

namespace qx {

namespace {

const char *const kNoGenerado = "No se pudo generar el archivo";

struct Celdas {
    QString empleado, fecha, entrada, salida, estado;
    std::optional<double> horas;
};

Celdas celdasDe(const Fichaje &f, const QDateTime &ahora) {
    Celdas c;
    c.empleado = QString::fromStdString(f.empleadoNombre);
    if (!f.valido()) {
        c.salida = f.salida ? enHoraLocal(*f.salida).toString(QStringLiteral("HH:mm")) : QString();
        c.estado = QStringLiteral("Entrada no válida");
        return c;
    }
    const QDateTime entrada = enHoraLocal(*f.entrada);
    c.fecha = entrada.toString(QStringLiteral("dd/MM/yyyy"));
    c.entrada = entrada.toString(QStringLiteral("HH:mm"));
    c.salida = f.salida ? enHoraLocal(*f.salida).toString(QStringLiteral("HH:mm"))
                        : QStringLiteral("En curso");
    c.horas = horasDecimales(*f.duracionSegundos(ahora));
    c.estado = f.salida ? QStringLiteral("Completado") : QStringLiteral("En curso");
    return c;
}

void texto(lxw_worksheet *hoja, int fila, int col, const QString &t, lxw_format *formato) {
    const QByteArray utf8 = t.toUtf8();
    if (worksheet_write_string(hoja, fila, col, utf8.constData(), formato) != LXW_NO_ERROR)
        throw std::runtime_error(kNoGenerado);
}

void escribirHoja(lxw_workbook *libro, const std::vector<Fichaje> &filas, const QDateTime &ahora) {
    lxw_worksheet *hoja = workbook_add_worksheet(libro, "Fichajes");
    if (!hoja) throw std::runtime_error(kNoGenerado);
    lxw_format *cabecera = workbook_add_format(libro);
    format_set_bold(cabecera);
    format_set_font_color(cabecera, LXW_COLOR_WHITE);
    format_set_bg_color(cabecera, 0x1A916E);
    format_set_align(cabecera, LXW_ALIGN_CENTER);
    lxw_format *horas = workbook_add_format(libro);
    format_set_num_format(horas, "0.00");

    static const char *const titulos[] = {"Empleado", "Fecha", "Entrada",
                                          "Salida",   "Horas", "Estado"};
    static const double anchos[] = {28, 12, 10, 10, 8, 18};
    for (int i = 0; i < 6; ++i) {
        texto(hoja, 0, i, QString::fromLatin1(titulos[i]), cabecera);
        worksheet_set_column(hoja, i, i, anchos[i], nullptr);
    }
    int r = 1;
    for (const Fichaje &f : filas) {
        const Celdas c = celdasDe(f, ahora);
        texto(hoja, r, 0, c.empleado, nullptr);
        texto(hoja, r, 1, c.fecha, nullptr);
        texto(hoja, r, 2, c.entrada, nullptr);
        texto(hoja, r, 3, c.salida, nullptr);
        if (c.horas && worksheet_write_number(hoja, r, 4, *c.horas, horas) != LXW_NO_ERROR)
            throw std::runtime_error(kNoGenerado);
        texto(hoja, r, 5, c.estado, nullptr);
        ++r;
    }
}

}  // namespace

QByteArray libroHorasXlsx(const std::vector<Fichaje> &filas, const QDateTime &ahora) {
    QTemporaryDir carpeta;
    if (!carpeta.isValid()) throw std::runtime_error(kNoGenerado);
    const QByteArray ruta = QFile::encodeName(carpeta.filePath(QStringLiteral("fichajes.xlsx")));
    lxw_workbook *libro = workbook_new(ruta.constData());
    if (!libro) throw std::runtime_error(kNoGenerado);
    try {
        escribirHoja(libro, filas, ahora);
    } catch (...) {
        workbook_close(libro);
        throw;
    }
    if (workbook_close(libro) != LXW_NO_ERROR) throw std::runtime_error(kNoGenerado);
    QFile f(QFile::decodeName(ruta));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(kNoGenerado);
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) throw std::runtime_error(kNoGenerado);
    return bytes;
}

QString guardarLibroHoras(const QByteArray &bytes, const QDateTime &ahora, const QString &carpeta) {
    const QString sello = enHoraLocal(ahora).toString(QStringLiteral("yyyyMMdd_HHmm"));
    QTemporaryFile archivo(
        QDir(carpeta).filePath(QStringLiteral("fichajes_%1_XXXXXX.xlsx").arg(sello)));
    archivo.setAutoRemove(false);
    if (!archivo.open())
        throw std::runtime_error("No se pudo crear el archivo en " + carpeta.toStdString());
    if (archivo.write(bytes) != bytes.size() || !archivo.flush()) {
        archivo.remove();
        throw std::runtime_error("No se pudo escribir el archivo " +
                                 archivo.fileName().toStdString());
    }
    archivo.close();
    return archivo.fileName();
}

}  // namespace qx
