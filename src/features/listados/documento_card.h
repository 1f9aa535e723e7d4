#pragma once
// One document of the documents list: number, client, date, lines, total and state (with
// "Convertido" once converted), its "Imprimir PDF" and "Editar" buttons and, for invoices,
// the collection badge. The list answers its signals (detail, print, edit, collection).

#include "features/listados/listado_screen.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

namespace qx {

class DocumentoCard : public QFrame {
    Q_OBJECT
public:
    DocumentoCard(const Documento &d, const QColor &color, QWidget *parent);
Q_SIGNALS:
    void abrir();
    void imprimir();
    void editar();
    void cobro();
};

}  // namespace qx
