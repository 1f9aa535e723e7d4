/*
 * Collects a certificate file, an optional separate key file and a password, checks them together
 * and hands the result to the activation service. The pickers, or a direct call, fill the two byte
 * buffers through setArchivo and setArchivoClave; guardar reads them only when pressed. Picking
 * and saving are coroutines during which the dialog may be destroyed, so each holds a QPointer and
 * tests it before touching the dialog again. cargarCertificadoEmpresa wraps the whole exchange: it
 * shows the dialog, waits for it to close and returns the stored data.
 */
#include "features/verifactu/dialog_certificado.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "shared/services/verifactu/activacion_verifactu_service.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// 256 * 1024 = 262144 bytes, the size limit passed to the picker for either file.
constexpr qint64 kMaxArchivo = 256 * 1024;

// The caption is aligned left because it doubles as the display of the choice: the chosen file's
// name later replaces it.
QPushButton *botonArchivo(const QString &texto, const QString &nombre, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setProperty("qxVariante", QStringLiteral("texto"));
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); "
                                    "text-align: left; }"));
    return b;
}

}  // namespace

DialogCertificado::DialogCertificado(ContextoApp &app, QWidget *parent)
    : DialogRedondeado(parent, 20), app_(app) {
    setObjectName(QStringLiteral("dialogoCertificado"));
    const QXTheme &tema = QXTheme::de(this);
    auto *col = contenido();
    col->setSpacing(10);
    auto *titulo = new QLabel(QStringLiteral("Certificado de la empresa"), this);
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    col->addWidget(titulo);
    auto *texto = new QLabel(
        QStringLiteral("El certificado electrónico con que se envían los registros a la AEAT: "
                       "un archivo .p12 o .pfx con su contraseña, o un .pem con su clave "
                       "privada. La clave se guarda cifrada."),
        this);
    texto->setWordWrap(true);
    texto->setMinimumWidth(400);
    col->addWidget(texto);
    botonArchivo_ = botonArchivo(QStringLiteral("Elegir certificado (.p12, .pfx, .pem)"),
                                 QStringLiteral("botonArchivoCertificado"), this);
    botonClave_ = botonArchivo(QStringLiteral("Clave privada aparte (.pem, .key), si la hay"),
                               QStringLiteral("botonArchivoClave"), this);
    col->addWidget(botonArchivo_);
    col->addWidget(botonClave_);
    contrasena_ = new QLineEdit(this);
    contrasena_->setObjectName(QStringLiteral("campoContrasena"));
    contrasena_->setPlaceholderText(QStringLiteral("Contraseña del certificado"));
    contrasena_->setEchoMode(QLineEdit::Password);
    col->addWidget(contrasena_);
    error_ = crearEtiquetaError(this, QStringLiteral("errorCertificado"));
    col->addWidget(error_);
    const auto [cancelar, principal] = botonesPie(col, QStringLiteral("Guardar certificado"),
                                                  QStringLiteral("botonGuardarCertificado"), this);
    guardar_ = principal;
    guardar_->setAutoDefault(false);
    connect(botonArchivo_, &QPushButton::clicked, this, [this] { elegir(false); });
    connect(botonClave_, &QPushButton::clicked, this, [this] { elegir(true); });
    // Cancelling is ignored while a save is running: the certificate may already be on its way,
    // and closing as cancelled would report none although it was stored.
    connect(cancelar, &QPushButton::clicked, this, [this] {
        if (!guardando_) reject();
    });
    // guardar is a coroutine and a click handler cannot await it, so it is started and left to
    // finish on its own.
    connect(guardar_, &QPushButton::clicked, this, [this] { sinEsperar(guardar()); });
}

// Only keeps the bytes; nothing is checked until guardar. The error is hidden because it spoke of
// the earlier choice.
void DialogCertificado::setArchivo(const QString &nombre, const QByteArray &bytes) {
    archivo_ = bytes;
    botonArchivo_->setText(nombre);
    error_->hide();
}

void DialogCertificado::setArchivoClave(const QString &nombre, const QByteArray &bytes) {
    archivoClave_ = bytes;
    botonClave_->setText(nombre);
    error_->hide();
}

// The coroutine lambda captures nothing and takes its values as parameters: those are copied into
// the coroutine's frame, while captures would die with the temporary lambda at the first
// suspension.
void DialogCertificado::elegir(bool clave) {
    QPointer<DialogCertificado> yo(this);
    sinEsperar([](QPointer<DialogCertificado> yo, bool clave) -> QCoro::Task<void> {
        const QString filtro = clave ? QStringLiteral("Clave privada (*.pem *.key)")
                                     : QStringLiteral("Certificados (*.p12 *.pfx *.pem *.crt)");
        const auto a =
            co_await elegirArchivo(yo, QStringLiteral("Elegir archivo"), filtro, kMaxArchivo);
        // Ends quietly when the dialog has gone or the picker gave no file; an earlier choice then
        // stays as it was.
        if (!yo || !a) co_return;
        // An empty file is reported here and does not replace the bytes already held.
        if (a->bytes.isEmpty()) {
            yo->mostrarErrorDialogo(QStringLiteral("No se pudo leer el archivo elegido"));
            co_return;
        }
        if (clave)
            yo->setArchivoClave(a->nombre, a->bytes);
        else
            yo->setArchivo(a->nombre, a->bytes);
    }(yo, clave));
}

void DialogCertificado::mostrarErrorDialogo(const QString &texto) {
    error_->setText(texto);
    error_->show();
    // Showing the message needs more height, so the dialog is resized to fit it.
    adjustSize();
}

// Validates first and saves afterwards, so bad input never reaches the service. On success the
// dialog closes; on failure it stays open with the files and password in place for another try.
QCoro::Task<void> DialogCertificado::guardar() {
    // A second call during a save returns at once, even when it does not come from the disabled
    // button.
    if (guardando_) co_return;
    CertificadoEmpresa c;
    try {
        // Checked against the program's clock, before anything is marked as busy: on an error
        // there is no state to restore.
        c = leerCertificadoEmpresa(archivo_, archivoClave_, contrasena_->text(),
                                   Clock::actual().now());
    } catch (const ErrorCertificado &e) {
        mostrarErrorDialogo(QString::fromUtf8(e.what()));
        co_return;
    }
    QPointer<DialogCertificado> yo(this);
    guardando_ = true;
    guardar_->setEnabled(false);
    // Copied now because c is moved into the service below and cannot be relied on afterwards.
    const DatosCertificado datos = c.datos;
    try {
        // Obtained inside the try, so a failure to get the service or the company's id is shown
        // like a failed save.
        ActivacionVerifactuService servicio =
            app_.repositorios.activacionVerifactu(app_.sesion.empresaId.value());
        co_await servicio.guardarCertificado(std::move(c));
    } catch (const std::exception &e) {
        // With the dialog gone there is nobody to show the error to, and its members must not be
        // touched.
        if (!yo) co_return;
        guardando_ = false;
        guardar_->setEnabled(true);
        mostrarErrorDialogo(QStringLiteral("Error al guardar el certificado: ") +
                            QString::fromUtf8(e.what()));
        co_return;
    }
    if (!yo) co_return;
    guardando_ = false;
    // Set before accept, since closing the dialog lets the waiting caller go on and read it.
    guardado_ = datos;
    accept();
}

QCoro::Task<std::optional<DatosCertificado>> cargarCertificadoEmpresa(ContextoApp &app,
                                                                      QWidget *contexto) {
    // Without a context widget the dialog has no parent. With one, it belongs to that window and
    // is destroyed with it, which the QPointer detects.
    QPointer<DialogCertificado> d =
        new DialogCertificado(app, contexto ? contexto->window() : nullptr);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    // The dialog was destroyed while open: this counts as cancelled.
    if (!d) co_return std::nullopt;
    // Read before the deletion is requested; any result other than Accepted gives none.
    const auto datos = r == QDialog::Accepted ? d->guardado() : std::nullopt;
    d->deleteLater();
    co_return datos;
}

}  // namespace qx
