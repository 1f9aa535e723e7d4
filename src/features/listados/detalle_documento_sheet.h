#pragma once
// The detail of a document: lines, totals, notes, collection summary, print and edit.

#include "features/listados/listado_screen.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

namespace qx {

class DetalleDocumentoSheet : public DialogRedondeado {
    Q_OBJECT
public:
    DetalleDocumentoSheet(const Documento &d, const QColor &color, bool cobrable, QWidget *parent);
Q_SIGNALS:
    void imprimir();
    void editar();
    void cobro();
};

}  // namespace qx
