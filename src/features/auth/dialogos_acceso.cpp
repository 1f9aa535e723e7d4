/*
 * Builds a confirmation on the shared rounded dialog, opens it and suspends until it closes. The
 * two footer buttons are wired to accept and reject, and an accepted result is the one that gives
 * true. It deletes nothing itself: acting on the answer is the caller's part.
 */
#include "features/auth/dialogos_acceso.h"

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

QCoro::Task<bool> confirmarEliminarEmpresa(QWidget *contexto, QString nombreEmpresa) {
    // Held by QPointer because the dialog is a child of the context's window and can be destroyed
    // with it during the wait.
    QPointer<DialogRedondeado> dialogo =
        new DialogRedondeado(contexto ? contexto->window() : nullptr, 14, true);
    dialogo->setObjectName(QStringLiteral("dialogoEliminarEmpresa"));
    const QXTheme &tema = QXTheme::de(dialogo);
    auto *col = dialogo->contenido();
    col->setSpacing(12);
    auto *titulo = new QLabel(QStringLiteral("Eliminar empresa"), dialogo);
    titulo->setObjectName(QStringLiteral("tituloEliminar"));
    titulo->setFont(tema.fuente(EstiloTexto::TitleLarge));
    col->addWidget(titulo);
    auto *cuerpo = new QLabel(QStringLiteral("¿Eliminar \"%1\" de este dispositivo?\n\n"
                                             "Tendrás que volver a iniciar sesión la próxima vez.")
                                  .arg(nombreEmpresa),
                              dialogo);
    cuerpo->setObjectName(QStringLiteral("cuerpoEliminar"));
    cuerpo->setWordWrap(true);
    cuerpo->setMinimumWidth(340);
    col->addWidget(cuerpo);
    const auto [cancelar, eliminar] =
        botonesPie(col, QStringLiteral("Eliminar"), QStringLiteral("botonEliminar"), dialogo);
    cancelar->setObjectName(QStringLiteral("botonCancelarEliminar"));
    eliminar->setProperty("qxVariante", QStringLiteral("peligro"));
    // Keeps Enter from confirming the deletion merely because buttons in a dialog are
    // auto-default.
    eliminar->setAutoDefault(false);
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(eliminar, &QPushButton::clicked, dialogo, &QDialog::accept);
    dialogo->abrir();
    QPointer<QDialog> espera(dialogo.data());
    // The answer comes from the awaited value, not from the dialog, which may no longer exist
    // here.
    const int r = co_await esperarCierre(espera);
    if (dialogo) dialogo->deleteLater();
    co_return r == QDialog::Accepted;
}

}  // namespace qx
