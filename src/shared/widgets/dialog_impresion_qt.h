#pragma once
// The system print dialog (Qt print support) behind the DialogImpresion interface that
// the printouts know. The document's own pages are painted on the printer the user
// chose: the laid-out model, not a picture of it.

#include "core/platform/impresoras.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qx {

namespace detalle {

// Answers once: with the dialog's result, or "cancelled" when the dialog is destroyed
// before it finished (its window closed with the program), so the caller never waits
// forever.
class EsperaDialog : public QObject {
    Q_OBJECT
public:
    explicit EsperaDialog(QDialog *dialogo) {
        connect(dialogo, &QDialog::finished, this, &EsperaDialog::responder);
        connect(dialogo, &QObject::destroyed, this, [this] { responder(QDialog::Rejected); });
    }
    void responder(int resultado) {
        if (respondida_) return;
        respondida_ = true;
        Q_EMIT respuesta(resultado);
    }
    bool respondida() const { return respondida_; }

Q_SIGNALS:
    void respuesta(int resultado);

private:
    bool respondida_ = false;
};

}  // namespace detalle

class DialogImpresionQt final : public DialogImpresion {
public:
    // `padre`: the window the dialog belongs to (may be null).
    explicit DialogImpresionQt(QWidget *padre = nullptr) : padre_(padre) {}
    QCoro::Task<bool> mostrar(QString trabajo, DocumentoImpresion documento) override;

private:
    QPointer<QWidget> padre_;
};

// The save dialog for a PDF (title, proposed name or path), without a nested loop: the
// chosen path, none when cancelled. Object name "dialogoGuardarPdf".
QCoro::Task<std::optional<QString>> elegirRutaPdf(QWidget *padre, QString titulo,
                                                  QString propuesto);

}  // namespace qx
