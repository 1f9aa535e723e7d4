// The PDF viewer and page renderer, built as a module the program loads the first time
// it shows or draws a PDF (shared/widgets/visor_pdf.h): the PDF engine is a large library,
// and a start-up that shows no PDF does without it. Only Qt types cross the boundary,
// through the C functions below.

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPdfDocument>
#include <QPdfView>
#include <QWidget>

#include <algorithm>

namespace {

// The view with the document it shows and the buffer the document reads: the document
// goes before the view it signals, and before its buffer.
class VistaPdfModulo : public QPdfView {
public:
    explicit VistaPdfModulo(QWidget *parent)
        : QPdfView(parent), documento_(new QPdfDocument), buffer_(new QBuffer(this)) {
        setDocument(documento_);
    }
    ~VistaPdfModulo() override {
        setDocument(nullptr);
        delete documento_;
    }

    bool mostrar(const QByteArray &pdf) {
        documento_->close();
        buffer_->close();
        buffer_->setData(pdf);
        buffer_->open(QIODevice::ReadOnly);
        documento_->load(buffer_);
        return documento_->status() == QPdfDocument::Status::Ready;
    }
    int paginas() const { return documento_->pageCount(); }

private:
    QPdfDocument *documento_;
    QBuffer *buffer_;
};

VistaPdfModulo *vistaModulo(QWidget *visor) { return dynamic_cast<VistaPdfModulo *>(visor); }

}  // namespace

extern "C" {

// A view fitted to its width: one page (`seguidas` false) or every page one under another.
Q_DECL_EXPORT QWidget *qx_visor_pdf_crear(QWidget *parent, bool seguidas, int espacio, int margen) {
    auto *vista = new VistaPdfModulo(parent);
    vista->setPageMode(seguidas ? QPdfView::PageMode::MultiPage : QPdfView::PageMode::SinglePage);
    vista->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    vista->setPageSpacing(espacio);
    vista->setDocumentMargins(QMargins(margen, margen, margen, margen));
    return vista;
}

// Shows `pdf` (copied) in a view made by qx_visor_pdf_crear; false when it cannot be read.
Q_DECL_EXPORT bool qx_visor_pdf_mostrar(QWidget *visor, const QByteArray &pdf) {
    VistaPdfModulo *vista = vistaModulo(visor);
    return vista && vista->mostrar(pdf);
}

Q_DECL_EXPORT int qx_visor_pdf_paginas(QWidget *visor) {
    VistaPdfModulo *vista = vistaModulo(visor);
    return vista ? vista->paginas() : 0;
}

// Every page of `pdf` drawn `ancho` pixels wide, keeping its proportions; false when the
// PDF cannot be read or has no page.
Q_DECL_EXPORT bool qx_pdf_paginas_imagen(const QByteArray &pdf, int ancho, QList<QImage> *paginas) {
    QByteArray copia = pdf;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.status() != QPdfDocument::Status::Ready || doc.pageCount() == 0) return false;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QSizeF pt = doc.pagePointSize(i);
        const QSize px(ancho, int(pt.height() * ancho / std::max(1.0, pt.width())));
        paginas->append(doc.render(i, px));
    }
    return true;
}

}  // extern "C"
