#pragma once
// PDFs shown on screen and drawn as images. The PDF engine lives in a module loaded the
// first time one of these is used (quexal_visor_pdf, beside the program), so that a start
// that shows no PDF does not load it. When the module cannot be loaded, the viewer is a
// notice saying so and the images are not made.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace qx {

struct OpcionesVisorPdf {
    bool paginasSeguidas = false;  // every page one under another (else one page)
    int espacioEntrePaginas = 0;
    int margen = 0;
};

// A view that shows PDFs fitted to its width.
QWidget *crearVisorPdf(const OpcionesVisorPdf &opciones, QWidget *parent);
// Shows `pdf` in a view made by crearVisorPdf; false when it cannot be read.
bool mostrarEnVisorPdf(QWidget *visor, const QByteArray &pdf);
// The pages of the PDF a view shows (0 with none).
int paginasEnVisorPdf(QWidget *visor);
// Every page of `pdf` drawn `ancho` pixels wide; nullopt when it cannot be read, has no
// page, or the module is missing.
std::optional<QList<QImage>> paginasPdfComoImagenes(const QByteArray &pdf, int ancho);

// Why the module could not be loaded (empty when it was, or was not tried yet).
QString errorModuloPdf();

}  // namespace qx
