#include "shared/widgets/visor_pdf.h"

#include "core/util/categorias_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QWidget>

namespace qx {

namespace {

using CrearVisorPdf = QWidget *(*)(QWidget *, bool, int, int);
using MostrarVisorPdf = bool (*)(QWidget *, const QByteArray &);
using PaginasVisorPdf = int (*)(QWidget *);
using ImagenesPdf = bool (*)(const QByteArray &, int, QList<QImage> *);

struct ModuloVisorPdf {
    CrearVisorPdf crear = nullptr;
    MostrarVisorPdf mostrar = nullptr;
    PaginasVisorPdf paginas = nullptr;
    ImagenesPdf imagenes = nullptr;
    QString error;
};

// Where the module is looked for: beside the program, then in the folder above it (the
// tests and benchmarks run from folders beside the program's). Never a path fixed at
// build time: a program installed elsewhere would load whatever lies there.
QStringList rutasModuloPdf() {
    const QDir aqui(QCoreApplication::applicationDirPath());
    const QString nombre = QStringLiteral(QUEXAL_NOMBRE_MODULO_PDF);
    return {aqui.filePath(nombre), aqui.filePath(QStringLiteral("../") + nombre)};
}

ModuloVisorPdf cargarModuloPdf() {
    ModuloVisorPdf m;
    for (const QString &ruta : rutasModuloPdf()) {
        // Never unloaded: the widgets it makes live on.
        auto *lib = new QLibrary(ruta);
        if (!lib->load()) {
            if (m.error.isEmpty()) m.error = lib->errorString();
            delete lib;
            continue;
        }
        m.crear = reinterpret_cast<CrearVisorPdf>(lib->resolve("qx_visor_pdf_crear"));
        m.mostrar = reinterpret_cast<MostrarVisorPdf>(lib->resolve("qx_visor_pdf_mostrar"));
        m.paginas = reinterpret_cast<PaginasVisorPdf>(lib->resolve("qx_visor_pdf_paginas"));
        m.imagenes = reinterpret_cast<ImagenesPdf>(lib->resolve("qx_pdf_paginas_imagen"));
        if (m.crear && m.mostrar && m.paginas && m.imagenes) {
            m.error.clear();
            return m;
        }
        m = ModuloVisorPdf{};
        m.error = QStringLiteral("el módulo %1 no es de esta versión").arg(ruta);
    }
    qCWarning(lcPlataforma).noquote() << "No se pudo cargar el visor de PDF:" << m.error;
    return m;
}

const ModuloVisorPdf &moduloPdf() {
    static const ModuloVisorPdf m = cargarModuloPdf();
    return m;
}

}  // namespace

QWidget *crearVisorPdf(const OpcionesVisorPdf &o, QWidget *parent) {
    const ModuloVisorPdf &m = moduloPdf();
    if (m.crear) return m.crear(parent, o.paginasSeguidas, o.espacioEntrePaginas, o.margen);
    auto *aviso = new QLabel(
        QStringLiteral("No se puede mostrar el PDF: falta el visor de PDF de Quexal. Vuelva a "
                       "instalar el programa."),
        parent);
    aviso->setObjectName(QStringLiteral("avisoVisorPdf"));
    aviso->setWordWrap(true);
    aviso->setAlignment(Qt::AlignCenter);
    return aviso;
}

bool mostrarEnVisorPdf(QWidget *visor, const QByteArray &pdf) {
    const ModuloVisorPdf &m = moduloPdf();
    return m.mostrar && visor && m.mostrar(visor, pdf);
}

int paginasEnVisorPdf(QWidget *visor) {
    const ModuloVisorPdf &m = moduloPdf();
    return m.paginas && visor ? m.paginas(visor) : 0;
}

std::optional<QList<QImage>> paginasPdfComoImagenes(const QByteArray &pdf, int ancho) {
    const ModuloVisorPdf &m = moduloPdf();
    QList<QImage> paginas;
    if (!m.imagenes || !m.imagenes(pdf, ancho, &paginas)) return std::nullopt;
    return paginas;
}

QString errorModuloPdf() { return moduloPdf().error; }

}  // namespace qx
