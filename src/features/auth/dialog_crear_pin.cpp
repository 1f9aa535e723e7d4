/*
 * Runs both steps of choosing a PIN inside one dialog by swapping its pad. The first pad's check
 * stores what was typed, the second's compares against it, and success there fills the result and
 * accepts. Cancelling the second step returns to the first; cancelling the first rejects. The
 * coroutine at the end opens the dialog, waits for it to close and hands the result over.
 */
#include "features/auth/dialog_crear_pin.h"

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

QWidget *cabeceraPin(QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("iconoPin"));
    l->setPixmap(icono(Icono::Pin, QXTheme::de(parent).colores().primary, 36).pixmap(36, 36));
    l->setFixedSize(36, 36);
    return l;
}

}  // namespace

DialogCrearPin::DialogCrearPin(const QString &nombre, QWidget *parent)
    : DialogRedondeado(parent, 16, false), nombre_(nombre) {
    setObjectName(QStringLiteral("dialogoCrearPin"));
    buildStep1();
}

void DialogCrearPin::ponerPad(PinEntryWidget *pad) {
    // The old pad may be the one whose callback runs now: hide it and let it go later.
    if (pad_) {
        // A hidden widget takes no room in a layout, so the new pad gets the place at once
        // although the old one still exists.
        pad_->hide();
        pad_->deleteLater();
    }
    pad_ = pad;
    pad->setFixedWidth(280);
    contenido()->addWidget(pad);
    pad->show();
    adjustSize();
}

void DialogCrearPin::buildStep1() {
    paso_ = 1;
    // Coming back from the confirmation starts afresh, so the earlier PIN is dropped.
    primerPin_.clear();
    PinEntryWidget::Parametros p;
    p.longitud = 4;
    p.titulo = QStringLiteral("Crea tu PIN de acceso");
    p.subtitulo = QStringLiteral("Se usará para acceso rápido a \"%1\"").arg(nombre_);
    p.cabecera = cabeceraPin(this);
    QPointer<DialogCrearPin> yo(this);
    // This step accepts whatever the pad hands over; it records the PIN for the second step to
    // compare.
    p.verificar = verificacionInmediata([yo](const QString &pin) {
        if (yo) yo->primerPin_ = pin;
        return true;
    });
    p.onExito = [yo] {
        if (yo) yo->buildStep2();
    };
    p.onCancelar = [yo] {
        if (!yo) return;
        yo->resultado_.reset();
        yo->reject();
    };
    auto *pad = new PinEntryWidget(std::move(p), this);
    pad->setObjectName(QStringLiteral("padPaso1"));
    ponerPad(pad);
}

void DialogCrearPin::buildStep2() {
    paso_ = 2;
    PinEntryWidget::Parametros p;
    p.longitud = 4;
    p.titulo = QStringLiteral("Confirma tu PIN");
    p.subtitulo = QStringLiteral("Introduce el mismo PIN otra vez");
    p.cabecera = cabeceraPin(this);
    QPointer<DialogCrearPin> yo(this);
    p.verificar =
        verificacionInmediata([yo](const QString &pin) { return yo && pin == yo->primerPin_; });
    p.onExito = [yo] {
        if (!yo) return;
        // Set before accept(), since closing the dialog can wake the coroutine that reads it.
        yo->resultado_ = yo->primerPin_;
        yo->accept();
    };
    p.onCancelar = [yo] {
        if (yo) yo->buildStep1();
    };
    auto *pad = new PinEntryWidget(std::move(p), this);
    pad->setObjectName(QStringLiteral("padPaso2"));
    ponerPad(pad);
}

void DialogCrearPin::keyPressEvent(QKeyEvent *event) {
    // QDialog would reject on Escape, so the key stops here.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    DialogRedondeado::keyPressEvent(event);
}

QCoro::Task<std::optional<QString>> mostrarDialogoCrearPin(QWidget *contexto, QString nombre) {
    QPointer<DialogCrearPin> dialogo =
        new DialogCrearPin(nombre, contexto ? contexto->window() : nullptr);
    dialogo->abrir();
    QPointer<QDialog> espera(dialogo.data());
    co_await esperarCierre(espera);
    // The parent window may have been destroyed during the wait and taken the dialog with it; that
    // counts as a cancel.
    if (!dialogo) co_return std::nullopt;
    const auto pin = dialogo->result() == QDialog::Accepted ? dialogo->pin() : std::nullopt;
    dialogo->deleteLater();
    co_return pin;
}

}  // namespace qx
