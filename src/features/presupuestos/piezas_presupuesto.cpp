/*
 * Supplies the shared building blocks of the budget widgets: colour strings for style sheets,
 * small buttons and badges, the red ring on a bad field, and two awaitable dialogs. The dialogs
 * are coroutines, so a caller awaits the answer while the event loop keeps running. Except for the
 * dialogs, which finish later, each helper does its work at once and keeps no state between calls.
 */
#include "features/presupuestos/piezas_presupuesto.h"

#include "features/comun/texto_legible.h"
#include "shared/widgets/avatar_empleado.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qx::presupuestos {

// The colour's own alpha is multiplied by `opacidad`, so an opaque colour at 0.15 ends in "0.150"
// and a half-transparent one in about "0.075".
QString rgba(const QColor &c, qreal opacidad) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * opacidad, 'f', 3));
}

QColor tinta(const QColor &color, const QWidget *padre) {
    return textoSobreTinte(color, 0.15, QXTheme::de(padre).colores().surfaceContainerHighest);
}

QPushButton *botonIcono(QWidget *padre, const QString &nombre, const QString &ayuda, int lado) {
    auto *b = new QPushButton(padre);
    b->setObjectName(nombre);
    b->setToolTip(ayuda);
    b->setProperty("qxVariante", QStringLiteral("tenue"));
    b->setFixedSize(lado, lado);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border-radius: 8px; }"));
    return b;
}

QLabel *insigniaInicial(const QString &nombre, QWidget *padre, int lado) {
    QLabel *l = avatarInicial(nombre, QColor(kAcento), lado, padre);
    l->setObjectName(QStringLiteral("insigniaInicial"));
    return l;
}

// The layout sizes the dialog to its contents, so a strip of zero height and fixed width is put in
// to hold it open. With side margins of 24 and `ancho` 420 the strip is 420 - 24 - 24 = 372 wide.
// A widget that is not a DialogRedondeado is left as it is.
void fijarAncho(QWidget *dialogo, int ancho) {
    auto *d = qobject_cast<DialogRedondeado *>(dialogo);
    if (!d) return;
    const QMargins m = d->contenido()->contentsMargins();
    auto *regla = new QWidget(d);
    regla->setFixedSize(ancho - m.left() - m.right(), 0);
    d->contenido()->insertWidget(0, regla);
}

// Replaces the field's whole style sheet, so a field passed here must not carry one of its own: an
// empty message wipes it.
void marcarError(QLineEdit *campo, QLabel *error, const QString &mensaje) {
    campo->setStyleSheet(
        mensaje.isEmpty()
            ? QString()
            : QStringLiteral("QLineEdit { border: 1.5px solid %1; }").arg(QColor(kRojo).name()));
    if (!error) return;
    error->setText(mensaje);
    error->setVisible(!mensaje.isEmpty());
}

// The texts are taken by value because the coroutine suspends, and references to a caller's
// temporaries could dangle by then.
QCoro::Task<bool> confirmar(QWidget *padre, QString titulo, QString texto, QString si) {
    QPointer<DialogRedondeado> d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("dialogoConfirmarPresupuesto"));
    // The dialog deletes itself once closed, hence the QPointer. The answer comes from what
    // esperarCierre returns and not from asking the dialog afterwards.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->contenido()->addWidget(crearEtiqueta(titulo, 17, QFont::Bold, QColor(), d));
    auto *l = crearEtiqueta(texto, 14, QFont::Normal, QColor(), d);
    l->setWordWrap(true);
    d->contenido()->addWidget(l);
    auto *no = new QPushButton(QStringLiteral("Cancelar"), d);
    no->setProperty("qxVariante", QStringLiteral("tenue"));
    auto *ok = new QPushButton(si, d);
    ok->setObjectName(QStringLiteral("confirmarSi"));
    ok->setProperty("qxVariante", QStringLiteral("peligro"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(d->contenido(), d, no, ok);
    fijarAncho(d, 420);
    d->abrir();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    // Only an explicit click on the red button yields Accepted; each other way of closing reads as
    // no.
    co_return r == QDialog::Accepted;
}

QCoro::Task<std::optional<QString>> elegirRutaBc3(QWidget *padre, QString propuesto) {
    return elegirRutaGuardado(padre, QStringLiteral("Exportar presupuesto BC3"),
                              std::move(propuesto),
                              {QStringLiteral("BC3 (*.bc3)"), QStringLiteral("bc3"),
                               QStringLiteral("dialogoGuardarBc3")});
}

}  // namespace qx::presupuestos
