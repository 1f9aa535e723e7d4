/*
 * Builds an hours sheet in memory and, as a separate step, writes the bytes to a new file with a
 * name of its own. The two public functions share no state: the caller carries the bytes from one
 * to the other. Each period is first turned into display texts by celdasDe and then placed by
 * escribirHoja, with one `ahora` for all rows.
 */
#include "shared/procesos/exportacion_horas.h"

#include "core/platform/libro_xlsx.h"
#include "core/util/fechas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <stdexcept>

namespace qx {

namespace {

// `horas` without a value means the cell is not written at all, so an unreadable period never
// shows as 0.00.
struct Celdas {
    QString empleado, fecha, entrada, salida, estado;
    std::optional<double> horas;
};

Celdas celdasDe(const Fichaje &f, const QDateTime &ahora) {
    Celdas c;
    c.empleado = QString::fromStdString(f.empleadoNombre);
    // The dereferences of `entrada` and of the duration further down rely on this return: they are
    // reached only when valido() was true.
    if (!f.valido()) {
        c.salida = f.salida ? enHoraLocal(*f.salida).toString(QStringLiteral("HH:mm")) : QString();
        c.estado = QStringLiteral("Entrada no válida");
        return c;
    }
    const QDateTime entrada = enHoraLocal(*f.entrada);
    c.fecha = formatearFecha(entrada);
    c.entrada = entrada.toString(QStringLiteral("HH:mm"));
    c.salida = f.salida ? enHoraLocal(*f.salida).toString(QStringLiteral("HH:mm"))
                        : QStringLiteral("En curso");
    c.horas = horasDecimales(*f.duracionSegundos(ahora));
    c.estado = f.salida ? QStringLiteral("Completado") : QStringLiteral("En curso");
    return c;
}

void escribirHoja(LibroXlsx &libro, const std::vector<Fichaje> &filas, const QDateTime &ahora) {
    libro.hoja(QStringLiteral("Fichajes"));
    LibroXlsx::Estilo cab;
    cab.negrita = true;
    cab.colorLetra = 0xFFFFFF;
    cab.fondo = 0x1A916E;
    cab.centrado = true;
    const int cabecera = libro.estilo(cab);
    LibroXlsx::Estilo h;
    h.formatoNumero = QStringLiteral("0.00");
    const int horas = libro.estilo(h);

    static const char *const titulos[] = {"Empleado", "Fecha", "Entrada",
                                          "Salida",   "Horas", "Estado"};
    static const double anchos[] = {28, 12, 10, 10, 8, 18};
    // The 6 must match both arrays and the column numbers used in the row loop below; a new column
    // has to be added in all of them.
    for (int i = 0; i < 6; ++i) {
        libro.texto(0, i, QString::fromLatin1(titulos[i]), cabecera);
        libro.anchoColumna(i, anchos[i]);
    }
    int r = 1;
    for (const Fichaje &f : filas) {
        const Celdas c = celdasDe(f, ahora);
        libro.texto(r, 0, c.empleado);
        libro.texto(r, 1, c.fecha);
        libro.texto(r, 2, c.entrada);
        libro.texto(r, 3, c.salida);
        if (c.horas) libro.numero(r, 4, *c.horas, horas);
        libro.texto(r, 5, c.estado);
        ++r;
    }
}

}  // namespace

QByteArray libroHorasXlsx(const std::vector<Fichaje> &filas, const QDateTime &ahora) {
    LibroXlsx libro;
    escribirHoja(libro, filas, ahora);
    return libro.cerrar();
}

QString guardarLibroHoras(const QByteArray &bytes, const QDateTime &ahora, const QString &carpeta) {
    const QString sello = enHoraLocal(ahora).toString(QStringLiteral("yyyyMMdd_HHmm"));
    // The result is not looked at here: a folder that could not be made shows up as the failed
    // open() below.
    QDir().mkpath(carpeta);
    // Qt replaces the XXXXXX and keeps the ending, so two exports within the same minute get
    // different names. For 5 March 2024 at 14:07 local time the name starts with
    // fichajes_20240305_1407_.
    QTemporaryFile archivo(
        QDir(carpeta).filePath(QStringLiteral("fichajes_%1_XXXXXX.xlsx").arg(sello)));
    // The destructor would otherwise delete the file on return; in exchange, the failure branch
    // has to remove it by hand.
    archivo.setAutoRemove(false);
    if (!archivo.open())
        throw std::runtime_error("No se pudo crear el archivo en " + carpeta.toStdString());
    // write() may only fill a buffer, so flush() is needed for a full disk to be noticed here.
    if (archivo.write(bytes) != bytes.size() || !archivo.flush()) {
        archivo.remove();
        throw std::runtime_error("No se pudo escribir el archivo " +
                                 archivo.fileName().toStdString());
    }
    archivo.close();
    return archivo.fileName();
}

}  // namespace qx
