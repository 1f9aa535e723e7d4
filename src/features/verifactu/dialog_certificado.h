#pragma once
// Loading the company's certificate for the tax agency: the certificate file (.p12,
// .pfx, or .pem), a separate key file when the PEM keeps it apart, and the password.
// "Guardar certificado" reads and checks them here, on the device, and stores the
// certificate with its key through the backend, which keeps the key encrypted. A file
// that does not give a valid certificate keeps the dialog open with the reason.

#include "sesion/contexto_app.h"
#include "shared/services/verifactu/certificado_empresa.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class DialogCertificado : public DialogRedondeado {
    Q_OBJECT
public:
    DialogCertificado(ContextoApp &app, QWidget *parent);

    // What the file pickers give (tests set them directly too).
    void setArchivo(const QString &nombre, const QByteArray &bytes);
    void setArchivoClave(const QString &nombre, const QByteArray &bytes);
    QLineEdit *campoContrasena() const { return contrasena_; }
    QPushButton *botonGuardar() const { return guardar_; }
    QLabel *etiquetaError() const { return error_; }
    bool guardando() const { return guardando_; }
    // The stored certificate's data once the dialog was accepted.
    std::optional<DatosCertificado> guardado() const { return guardado_; }

    QCoro::Task<void> guardar();

private:
    void elegir(bool clave);
    void mostrarErrorDialogo(const QString &texto);

    ContextoApp &app_;
    QByteArray archivo_, archivoClave_;
    QPushButton *botonArchivo_ = nullptr;
    QPushButton *botonClave_ = nullptr;
    QLineEdit *contrasena_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *guardar_ = nullptr;
    bool guardando_ = false;
    std::optional<DatosCertificado> guardado_;
};

// Shows the dialog: the stored certificate's data, or none when cancelled.
QCoro::Task<std::optional<DatosCertificado>> cargarCertificadoEmpresa(ContextoApp &app,
                                                                      QWidget *contexto);

}  // namespace qx
