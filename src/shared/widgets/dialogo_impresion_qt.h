#pragma once
// The system print dialog (Qt print support) behind the DialogoImpresion interface that
// the printouts know. The document's own pages are painted on the printer the user
// chose: the laid-out model, not a picture of it.

#include "core/platform/impresoras.h"

#include <QPointer>
#include <QWidget>

namespace qx {

class DialogoImpresionQt final : public DialogoImpresion {
public:
    // `padre`: the window the dialog belongs to (may be null).
    explicit DialogoImpresionQt(QWidget *padre = nullptr) : padre_(padre) {}
    QCoro::Task<bool> mostrar(QString trabajo, DocumentoImpresion documento) override;

private:
    QPointer<QWidget> padre_;
};

}  // namespace qx
