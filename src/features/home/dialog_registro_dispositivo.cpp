/*
 * Asks for a device name and passes it to the injected registration call. Typing only enables the
 * button; a click or Return runs registrar, which blocks a second attempt, shows the spinner and
 * awaits the call. Success sets registrado_, the flag that done and closeEvent consult before
 * letting the dialog go, then accepts and reports the new row. A failure is logged and the form is
 * enabled again with its text intact.
 */
#include "features/home/dialog_registro_dispositivo.h"

#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_theme.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// This QColor constructor ignores alpha and yields an opaque colour, so six hex digits are enough;
// fromRgba, used for the button below, takes alpha from the value.
const QColor kVerde(0x1A916E);

}  // namespace

DialogRegistroDispositivo::DialogRegistroDispositivo(QWidget *parent, std::string empresaId,
                                                     Registrar registrar, AlRegistrar alRegistrar)
    : DialogRedondeado(parent, 20, false), empresaId_(std::move(empresaId)),
      registrar_(std::move(registrar)), alRegistrar_(std::move(alRegistrar)) {
    setObjectName(QStringLiteral("dialogoRegistroDispositivo"));
    const QXTheme &tema = QXTheme::de(parent);
    auto *hoja = new QWidget(this);
    // The sheet gives up the dialog's own margins so that both together measure 360: with margins
    // of 24 on each side, for example, it would be 360 - 48 = 312 wide.
    hoja->setFixedWidth(360 - contenido()->contentsMargins().left() -
                        contenido()->contentsMargins().right());
    auto *col = new QVBoxLayout(hoja);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    contenido()->addWidget(hoja);

    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(10);
    cabecera->addWidget(vistaIcono(Icono::Dispositivos, kVerde, 26, hoja));
    auto *titulo = new QLabel(QStringLiteral("Registrar este equipo"), hoja);
    titulo->setObjectName(QStringLiteral("titulo"));
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    cabecera->addWidget(titulo, 1);
    col->addLayout(cabecera);
    col->addSpacing(14);

    auto *texto = new QLabel(
        QStringLiteral("Dale un nombre a este equipo para identificarlo en tu empresa."), hoja);
    texto->setObjectName(QStringLiteral("texto"));
    texto->setWordWrap(true);
    texto->setFont(tema.fuente(EstiloTexto::BodyLarge));
    col->addWidget(texto);
    col->addSpacing(16);

    auto *etiqueta = new QLabel(QStringLiteral("Nombre del equipo"), hoja);
    etiqueta->setFont(tema.fuente(EstiloTexto::BodyMedium));
    col->addWidget(etiqueta);
    col->addSpacing(6);
    nombre_ = new QLineEdit(hoja);
    nombre_->setObjectName(QStringLiteral("nombreEquipo"));
    nombre_->setPlaceholderText(QStringLiteral("Ej.: TPV barra, PC caja, Tablet terraza"));
    nombre_->setMinimumHeight(40);
    // No ImhNoAutoUppercase: on-screen keyboards may start words with a capital.
    nombre_->setInputMethodHints(Qt::ImhNone);
    etiqueta->setBuddy(nombre_);
    col->addWidget(nombre_);
    col->addSpacing(22);

    boton_ = new QPushButton(QStringLiteral("Registrar equipo"), hoja);
    boton_->setObjectName(QStringLiteral("registrarEquipo"));
    // QDialog clicks an auto-default button on Return. Without this, Return in the name field
    // would reach registrar through the button as well as through returnPressed.
    boton_->setAutoDefault(false);
    boton_->setMinimumHeight(44);
    rellenarBoton(boton_, QColor::fromRgba(colores::secundario));
    // A layout inside the button centres the spinner over it; refrescarBoton blanks the caption
    // while the spinner turns, so the two never overlap.
    auto *enBoton = new QHBoxLayout(boton_);
    enBoton->setContentsMargins(0, 0, 0, 0);
    spinner_ = new IndicadorCircular(18, boton_);
    spinner_->setColor(Qt::white);
    spinner_->hide();
    enBoton->addWidget(spinner_, 0, Qt::AlignCenter);
    col->addWidget(boton_);

    connect(nombre_, &QLineEdit::textChanged, this, [this] { refrescarBoton(); });
    connect(nombre_, &QLineEdit::returnPressed, this, [this] { sinEsperar(this->registrar()); });
    connect(boton_, &QPushButton::clicked, this, [this] { sinEsperar(this->registrar()); });
    refrescarBoton();
}

void DialogRegistroDispositivo::refrescarBoton() {
    // Derived afresh from the flag and the text, so it must be called after each change of
    // registrando_; text changes arrive through the signal.
    boton_->setEnabled(!registrando_ && !nombre_->text().trimmed().isEmpty());
    boton_->setText(registrando_ ? QString() : QStringLiteral("Registrar equipo"));
    spinner_->setVisible(registrando_);
}

QCoro::Task<void> DialogRegistroDispositivo::registrar() {
    const QString nombre = nombre_->text().trimmed();
    // The disabled button does not cover Return in the field, so the blank name and the attempt
    // under way are checked here too.
    if (nombre.isEmpty() || registrando_) co_return;
    registrando_ = true;
    refrescarBoton();
    QPointer<DialogRegistroDispositivo> yo(this);
    // Copies: the dialog may be gone when the call returns.
    auto alRegistrar = alRegistrar_;
    const std::string empresa = empresaId_;
    const std::string texto = nombre.toStdString();
    try {
        Dispositivo d = co_await registrar_(empresa, texto);
        if (yo) {
            // Set before accept(), which ends in done(): with the flag still false, done would
            // refuse to close. The callback runs last, from the local copy, so it does not depend
            // on members of a dialog that has just closed.
            yo->registrado_ = true;
            yo->accept();
            if (alRegistrar) alRegistrar(d);
        }
    } catch (const std::exception &e) {
        qCWarning(lcDispositivo).noquote() << "no se pudo registrar el equipo:" << e.what();
    }
    // Reached after success and failure alike; on failure this is what makes a retry possible.
    if (yo) {
        yo->registrando_ = false;
        yo->refrescarBoton();
    }
}

void DialogRegistroDispositivo::done(int resultado) {
    // Only a registration closes the prompt (Escape and close requests end here too).
    if (!registrado_) return;
    DialogRedondeado::done(resultado);
}

void DialogRegistroDispositivo::keyPressEvent(QKeyEvent *event) {
    // Swallowed here so that QDialog does not turn Escape into reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    DialogRedondeado::keyPressEvent(event);
}

void DialogRegistroDispositivo::closeEvent(QCloseEvent *event) {
    // Ignoring the event keeps the window open when the system or the window frame asks it to
    // close.
    if (!registrado_) {
        event->ignore();
        return;
    }
    DialogRedondeado::closeEvent(event);
}

void DialogRegistroDispositivo::showEvent(QShowEvent *event) {
    DialogRedondeado::showEvent(event);
    // Focus is set once the show event has been dealt with, on the next turn of the event loop;
    // the field may be gone by then, hence the guarded pointer.
    QTimer::singleShot(0, nombre_, [campo = QPointer<QLineEdit>(nombre_)] {
        if (campo) campo->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace qx
