/*
 * Asks for a new PIN twice and gives it back to a coroutine. Both the button and Return in the
 * second field lead to intentar, which either shows the error from comprobar and leaves the dialog
 * open, or keeps the PIN and accepts. pedirNuevoPinAdmin opens the dialog, waits for it to close
 * and reads the result; storing the PIN is left to its caller.
 */
#include "features/home/dialog_pin_admin.h"

#include "shared/services/alta_empresa.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qx {

namespace {

QLineEdit *campoOculto(const QString &ayuda, const QString &nombre, QWidget *padre) {
    auto *c = new QLineEdit(padre);
    c->setObjectName(nombre);
    c->setPlaceholderText(ayuda);
    c->setEchoMode(QLineEdit::Password);
    c->setMaxLength(6);
    c->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    // The pattern accepts short and empty entries on purpose: QLineEdit emits returnPressed only
    // for acceptable input, so a stricter one would make Return do nothing instead of showing the
    // error. The minimum length is left to comprobar.
    c->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), c));
    return c;
}

}  // namespace

DialogPinAdmin::DialogPinAdmin(QWidget *parent) : DialogRedondeado(parent, 20) {
    setObjectName(QStringLiteral("dialogoPinAdmin"));
    const QXTheme &tema = QXTheme::de(this);
    auto *col = contenido();
    col->setSpacing(12);
    auto *titulo = new QLabel(QStringLiteral("Crea el PIN de administrador"), this);
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    col->addWidget(titulo);
    auto *texto = new QLabel(QStringLiteral("Esta empresa aún no tiene PIN de administrador. "
                                            "Elige uno de 4 a 6 cifras: se pedirá para entrar "
                                            "en las opciones."),
                             this);
    texto->setWordWrap(true);
    texto->setMinimumWidth(340);
    col->addWidget(texto);
    pin_ = campoOculto(QStringLiteral("PIN (4 a 6 cifras)"), QStringLiteral("campoPin"), this);
    repetir_ = campoOculto(QStringLiteral("Repite el PIN"), QStringLiteral("campoRepetir"), this);
    col->addWidget(pin_);
    col->addWidget(repetir_);
    error_ = crearEtiquetaError(this, QStringLiteral("errorPin"));
    col->addWidget(error_);
    const auto [cancelar, principal] =
        botonesPie(col, QStringLiteral("Guardar PIN"), QStringLiteral("botonGuardarPin"), this);
    guardar_ = principal;
    guardar_->setDefault(true);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(guardar_, &QPushButton::clicked, this, [this] { intentar(); });
    connect(repetir_, &QLineEdit::returnPressed, this, [this] { intentar(); });
}

QString DialogPinAdmin::comprobar(const QString &pin, const QString &repetido) {
    // The first entry is judged before the two are compared, so a pair that is both inadmissible
    // and different reports the length.
    if (!pinAdmisible(pin.toStdString()))
        return QStringLiteral("El PIN debe tener de 4 a 6 cifras");
    if (pin != repetido) return QStringLiteral("Los dos PIN no coinciden");
    return {};
}

void DialogPinAdmin::intentar() {
    const QString error = comprobar(pin_->text(), repetir_->text());
    if (!error.isEmpty()) {
        error_->setText(error);
        error_->show();
        return;
    }
    // Kept before accept(), so that pin() already answers when whoever waits for the close
    // resumes.
    resultado_ = pin_->text();
    accept();
}

QCoro::Task<std::optional<QString>> pedirNuevoPinAdmin(QWidget *contexto) {
    // Guarded because the dialog is a child of the window and goes with it if the window is
    // destroyed during the wait; that counts as a cancel.
    QPointer<DialogPinAdmin> dialogo = new DialogPinAdmin(contexto ? contexto->window() : nullptr);
    dialogo->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(dialogo.data()));
    if (!dialogo) co_return std::nullopt;
    // The PIN is copied out before the dialog is handed over for deletion.
    const std::optional<QString> pin = r == QDialog::Accepted ? dialogo->pin() : std::nullopt;
    dialogo->deleteLater();
    co_return pin;
}

}  // namespace qx
