/*
 * Forwards PDF viewing and drawing to four functions found by name in a separately loaded module.
 * The first public call loads it through moduloPdf, and the outcome, good or bad, is kept for the
 * rest of the process. Each wrapper tests its own pointer first, so without the module callers get
 * a notice label, false, 0 or nullopt.
 */
#include "shared/widgets/visor_pdf.h"

#include "core/platform/modulo_del_programa.h"

#include <QLabel>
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

ModuloVisorPdf cargarModuloPdf() {
    const ModuloDelPrograma cargado = cargarModuloDelPrograma(
        QStringLiteral(QUEXAL_NOMBRE_MODULO_PDF),
        {QStringLiteral("qx_visor_pdf_crear"), QStringLiteral("qx_visor_pdf_mostrar"),
         QStringLiteral("qx_visor_pdf_paginas"), QStringLiteral("qx_pdf_paginas_imagen")},
        QStringLiteral("el visor de PDF"));
    ModuloVisorPdf m;
    m.error = cargado.error;
    if (cargado.funciones.isEmpty()) return m;
    // The indexes follow the order of the names requested above. Changing one list without the
    // other would cast an address to the wrong signature.
    m.crear = reinterpret_cast<CrearVisorPdf>(cargado.funciones[0]);
    m.mostrar = reinterpret_cast<MostrarVisorPdf>(cargado.funciones[1]);
    m.paginas = reinterpret_cast<PaginasVisorPdf>(cargado.funciones[2]);
    m.imagenes = reinterpret_cast<ImagenesPdf>(cargado.funciones[3]);
    return m;
}

const ModuloVisorPdf &moduloPdf() {
    // Initialised once, even with several threads calling; a failed load is not tried again until
    // the program restarts.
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
    // When the load yields no functions this pointer is null too, so the notice label is not
    // handed to the module as a viewer.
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

// Asking for the error performs the load itself if nothing has done so yet.
QString errorModuloPdf() { return moduloPdf().error; }

}  // namespace qx
